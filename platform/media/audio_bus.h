#pragma once
// Every sound started or stopped, in order. Tests and scenario probes read RecentPlays() and
// PlayCount(); the desktop mixer drains the pending records each frame and starts or stops a voice
// per source (a Play on a source replaces that source's voice; a OneShot adds one; a Stop ends the
// source's voices). Headless runs with nothing draining keep only the newest kMaxPending records.
// Safe to drain from another thread.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/object.h"

namespace tv {

struct PlayRecord {
  enum class Kind { Play, OneShot, Stop };
  Kind kind = Kind::Play;
  std::string clip;
  float length = 0;      // seconds
  uint64_t frame = 0;    // Time::frameCount() when it happened
  Handle source;         // the AudioSource
  std::string sourceName;  // its object's name
  float volume = 1;      // the source's volume (times the one-shot scale)
  bool loop = false;
  bool muted = false;
};

class AudioBus {
 public:
  static constexpr size_t kRecentCapacity = 256;
  static constexpr size_t kMaxPending = 4096;

  static AudioBus& Get();

  void Record(const PlayRecord& r);
  // Appends the records not drained yet to `out` and forgets them.
  void DrainPlays(std::vector<PlayRecord>& out);
  // The newest records (plays, one-shots and stops), oldest first, at most kRecentCapacity.
  std::vector<PlayRecord> RecentPlays() const;
  // Plays and one-shots of a clip name since the last Clear.
  int PlayCount(std::string_view clip) const;
  // The last play or one-shot, if any (clip name empty when none).
  PlayRecord LastPlay() const;
  void Clear();

 private:
  mutable std::mutex mu_;
  std::vector<PlayRecord> pending_;
  std::vector<PlayRecord> recent_;  // ring of kRecentCapacity
  size_t recentNext_ = 0;
  bool recentFull_ = false;
  std::unordered_map<std::string, int> counts_;
  PlayRecord last_;
};

}  // namespace tv
