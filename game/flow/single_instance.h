#pragma once
// The one instance of a service component, kept across scene loads: the first copy becomes
// `instance` and survives reloads; a copy that a reloaded scene builds finds it and removes its
// own object.
//
//   void AdsManager::Awake() {
//     if (!game::KeepSingleInstance(instance, this)) return;
//     ...
//   }

#include "platform/engine/game_object.h"

namespace game {

// True when `self` is (now) the instance; false when another one lives and `self`'s object goes at
// the end of the frame.
template <class T>
bool KeepSingleInstance(tv::Ref<T>& instance, T* self) {
  if (instance && instance.get() != self) {
    tv::Destroy(self->gameObject());
    return false;
  }
  instance = self;
  tv::DontDestroyOnLoad(self->gameObject());
  return true;
}

}  // namespace game
