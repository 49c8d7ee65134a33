/*
 * Builds a timed player from its data values and drives it with a per-frame routine.
 * PlayRocketBlasts and SoundBossFight differ only in the first clip they hand to Begin, which may
 * play it at once and then starts Repeat. Both read the clip choice that Start makes once.
 */
#include "game/audio/sound_play_time.h"

#include "game/flow/static_state.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"

tv::Ref<SoundPlayTime> SoundPlayTime::instance;

void SoundPlayTime::ResetStatics() { instance.Reset(); }
const bool kStatics = game::RegisterStaticReset("SoundPlayTime", &SoundPlayTime::ResetStatics);

SoundPlayTime* SoundPlayTime::AddTo(tv::GameObject* go, const SoundPlayerSpec& spec) {
  // A source already on the object is reused, with its settings left alone.
  if (!go->GetComponent<tv::AudioSource>()) go->AddComponent<tv::AudioSource>()->playOnAwake = false;
  auto* p = go->AddComponent<SoundPlayTime>();
  p->playOnAwake = spec.playOnAwake;
  p->loopCheck = spec.loopCheck;
  p->waitTime = spec.waitTime;
  p->loopWaitTime = spec.loopWaitTime;
  if (!spec.clip.empty()) p->sound01 = tv::AudioClip::Create(spec.clip, spec.length);
  for (const std::string& c : spec.clips) p->sound0list.push_back(tv::AudioClip::Create(c, spec.length));
  return p;
}

void SoundPlayTime::Awake() { instance = this; }

void SoundPlayTime::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void SoundPlayTime::Start() {
  // The empty list is kept away from the random draw; until Start runs the choice is entry 0.
  parsefloat = sound0list.empty() ? 0 : tv::Random::Range(0, int(sound0list.size()));
  random = float(parsefloat);
}

void SoundPlayTime::PlayRocketBlasts() { Begin(sound01); }

void SoundPlayTime::SoundBossFight() {
  Begin(sound0list.empty() ? nullptr : sound0list[size_t(parsefloat) % sound0list.size()]);
}

void SoundPlayTime::Begin(const std::shared_ptr<tv::AudioClip>& first) {
  loopTime = loopWaitTime;
  audioSource = gameObject()->GetComponent<tv::AudioSource>();
  tv::AudioSource* source = audioSource.get();
  if (source) source->playOnAwake = playOnAwake;
  if (playOnAwake) {
    if (source && first) {
      source->clip = first;
      source->Play();
    }
    if (!loopCheck) tv::Destroy(this);
  } else {
    // With no first play there is nothing to space out, so only waitTime holds back the first
    // timed play.
    loopTime = 0;
  }
  StartRoutine(Repeat());
}

tv::Routine SoundPlayTime::Repeat() {
  while (true) {
    const float dt = tv::Time::deltaTime();
    loopTime -= dt;
    timer += dt;
    // timer is not reset after a play, so waitTime delays only the first one. With waitTime 1,
    // loopWaitTime 3 and no play at once, a looping player sounds at about 1 s, 4 s and 7 s.
    if (timer >= waitTime && !flag && loopTime <= 0) {
      if (tv::AudioSource* source = audioSource.get()) {
        // Timed plays prefer the list and fall back to sound01, whichever clip Begin was given.
        source->clip = sound0list.empty() ? sound01 : sound0list[size_t(parsefloat) % sound0list.size()];
        source->Play();
      }
      flag = false;
      loopTime = loopWaitTime;
      if (!loopCheck) {
        tv::Destroy(this);
        co_return;
      }
    }
    co_await tv::NextFrame();
  }
}
