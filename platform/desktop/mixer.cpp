/*
 * Turns play records from the audio bus into voices and sums those voices into interleaved stereo
 * floats whenever the output asks for more. Update and PlayInterface add and remove voices, while
 * the device's callback reaches Mix, which advances each voice and drops the finished ones. Both
 * sides share voices_, so every access to it holds mu_.
 */
#include "platform/desktop/mixer.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/audio_out.h"
#else
#include <SDL2/SDL.h>
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/engine/log.h"
#include "platform/media/audio_bus.h"
#include "platform/media/audio_source.h"

namespace desktop {

namespace {

#ifndef __EMSCRIPTEN__
// ALSA prints its own errors straight to stderr while SDL tries it: some forty lines on a machine
// with no sound card. Its error handler is pointed at a function that drops them (through the
// library SDL itself loads, when there is one); SDL's own error then says in one line why sound is
// off.
extern "C" void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The static's initialiser runs once per process, however many mixers are made. It has to come
// before SDL_InitSubSystem, which is where the ALSA errors would be printed.
void QuietAlsa() {
  static const bool done = [] {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return true;  // no ALSA here: nothing to quiet (kept loaded otherwise: SDL uses it)
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"))) set(&DropAlsaError);
    return true;
  }();
  (void)done;
}

#endif

void SoundIsOff(const std::string& why) { tv::Log::Warn("audio: sound is off: {}", why); }

}  // namespace

Mixer::Mixer(bool openDevice) {
  // Both places that add a voice first drop one at the limit, so the vector never grows past this
  // and push_back does not reallocate.
  voices_.reserve(kMaxVoices);
  if (!openDevice) return;
#ifdef __EMSCRIPTEN__
  // The page's Web Audio output; it starts sounding after the player's first touch.
  device_ = web::OpenAudioOutput(
      kSampleRate, [](void* self, float* out, int frames) { static_cast<Mixer*>(self)->Mix(out, frames); }, this);
  if (!device_) SoundIsOff("this browser has no Web Audio");
#else
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SoundIsOff(std::string("no audio driver: ") + SDL_GetError());
    return;
  }
  SDL_AudioSpec want{}, have{};
  // The last argument of SDL_OpenAudioDevice allows no changes, so SDL converts to this format and
  // Mix can count on 44100 Hz float stereo. A buffer of 512 frames is about 11.6 ms.
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = &Mixer::Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    SoundIsOff(std::string("no sound device: ") + SDL_GetError());
    // Undone here because the destructor quits the subsystem only when device_ is set.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // SDL opens a device paused; the callback starts from here.
  SDL_PauseAudioDevice(device_, 0);
#endif
}

Mixer::~Mixer() {
  if (device_) {
#ifdef __EMSCRIPTEN__
    web::CloseAudioOutput(device_);
#else
    // Closing stops the callback, so it must come before mu_ and voices_ are destroyed.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
#endif
  }
}

void Mixer::Callback(void* self, uint8_t* stream, int bytes) {
  // A frame is two floats, 8 bytes: 4096 bytes make 512 frames.
  static_cast<Mixer*>(self)->Mix(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
}

void Mixer::Update() {
  static thread_local std::vector<tv::PlayRecord> records;
  records.clear();
  tv::AudioBus::Get().DrainPlays(records);
  if (records.empty()) return;
  std::lock_guard lock(mu_);
  for (const tv::PlayRecord& r : records) {
    // A null source matches no voice, so records without a source never end one another's sounds.
    auto sameSource = [&](const Voice& v) { return v.source == r.source && bool(r.source); };
    switch (r.kind) {
      case tv::PlayRecord::Kind::Stop:
        std::erase_if(voices_, sameSource);
        break;
      case tv::PlayRecord::Kind::Play:
        // Done before the muted check below, so a muted Play still ends what its source was
        // playing.
        std::erase_if(voices_, sameSource);
        [[fallthrough]];
      case tv::PlayRecord::Kind::OneShot: {
        if (r.muted || r.clip.empty()) break;
        // New voices go to the back, so the front one is the oldest.
        if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
        voices_.push_back(Voice{SynthesizeClip(r.clip, kSampleRate), 0, std::clamp(r.volume, 0.0f, 1.0f),
                                r.loop && r.kind == tv::PlayRecord::Kind::Play, r.source});
        break;
      }
    }
  }
}

void Mixer::PlayInterface(std::string_view clip, float volume) {
  if (clip.empty()) return;
  // Synthesised before the lock is taken, so Mix does not wait for it.
  auto synth = SynthesizeClip(clip, kSampleRate);
  std::lock_guard lock(mu_);
  if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
  voices_.push_back(Voice{std::move(synth), 0, std::clamp(volume, 0.0f, 1.0f), false, tv::Handle{}});
}

float Mixer::Limit(float x) {
  constexpr float knee = 0.794f;  // -2 dBFS
  const float a = std::abs(x);
  if (a <= knee) return x;
  // The curve meets the straight part with slope 1 and approaches 1 without passing it: a sum of
  // 1.0 gives 0.794 + 0.206 * tanh(1), about 0.951.
  const float bent = knee + (1.0f - knee) * std::tanh((a - knee) / (1.0f - knee));
  return x < 0 ? -bent : bent;
}

void Mixer::Mix(float* out, int frames) {
  // Cleared before the pause check, so a paused listener yields silence rather than old buffer
  // contents.
  std::memset(out, 0, size_t(frames) * 2 * sizeof(float));
  std::lock_guard lock(mu_);
  if (tv::AudioListener::pause()) return;
  const float master = std::clamp(tv::AudioListener::volume, 0.0f, 1.0f);
  for (Voice& v : voices_) {
    const auto& s = v.clip->samples;
    const float g = v.volume * master * 0.8f;
    for (int i = 0; i < frames && v.position < s.size(); ++i) {
      float x = s[v.position++] * g;
      out[2 * i] += x;
      out[2 * i + 1] += x;
      // Wrapping inside the loop lets a clip restart in the middle of a buffer without a gap.
      if (v.loop && v.position >= s.size()) v.position = 0;
    }
  }
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= v.clip->samples.size(); });
  for (int i = 0; i < frames * 2; ++i) out[i] = Limit(out[i]);
}

size_t Mixer::voiceCount() const {
  std::lock_guard lock(mu_);
  return voices_.size();
}

std::vector<std::string> Mixer::VoiceNames() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> n;
  for (const Voice& v : voices_) n.push_back(v.clip->name);
  return n;
}

}  // namespace desktop
