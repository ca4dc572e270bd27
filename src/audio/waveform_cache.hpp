#pragma once
// Waveforms already computed, by recording and the file's state when it was
// read (size, modification time, identity), so that a second opening costs a
// look-up and a changed file is read again. Bounded: the least recently used
// entry goes first. Safe to use from several threads.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quellin::audio {

struct FileState {
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t identity = 0;  // inode or file index; 0 where unknown
    bool operator==(const FileState&) const = default;
};

class WaveformCache {
public:
    explicit WaveformCache(std::size_t capacity) : capacity_(capacity) {}

    // The waveform's JSON, when one was stored for this name and state.
    std::shared_ptr<const std::string> find(const std::string& name, const FileState& state);
    void store(const std::string& name, const FileState& state, std::shared_ptr<const std::string> json);

private:
    struct Entry {
        std::string name;
        FileState state;
        std::shared_ptr<const std::string> json;
    };
    std::size_t capacity_;
    std::mutex mutex_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> byName_;
};

}  // namespace quellin::audio
