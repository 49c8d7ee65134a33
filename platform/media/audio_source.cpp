// Audio sources on real time, the listener's pause and volume.

#include "platform/media/audio_source.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/media/audio_bus.h"

namespace tv {

namespace {
// Runs the clocks of a source's main clip and its overlapping one-shots, and reports starts and
// explicit stops to the AudioBus. Play, PlayOneShot and Stop change the state and then call
// Record; Update moves the clocks through Step unless the shared pause flag is set. A sound that
// reaches its end just goes quiet, with no Stop record.
bool g_paused = false;
// Float clocks summed frame by frame land a hair short of the clip length.
constexpr float kEndSlack = 1e-4f;

uint64_t FrameNow() {
  Engine* e = Engine::Current();
  return e ? e->clock().frameCount : 0;
}
}  // namespace

void AudioListener::SetPause(bool paused) { g_paused = paused; }
bool AudioListener::pause() { return g_paused; }
void AudioListener::Reset() {
  g_paused = false;
  volume = 1.0f;
}

AudioSource::AudioSource(const AudioSource& o)
    : Behaviour<AudioSource>(o), clip(o.clip), volume(o.volume), loop(o.loop), playOnAwake(o.playOnAwake), mute(o.mute) {}

void AudioSource::Record(int kind, const AudioClip* c, float vol) {
  PlayRecord r;
  r.kind = PlayRecord::Kind(kind);
  if (c) {
    r.clip = c->name;
    r.length = c->length;
  }
  r.frame = FrameNow();
  r.source = handle();
  if (gameObject()) r.sourceName = gameObject()->name;
  // The clamp comes after the one-shot scale: volume 0.8 with scale 1.5 gives 1.2 and is recorded
  // as 1.
  r.volume = std::clamp(vol, 0.0f, 1.0f);
  r.loop = kind == int(PlayRecord::Kind::Play) && loop;
  r.muted = mute;
  AudioBus::Get().Record(r);
}

void AudioSource::Play() {
  if (!clip) return;
  playing_ = true;
  time_ = 0;
  startFrame_ = FrameNow();
  Record(int(PlayRecord::Kind::Play), clip.get(), volume);
}

void AudioSource::Stop() {
  bool anything = playing_;
  for (OneShot& s : oneShots_) {
    anything = anything || s.clip != nullptr;
    s.clip.reset();
  }
  // A silent source records nothing, so disabling one that was already stopped adds no second
  // Stop.
  if (!anything) return;
  playing_ = false;
  time_ = 0;
  Record(int(PlayRecord::Kind::Stop), clip.get(), volume);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  if (!oneShot) return;
  OneShot* slot = &oneShots_[0];
  for (OneShot& s : oneShots_) {
    if (!s.clip) {
      slot = &s;
      break;
    }
    // The strict comparison keeps the earlier slot on a tie. The displaced one-shot gets no record
    // of its own.
    if (s.remaining < slot->remaining) slot = &s;  // all busy: the one nearest its end gives way
  }
  slot->clip = oneShot;
  slot->remaining = oneShot->length;
  slot->startFrame = FrameNow();
  Record(int(PlayRecord::Kind::OneShot), oneShot.get(), volume * volumeScale);
}

bool AudioSource::isPlaying() const {
  if (playing_) return true;
  for (const OneShot& s : oneShots_)
    if (s.clip) return true;
  return false;
}

void AudioSource::Step(float dt, bool skipStartedThisFrame) {
  const uint64_t frame = skipStartedThisFrame ? FrameNow() : 0;
  // A sound started in frame 10 is skipped by an Update in frame 10 and first moves in frame 11.
  // Advance passes false, so its dt counts at once.
  if (playing_ && !(skipStartedThisFrame && startFrame_ == frame)) {
    time_ += dt;
    const float len = clip ? clip->length : 0.0f;
    if (time_ >= len - kEndSlack) {
      if (loop && len > 0) {
        // The remainder carries over to keep the loop in step: 2.05 s into a 2 s clip becomes
        // 0.05. The len > 0 test above keeps fmod from dividing by zero.
        time_ = std::fmod(time_, len);
      } else {
        playing_ = false;
        time_ = 0;
      }
    }
  }
  for (OneShot& s : oneShots_) {
    if (!s.clip || (skipStartedThisFrame && s.startFrame == frame)) continue;
    s.remaining -= dt;
    if (s.remaining <= kEndSlack) s.clip.reset();
  }
}

void AudioSource::Advance(float dt) { Step(dt, false); }

void AudioSource::Update() {
  if (AudioListener::pause()) return;
  Step(Time::unscaledDeltaTime(), true);
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace tv
