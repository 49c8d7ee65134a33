/*
 * Plays and stops sounds by name, asked for through the event hub or by direct call. Start creates
 * one audio source and hands it to each entry; play and stop then put the entry's clip on that
 * source before acting on it. Until Start has run the entries hold no source, so a request plays
 * nothing.
 */
#include "game/audio/audio_manager.h"

#include "game/flow/game_events.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/static_state.h"
#include "platform/engine/event_hub.h"
#include "platform/media/audio_source.h"
#include "platform/ui/button.h"

tv::Ref<Audio_Manager> Audio_Manager::instance;

void Audio_Manager::ResetStatics() { instance.Reset(); }
const bool kStatics = game::RegisterStaticReset("Audio_Manager", &Audio_Manager::ResetStatics);

void Audio_Manager::Awake() {
  // The first manager keeps the instance and is the only one to register the handlers, so a sound
  // event is not answered twice.
  if (instance) return;
  instance = this;
  // Sounds the rest of the game asks for by name.
  tv::EventHub::Get().On<PlaySound>(this, [this](PlaySound& e) { play(std::string(e.name)); });
  // The window's tick for a tapped control obeys the sound setting as every named sound does.
  tv::EventHub::Get().On<tv::TapSoundWanted>(this, [this](tv::TapSoundWanted& e) {
    // This only switches the tick off; it never turns on one that is already refused.
    if (soundMute || Corvane::PrefsManager::GetSoundState() != 0) e.on = false;
  });
}

void Audio_Manager::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void Audio_Manager::Start() {
  auto* source = gameObject()->AddComponent<tv::AudioSource>();
  source->playOnAwake = false;
  for (Sound& s : sounds) {
    source->clip = s.Clip;
    source->loop = s.loop;
    s.Source = source;
  }
}

Sound* Audio_Manager::Find(const std::string& soundName) {
  // With duplicate names the first entry wins.
  for (Sound& s : sounds)
    if (s.name == soundName) return &s;
  return nullptr;
}

void Audio_Manager::play(const std::string& soundName) {
  Sound* s = Find(soundName);
  if (!s) return;
  // The two mute flags split by type, while the stored setting below silences both.
  const bool mute = s->audioType == AudioType::Music ? musicMute : soundMute;
  if (mute || Corvane::PrefsManager::GetSoundState() != 0) return;
  if (auto* source = gameObject()->GetComponent<tv::AudioSource>()) source->clip = s->Clip;
  if (tv::AudioSource* src = s->Source.get()) src->Play();
}

void Audio_Manager::stop(const std::string& soundName) {
  Sound* s = Find(soundName);
  if (!s || s->audioType != AudioType::Sound || soundMute || Corvane::PrefsManager::GetSoundState() != 0) return;
  if (auto* source = gameObject()->GetComponent<tv::AudioSource>()) source->clip = s->Clip;
  if (tv::AudioSource* src = s->Source.get()) src->Stop();
}
