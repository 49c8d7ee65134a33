/*
 * Builds sound clips from arithmetic alone. A request is looked up by name and sample rate in a
 * cache; on a miss the name picks a recipe, or a fallback guessed from words in the name. A recipe
 * mixes tones and noise bursts into one buffer, and a last step brings the buffer to a set
 * loudness and limits its peak. The noise starts from a fixed seed, so a recipe gives the same
 * samples each time. The measure that sets the loudness also serves callers who want to check a
 * finished clip.
 */
#include "platform/desktop/synth.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace desktop {
namespace {

constexpr float kTau = 6.28318530718f;

// Takes power, not amplitude: 0.25 gives about -6 dB. The floor keeps log10 away from zero, and
// its -120 doubles as the mark for silence that Done tests for.
float ToDb(double power) { return power > 1e-12 ? float(10.0 * std::log10(power)) : -120.0f; }

// The loudness measure (see ClipLevel): a first-order high-pass at 100 Hz, then the mean square of
// the loudest 100 ms window (10 ms steps), in dB of full scale.
float LoudnessDb(const std::vector<float>& s, int rate) {
  if (s.empty()) return -120.0f;
  // The filter's coefficient follows from the sample rate; at 44100 Hz it is about 0.986.
  const float rc = 1.0f / (kTau * 100.0f), dt = 1.0f / float(rate), a = rc / (rc + dt);
  std::vector<double> sq(s.size());
  float prevIn = 0, prevOut = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only changes of the input get through: while the input stays constant the output shrinks by
    // the factor a at each sample, so a steady offset adds next to nothing to the loudness.
    const float y = a * (prevOut + s[i] - prevIn);
    prevIn = s[i];
    prevOut = y;
    sq[i] = double(y) * double(y);
  }
  // At 44100 Hz the window is 4410 samples and the step 441. A clip shorter than 100 ms, such as
  // the tap, is averaged over its own length, so it is not counted as quieter for being short.
  const size_t win = std::min(s.size(), size_t(rate / 10)), step = std::max<size_t>(1, size_t(rate / 100));
  double sum = 0, best = 0;
  for (size_t i = 0; i < win; ++i) sum += sq[i];
  best = sum;
  for (size_t start = 0; start + win < s.size(); start += step) {
    // The sum slides along by adding the sample that enters and taking off the one that leaves, so
    // each sample is handled once instead of once per window. The second bound lets the last
    // window end exactly at the last sample.
    for (size_t i = start; i < start + step && i + win < s.size(); ++i) sum += sq[i + win] - sq[i];
    best = std::max(best, sum);
  }
  return ToDb(best / double(win));
}

// The mixing buffer for one clip. Tone and NoiseBurst add to what is already there, so their calls
// may overlap in time; Done comes last and hands the buffer over.
struct Builder {
  int rate;
  std::vector<float> s;
  uint32_t noiseState = 0x12345u;

  // Holds at least one sample, however short the time, and starts silent because the sounds are
  // added to it.
  Builder(int r, float seconds) : rate(r), s(size_t(std::max(1.0f, seconds * float(r))), 0.0f) {}
  float Noise() {
    // The 32-bit overflow is intended and well defined for unsigned numbers. The next line drops
    // the low 8 bits, the least random ones in this kind of generator, and maps the other 24 to
    // the range from -1 up to just under 1.
    noiseState = noiseState * 1664525u + 1013904223u;
    return float(noiseState >> 8) / float(1 << 24) * 2.0f - 1.0f;
  }
  // A tone from t0 lasting d seconds, frequency gliding f0 -> f1, with attack/exponential decay.
  void Tone(float t0, float d, float f0, float f1, float amp, float decay = 6.0f, int wave = 0) {
    // Counted in cycles and summed sample by sample, so the wave stays continuous while the
    // frequency glides.
    double phase = 0;
    // Start and length must not be negative. Whatever would run past the end of the buffer is cut
    // off by the loop's second bound.
    size_t a = size_t(t0 * float(rate)), n = size_t(d * float(rate));
    for (size_t i = 0; i < n && a + i < s.size(); ++i) {
      float t = float(i) / float(rate);
      float k = float(i) / float(std::max<size_t>(1, n));
      float f = f0 + (f1 - f0) * k;
      phase += double(f) / double(rate);
      float x = float(phase - std::floor(phase));
      float v;
      switch (wave) {
        case 1: v = x < 0.5f ? 0.6f : -0.6f; break;                 // square, softened
        case 2: v = 2.0f * std::abs(2.0f * x - 1.0f) - 1.0f; break;  // triangle
        default: v = std::sin(kTau * x); break;
      }
      // The attack lasts 2.5 ms, then the tone decays. The last factor stays near 1 for long
      // (0.875 halfway) and falls to 0 at the end, so a slowly decaying tone does not stop with a
      // click.
      float env = std::min(1.0f, t * 400.0f) * std::exp(-decay * t) * (1.0f - k * k * k);
      s[a + i] += v * amp * env;
    }
  }
  // Noise burst, low-passed by `smooth` (0 bright .. 0.99 dull), with a decay.
  void NoiseBurst(float t0, float d, float amp, float decay, float smooth, float wobbleHz = 0) {
    size_t a = size_t(t0 * float(rate)), n = size_t(d * float(rate));
    float lp = 0;
    for (size_t i = 0; i < n && a + i < s.size(); ++i) {
      float t = float(i) / float(rate);
      float k = float(i) / float(std::max<size_t>(1, n));
      // Each output keeps the share `smooth` of the previous one: at 0 the noise passes unchanged,
      // at 0.9 only a tenth of each new value gets in, which dulls it.
      lp = lp * smooth + Noise() * (1.0f - smooth);
      float env = std::min(1.0f, t * 60.0f) * std::exp(-decay * t) * (1.0f - k);
      // The volume swings between 0.3 and 1. The slow inner sine shifts the wobble's timing, so it
      // sounds uneven like a crowd and not like a machine.
      if (wobbleHz > 0) env *= 0.65f + 0.35f * std::sin(kTau * wobbleHz * t + 3.0f * std::sin(kTau * 0.7f * t));
      s[a + i] += lp * amp * env;
    }
  }
  // Brought to the common loudness (kTargetLoudnessDb, plus `levelDb` for a sound meant to sit
  // under the others), then kept under the peak ceiling.
  std::vector<float> Done(float levelDb = 0) {
    const float loud = LoudnessDb(s, rate);
    // A silent clip is left as it is; lifting it from -120 to the target would take a gain of more
    // than 100 dB.
    if (loud > -120.0f) {
      // Divided by 20 because the gain applies to amplitude: a clip at -22 dB with a target of -16
      // needs 6 dB, a factor of about 2.
      const float gain = std::pow(10.0f, (kTargetLoudnessDb + levelDb - loud) / 20.0f);
      for (float& v : s) v *= gain;
    }
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    const float ceiling = std::pow(10.0f, kPeakCeilingDb / 20.0f);
    // This must follow the gain, which may have pushed peaks over the ceiling of about 0.89. The
    // whole clip is scaled down, which keeps its shape but leaves a spiky clip below the target
    // loudness.
    if (peak > ceiling)
      for (float& v : s) v *= ceiling / peak;
    // A member is not moved out by a plain return, hence the explicit move. The builder must not
    // be used afterwards.
    return std::move(s);
  }
};

using Recipe = std::function<std::vector<float>(int rate)>;

// Built on first use. The transparent comparison lets a string_view be looked up without making a
// string. Amplitudes within a recipe only set the balance of its parts, since Done fixes the
// overall level.
const std::map<std::string, Recipe, std::less<>>& Recipes() {
  static const std::map<std::string, Recipe, std::less<>> r = {
      {"clash", [](int rate) {
         Builder b(rate, 0.22f);
         b.NoiseBurst(0, 0.08f, 0.6f, 30, 0.2f);
         b.Tone(0, 0.22f, 930, 900, 0.35f, 14);
         b.Tone(0, 0.2f, 1410, 1380, 0.22f, 18);
         return b.Done();
       }},
      {"pop", [](int rate) {
         Builder b(rate, 0.18f);
         b.Tone(0, 0.18f, 720, 180, 0.6f, 10, 2);
         b.NoiseBurst(0, 0.05f, 0.2f, 40, 0.5f);
         return b.Done();
       }},
      {"door", [](int rate) {
         Builder b(rate, 0.35f);
         b.Tone(0, 0.3f, 320, 980, 0.45f, 4, 2);
         b.Tone(0.12f, 0.22f, 1320, 1760, 0.2f, 8);
         b.NoiseBurst(0, 0.3f, 0.12f, 6, 0.8f);
         return b.Done();
       }},
      {"cheer", [](int rate) {
         Builder b(rate, 1.8f);
         // The two noise layers wobble at different rates, 3.5 and 5.3 Hz, so their swells do not
         // fall together.
         b.NoiseBurst(0, 1.8f, 0.7f, 0.8f, 0.75f, 3.5f);
         b.NoiseBurst(0.1f, 1.6f, 0.4f, 1.0f, 0.55f, 5.3f);
         for (int i = 0; i < 6; ++i) b.Tone(0.1f + 0.22f * float(i), 0.25f, 900 + 130.0f * float(i % 3), 1300, 0.06f, 6);
         // A long bed under the win jingle and the fireworks.
         return b.Done(kCheerLevelDb);
       }},
      {"win", [](int rate) {
         Builder b(rate, 1.1f);
         const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
         // Notes start every 0.12 s and last 0.2 s, so each runs into the next. The last one is
         // held from 0.36 to 1.06 s, just inside the 1.1 s buffer.
         for (int i = 0; i < 4; ++i) b.Tone(0.12f * float(i), i == 3 ? 0.7f : 0.2f, notes[i], notes[i], 0.35f, 3, 1);
         b.Tone(0.36f, 0.7f, 1318.5f, 1318.5f, 0.15f, 3);
         return b.Done();
       }},
      {"lose", [](int rate) {
         Builder b(rate, 1.2f);
         const float notes[] = {392.0f, 311.13f, 261.63f};
         for (int i = 0; i < 3; ++i) b.Tone(0.25f * float(i), i == 2 ? 0.7f : 0.3f, notes[i], notes[i] * 0.98f, 0.4f, 2.5f, 2);
         b.Tone(0.5f, 0.7f, 130.8f, 110.0f, 0.3f, 2);
         return b.Done();
       }},
      {"shield", [](int rate) {
         Builder b(rate, 0.7f);
         // Three tones in the ratio 1, 1.25 and 1.5, so they start at 660, 825 and 990 Hz, each
         // 0.03 s after the one before.
         for (int i = 0; i < 3; ++i) b.Tone(0.03f * float(i), 0.65f, 660.0f * (1 + 0.25f * float(i)), 700.0f * (1 + 0.25f * float(i)), 0.22f, 3);
         b.NoiseBurst(0, 0.6f, 0.08f, 3, 0.3f, 12);
         return b.Done();
       }},
      {"rocket", [](int rate) {
         Builder b(rate, 0.8f);
         b.NoiseBurst(0, 0.8f, 0.65f, 2.5f, 0.9f);
         b.Tone(0, 0.7f, 180, 520, 0.25f, 2, 1);
         return b.Done();
       }},
      {"arrows", [](int rate) {
         Builder b(rate, 0.35f);
         b.Tone(0, 0.12f, 1200, 500, 0.3f, 12, 2);
         b.NoiseBurst(0.1f, 0.1f, 0.5f, 30, 0.6f);
         b.Tone(0.1f, 0.2f, 140, 90, 0.45f, 14);
         return b.Done();
       }},
      {"upgrade", [](int rate) {
         Builder b(rate, 0.5f);
         b.Tone(0, 0.16f, 784, 784, 0.3f, 6, 1);
         b.Tone(0.1f, 0.4f, 1175, 1175, 0.3f, 5, 1);
         b.Tone(0.1f, 0.4f, 1568, 1568, 0.12f, 5);
         return b.Done();
       }},
      {"coins", [](int rate) {
         Builder b(rate, 0.35f);
         b.Tone(0, 0.08f, 987.8f, 987.8f, 0.3f, 4, 1);
         b.Tone(0.07f, 0.28f, 1318.5f, 1318.5f, 0.3f, 9, 1);
         return b.Done();
       }},
      // The timed players on effect objects: the finish fireworks and the boss's punches.
      {"fireworks", [](int rate) {
         Builder b(rate, 0.9f);
         // The rising whistle lasts until 0.3 s and the bang starts at 0.28 s, so no silence falls
         // between them. ByHint repeats these three calls for names that suggest a blast; keep the
         // two alike.
         b.Tone(0, 0.3f, 900, 1800, 0.12f, 5);
         b.NoiseBurst(0.28f, 0.6f, 0.8f, 5, 0.7f);
         b.Tone(0.28f, 0.5f, 90, 50, 0.5f, 6);
         return b.Done(kFireworksLevelDb);
       }},
      // A control taking a tap: a short, soft tick that answers every button.
      {"tap", [](int rate) {
         Builder b(rate, 0.06f);
         b.Tone(0, 0.05f, 1800, 1200, 0.4f, 60, 2);
         b.NoiseBurst(0, 0.012f, 0.25f, 200, 0.3f);
         return b.Done(kTapLevelDb);
       }},
      {"punch_a", [](int rate) {
         Builder b(rate, 0.25f);
         b.NoiseBurst(0, 0.08f, 0.5f, 35, 0.4f);
         b.Tone(0, 0.22f, 160, 70, 0.6f, 12);
         return b.Done();
       }},
      {"punch_b", [](int rate) {
         Builder b(rate, 0.25f);
         b.NoiseBurst(0, 0.1f, 0.55f, 28, 0.55f);
         b.Tone(0, 0.25f, 120, 55, 0.6f, 10);
         return b.Done();
       }},
      {"punch_c", [](int rate) {
         Builder b(rate, 0.25f);
         b.NoiseBurst(0, 0.06f, 0.45f, 45, 0.3f);
         b.Tone(0, 0.2f, 210, 90, 0.55f, 14, 2);
         return b.Done();
       }},
  };
  return r;
}

// For names without a recipe. Recipes match exactly, so a known name in other letter case ends up
// here too.
std::vector<float> ByHint(std::string_view name, int rate) {
  auto has = [&](std::string_view w) {
    std::string lower(name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(w) != std::string::npos;
  };
  // The hints match anywhere in the name, and the first group wins: "boss_blast" gives the bang,
  // not the thud. The words listed must be lower case, as the name is lowered before the search.
  if (has("blast") || has("firework") || has("explo")) {
    Builder b(rate, 0.9f);
    b.Tone(0, 0.3f, 900, 1800, 0.12f, 5);
    b.NoiseBurst(0.28f, 0.6f, 0.8f, 5, 0.7f);
    b.Tone(0.28f, 0.5f, 90, 50, 0.5f, 6);
    return b.Done(kFireworksLevelDb);
  }
  if (has("punch") || has("boss") || has("hit") || has("fight")) {
    Builder b(rate, 0.25f);
    b.NoiseBurst(0, 0.08f, 0.5f, 35, 0.4f);
    b.Tone(0, 0.22f, 160, 70, 0.6f, 12);
    return b.Done();
  }
  Builder b(rate, 0.14f);
  b.Tone(0, 0.14f, 520, 600, 0.35f, 14, 2);
  return b.Done();
}

}  // namespace

std::shared_ptr<const SynthClip> SynthesizeClip(std::string_view name, int sampleRate) {
  static std::mutex mu;
  static std::map<std::pair<std::string, int>, std::shared_ptr<const SynthClip>> cache;
  // Held while the clip is made as well, so two threads asking for the same new clip get one
  // shared result; other callers wait meanwhile.
  std::lock_guard lock(mu);
  auto key = std::make_pair(std::string(name), sampleRate);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto clip = std::make_shared<SynthClip>();
  clip->name = std::string(name);
  clip->sampleRate = sampleRate;
  const auto& recipes = Recipes();
  if (auto it = recipes.find(name); it != recipes.end())
    clip->samples = it->second(sampleRate);
  else
    clip->samples = ByHint(name, sampleRate);
  // Entries are never removed, so a clip lives until the program ends even when no player holds
  // it.
  cache[key] = clip;
  return clip;
}

// Collected once from the recipe table, in the map's alphabetical order.
const std::vector<std::string>& KnownSoundNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& [k, v] : Recipes()) n.push_back(k);
    return n;
  }();
  return names;
}

ClipLevel MeasureClip(const SynthClip& clip) {
  ClipLevel l;
  float peak = 0;
  for (float v : clip.samples) peak = std::max(peak, std::abs(v));
  // The peak is squared because ToDb expects power: a peak of 0.5 becomes 0.25 and reads about -6
  // dB. A clip without samples gives -120 for both values.
  l.peakDb = ToDb(double(peak) * double(peak));
  l.loudnessDb = LoudnessDb(clip.samples, clip.sampleRate);
  return l;
}

}  // namespace desktop
