// The record of every sound started and stopped.

#include "platform/media/audio_bus.h"

namespace tv {

// Keeps one process-wide log of sound records behind a single mutex. Record feeds two buffers: a
// queue that DrainPlays empties and a ring that RecentPlays copies, so draining takes nothing from
// the recent history. Play counts and the last play are updated in the same locked step, and stops
// leave them alone.
AudioBus& AudioBus::Get() {
  static AudioBus bus;
  return bus;
}

void AudioBus::Record(const PlayRecord& r) {
  std::lock_guard<std::mutex> lock(mu_);
  // A full queue drops its oldest half at once: 2048 of 4096 go, so the costly front erase does
  // not recur on the next call.
  if (pending_.size() >= kMaxPending) pending_.erase(pending_.begin(), pending_.begin() + kMaxPending / 2);
  pending_.push_back(r);
  if (recent_.size() < kRecentCapacity) {
    recent_.push_back(r);
  } else {
    recent_[recentNext_] = r;
    recentFull_ = true;
  }
  recentNext_ = (recentNext_ + 1) % kRecentCapacity;
  if (r.kind != PlayRecord::Kind::Stop) {
    ++counts_[r.clip];
    last_ = r;
  }
}

void AudioBus::DrainPlays(std::vector<PlayRecord>& out) {
  std::lock_guard<std::mutex> lock(mu_);
  for (PlayRecord& r : pending_) out.push_back(std::move(r));
  pending_.clear();
}

std::vector<PlayRecord> AudioBus::RecentPlays() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<PlayRecord> out;
  out.reserve(recent_.size());
  if (recent_.size() < kRecentCapacity || !recentFull_) {
    out = recent_;
  } else {
    // After wrapping, recentNext_ is the oldest slot, so the walk starts there.
    for (size_t i = 0; i < kRecentCapacity; ++i) out.push_back(recent_[(recentNext_ + i) % kRecentCapacity]);
  }
  return out;
}

int AudioBus::PlayCount(std::string_view clip) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = counts_.find(std::string(clip));
  return it == counts_.end() ? 0 : it->second;
}

PlayRecord AudioBus::LastPlay() const {
  std::lock_guard<std::mutex> lock(mu_);
  return last_;
}

void AudioBus::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  pending_.clear();
  recent_.clear();
  recentNext_ = 0;
  recentFull_ = false;
  counts_.clear();
  last_ = PlayRecord{};
}

}  // namespace tv
