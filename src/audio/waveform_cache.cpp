/*
 * Keeps finished JSON in a list ordered by use, with a map from name to list node. Both are
 * changed together under the mutex, so each name has one node.
 */
#include "audio/waveform_cache.hpp"

namespace quellin::audio {

std::shared_ptr<const std::string> WaveformCache::find(const std::string& name, const FileState& state) {
    std::lock_guard lock(mutex_);
    const auto found = byName_.find(name);
    // An outdated entry counts as a miss but stays until it is replaced or evicted.
    if (found == byName_.end() || !(found->second->state == state)) return nullptr;
    // Splicing relinks the node without moving it, so the iterator in byName_ stays valid.
    order_.splice(order_.begin(), order_, found->second);
    return found->second->json;
}

void WaveformCache::store(const std::string& name, const FileState& state, std::shared_ptr<const std::string> json) {
    if (capacity_ == 0) return;
    std::lock_guard lock(mutex_);
    if (const auto found = byName_.find(name); found != byName_.end()) {
        order_.erase(found->second);
        byName_.erase(found);
    }
    order_.push_front(Entry{name, state, std::move(json)});
    byName_[name] = order_.begin();
    if (order_.size() > capacity_) {
        // The map entry goes first, since its key is read from the node about to be removed.
        byName_.erase(order_.back().name);
        order_.pop_back();
    }
}

}  // namespace quellin::audio
