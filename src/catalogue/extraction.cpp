#include "catalogue/extraction.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/format_reader.hpp"
#include "catalogue/event_walk.hpp"
#include "catalogue/header_tags.hpp"
#include "catalogue/line_condenser.hpp"
#include "catalogue/reading_way.hpp"
#include "platform/byte_pairs.hpp"
#include "platform/file_reader.hpp"
#include "platform/mapped_file.hpp"

namespace quellin {
namespace {

// Files are read in pieces of this size (it fits the processor's cache), so
// memory stays bounded whatever a file's size.
constexpr std::size_t chunkBytes = 256 * 1024;
// An event line up to this long is read whole; a longer one is condensed
// while it is read (LineCondenser).
constexpr std::uint64_t wholeLineBytes = 1024 * 1024;
// A pipe cannot be read backwards: what it gives is held, up to this much.
constexpr std::size_t pipeBytes = 64 * 1024 * 1024;
// Larger files are read in pieces whatever the way chosen: the pages of a
// mapping that were looked at count as the program's memory until it ends.
constexpr std::uint64_t mappedBytesAtMost = 16 * 1024 * 1024;

// Reads into `buffer` (sized to what came) without zeroing it first: the
// buffers are reused from file to file, and clearing a piece before each
// read measured as a visible share of the run.
template <class Read>
Result<std::size_t> readInto(std::string& buffer, std::size_t size, Read read) {
    Result<std::size_t> got = 0;
    buffer.resize_and_overwrite(size, [&](char* data, std::size_t room) {
        got = read(std::span<char>(data, room));
        return got ? *got : 0;
    });
    return got;
}

std::unexpected<Error> shrank(std::string_view fileName) {
    return fail("read " + std::string(fileName) + ": file shrank while it was read");
}

// A file's bytes, read into the caller's buffers or looked at where they are
// mapped; counts the bytes looked at.
class FileBytes {
public:
    FileBytes(platform::FileReader& file, std::string_view fileName, const platform::MappedFile* mapped)
        : file_(file), fileName_(fileName), mapped_(mapped) {}

    // The next bytes from the start, up to `size`; empty at the end.
    Result<std::string_view> next(std::size_t size, std::string& buffer) {
        if (mapped_ != nullptr) {
            auto bytes = mapped_->bytes(position_, std::min<std::uint64_t>(size, mapped_->size() - position_));
            if (!bytes) return bytes;
            position_ += bytes->size();
            touched_ += bytes->size();
            return bytes;
        }
        auto got = readInto(buffer, size, [&](std::span<char> room) { return file_.read(room); });
        if (!got) return std::unexpected(got.error());
        touched_ += *got;
        return std::string_view(buffer);
    }

    // The bytes [from, from + size).
    Result<std::string_view> range(std::uint64_t from, std::uint64_t size, std::string& buffer) {
        touched_ += size;
        if (mapped_ != nullptr) return mapped_->bytes(from, static_cast<std::size_t>(size));
        auto got = readInto(buffer, static_cast<std::size_t>(size),
                            [&](std::span<char> room) { return file_.readAt(from, room); });
        if (!got) return std::unexpected(got.error());
        if (*got != size) return shrank(fileName_);
        return std::string_view(buffer);
    }

    std::uint64_t touched() const { return touched_; }

private:
    platform::FileReader& file_;
    std::string_view fileName_;
    const platform::MappedFile* mapped_;
    std::uint64_t position_ = 0;
    std::uint64_t touched_ = 0;
};

// The walk over a file read in pieces, from its end: a window of the file's
// bytes is searched for the marks of lines that can act; the lines found are
// visited as the walk over a whole text visits them.
class ChunkedWalk {
public:
    ChunkedWalk(FileBytes& file, std::uint64_t length, std::string_view window, std::string& windowBuffer,
                std::uint64_t windowStart, std::string& scratch)
        : file_(file), length_(length), window_(window), windowBuffer_(windowBuffer), windowStart_(windowStart),
          scratch_(scratch) {}

    Result<void> run(Extraction& state) {
        std::uint64_t bound = length_;      // lines from here on have been visited
        std::uint64_t searchEnd = length_;  // marks ending before this are still to find
        while (searchEnd > 0) {
            if (!(windowStart_ < searchEnd && searchEnd <= windowEnd() &&
                  (searchEnd - windowStart_ >= 2 || windowStart_ == 0))) {
                const std::uint64_t from = searchEnd > chunkBytes ? searchEnd - chunkBytes : 0;
                if (auto loaded = load(from, searchEnd); !loaded) return loaded;
            }
            const std::string_view text = window_.substr(0, searchEnd - windowStart_);
            const std::size_t mark = platform::findLastPair(text, eventLineMarks);
            if (mark == std::string_view::npos) {
                if (windowStart_ == 0) return {};
                searchEnd = windowStart_ + 1;  // a mark may straddle the window's start
                continue;
            }
            auto lineEnd = findLineEnd(windowStart_ + mark, bound);
            if (!lineEnd) return std::unexpected(lineEnd.error());
            auto lineStart = findLineStart(windowStart_ + mark);
            if (!lineStart) return std::unexpected(lineStart.error());
            auto stop = visitRange(*lineStart, *lineEnd, state);
            if (!stop) return std::unexpected(stop.error());
            if (*stop || *lineStart == 0) return {};
            bound = searchEnd = *lineStart - 1;
        }
        return {};
    }

private:
    std::uint64_t windowEnd() const { return windowStart_ + window_.size(); }

    Result<void> load(std::uint64_t from, std::uint64_t to) {
        auto bytes = file_.range(from, to - from, windowBuffer_);
        if (!bytes) return std::unexpected(bytes.error());
        window_ = *bytes;
        windowStart_ = from;
        return {};
    }

    // The first line feed at or after `at`, before `bound`; else bound.
    Result<std::uint64_t> findLineEnd(std::uint64_t at, std::uint64_t bound) {
        const std::uint64_t inWindow = std::min(windowEnd(), bound);
        const std::string_view text = window_.substr(at - windowStart_, inWindow - at);
        if (const std::size_t feed = text.find('\n'); feed != std::string_view::npos) return at + feed;
        for (std::uint64_t from = inWindow; from < bound;) {
            auto piece = file_.range(from, std::min<std::uint64_t>(chunkBytes, bound - from), scratch_);
            if (!piece) return std::unexpected(piece.error());
            if (const std::size_t feed = piece->find('\n'); feed != std::string_view::npos) return from + feed;
            from += piece->size();
        }
        return bound;
    }

    // Just after the last line feed before `at`; else the file's start.
    Result<std::uint64_t> findLineStart(std::uint64_t at) {
        const std::string_view text = window_.substr(0, at - windowStart_);
        if (const std::size_t feed = text.rfind('\n'); feed != std::string_view::npos) return windowStart_ + feed + 1;
        for (std::uint64_t to = windowStart_; to > 0;) {
            const std::uint64_t from = to > chunkBytes ? to - chunkBytes : 0;
            auto piece = file_.range(from, to - from, scratch_);
            if (!piece) return std::unexpected(piece.error());
            if (const std::size_t feed = piece->rfind('\n'); feed != std::string_view::npos) return from + feed + 1;
            to = from;
        }
        return std::uint64_t{0};
    }

    // Visits the line [start, end); true when the walk may stop.
    Result<bool> visitRange(std::uint64_t start, std::uint64_t end, Extraction& state) {
        if (start >= windowStart_ && end <= windowEnd())
            return visitLine(window_.substr(start - windowStart_, end - start), state);
        if (end - start <= wholeLineBytes) {
            auto line = file_.range(start, end - start, scratch_);
            if (!line) return std::unexpected(line.error());
            return visitLine(*line, state);
        }
        LineCondenser condenser;
        for (std::uint64_t from = start; from < end;) {
            auto piece = file_.range(from, std::min<std::uint64_t>(chunkBytes, end - from), scratch_);
            if (!piece) return std::unexpected(piece.error());
            condenser.add(*piece);
            from += piece->size();
        }
        return visitLine(condenser.finish(), state);
    }

    FileBytes& file_;
    std::uint64_t length_;
    std::string_view window_;
    std::string& windowBuffer_;
    std::uint64_t windowStart_;
    std::string& scratch_;
};

// The audio format from the file's first bytes, as many as the audio routes
// read: the first piece the tag search reads already holds them.
audio::PackedFormat formatFromHead(std::string_view firstPiece, std::uint64_t fileSize, std::string_view fileName) {
    const std::string_view head = firstPiece.substr(0, audio::formatHeadBytes);
    const auto format = audio::readAudioFormat(
        fileName, std::span(reinterpret_cast<const unsigned char*>(head.data()), head.size()), fileSize);
    return format ? audio::packFormat(*format) : audio::noPackedFormat;
}

std::optional<Record> withFormat(std::optional<Record> record, const audio::PackedFormat& format) {
    if (record) record->audio.format = format;
    return record;
}

// The reading buffers, reused from file to file: lent from one pool for the
// reading of one file. Not thread_local: MinGW's emulated thread-local
// storage is freed before such an object's destructor runs at a thread's
// end, and that destructor then frees whatever the memory has become.
struct ReadingBuffers {
    std::string window;
    std::string scratch;
};

class LentBuffers {
public:
    LentBuffers() {
        std::lock_guard guard(lock());
        if (!pool().empty()) {
            buffers_ = std::move(pool().back());
            pool().pop_back();
        }
        if (!buffers_) buffers_ = std::make_unique<ReadingBuffers>();
    }
    ~LentBuffers() {
        std::lock_guard guard(lock());
        pool().push_back(std::move(buffers_));
    }
    LentBuffers(const LentBuffers&) = delete;
    LentBuffers& operator=(const LentBuffers&) = delete;
    ReadingBuffers& operator*() { return *buffers_; }

private:
    // As many as files were ever read at once: one for each reading thread.
    static std::vector<std::unique_ptr<ReadingBuffers>>& pool() {
        static std::vector<std::unique_ptr<ReadingBuffers>> buffers;
        return buffers;
    }
    static std::mutex& lock() {
        static std::mutex mutex;
        return mutex;
    }
    std::unique_ptr<ReadingBuffers> buffers_;
};

// Tags from a front-to-back pass, then the walk from the back.
Result<std::optional<Record>> recordFromFile(FileBytes& file, std::uint64_t fileSize, std::string_view fileName) {
    Extraction state;
    HeaderTagScanner scanner;
    LentBuffers lent;
    std::string& windowBuffer = (*lent).window;
    std::string& scratch = (*lent).scratch;
    std::string_view window;
    // Up to the size the file had when it was opened (a recording still being
    // written is taken as it was then), or to its end if that comes first.
    std::uint64_t length = 0;
    bool reachedEnd = false;
    audio::PackedFormat format = audio::noPackedFormat;
    while (!scanner.complete()) {
        auto got = file.next(chunkBytes, windowBuffer);
        if (!got) return std::unexpected(got.error());
        window = *got;
        if (length == 0) format = formatFromHead(window, fileSize, fileName);
        if (window.empty()) {
            reachedEnd = true;
            break;
        }
        length += window.size();
        scanner.feed(window);
        if (length >= fileSize) {
            reachedEnd = true;
            break;
        }
    }
    scanner.finish();
    applyHeaderTags(scanner.tags(), state);

    // After a pass to the end the window holds the file's last piece (or
    // nothing, when the end came as an empty read); after all six tags were
    // found early, the walk starts from the file's end with no window.
    if (!reachedEnd) {
        length = std::max(length, fileSize);
        window = {};
    }
    const std::uint64_t windowStart = length - window.size();
    if (auto walked = ChunkedWalk(file, length, window, windowBuffer, windowStart, scratch).run(state); !walked)
        return std::unexpected(walked.error());
    return withFormat(finishRecord(state, fileName), format);
}

// A pipe, read from the start only: held whole, within pipeBytes.
Result<std::optional<Record>> recordFromStream(platform::FileReader& file, std::string_view fileName) {
    std::string text;
    std::string piece(chunkBytes, '\0');
    for (;;) {
        auto got = file.read(piece);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        if (text.size() + *got > pipeBytes) return fail("read " + std::string(fileName) + ": too long for a pipe");
        text.append(piece, 0, *got);
    }
    Extraction state;
    applyHeaderTags(findHeaderTags(text), state);
    walkEventLines(text, state);
    return withFormat(finishRecord(state, fileName), formatFromHead(text, text.size(), fileName));
}

}  // namespace

std::optional<Record> recordFromText(std::string_view text, std::string_view fileName) {
    Extraction state;
    applyHeaderTags(findHeaderTags(text), state);
    walkEventLines(text, state);
    return finishRecord(state, fileName);
}

bool isNoMetadata(const Error& error) { return error.code == Failure::NoMetadata; }

Result<Record> extractDataFromFile(const std::string& path, std::string_view name, ReadingWay way, ReadingCost* cost) {
    const auto started = std::chrono::steady_clock::now();
    auto file = platform::FileReader::open(path);
    if (!file) return std::unexpected(wrap("failed to read file", file.error()));
    std::optional<platform::MappedFile> mapped;
    if (way == ReadingWay::Mapping && file->seekable() && file->size() > 0 && file->size() <= mappedBytesAtMost) {
        if (auto mapping = platform::MappedFile::map(*file, file->size())) mapped = std::move(*mapping);
    }
    std::uint64_t touched = 0;
    auto readWith = [&](const platform::MappedFile* mapping) {
        FileBytes bytes(*file, name, mapping);
        auto found = recordFromFile(bytes, file->size(), name);
        touched = bytes.touched();
        return found;
    };
    auto record = !file->seekable() ? recordFromStream(*file, name) : readWith(mapped ? &*mapped : nullptr);
    if (record && mapped && mapped->cutShort()) record = shrank(name);
    if (cost != nullptr) {
        *cost = {mapped ? ReadingWay::Mapping : ReadingWay::Pieces, touched,
                 std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started)};
    }
    if (!record) return std::unexpected(wrap("failed to read file", record.error()));
    if (!*record) return fail("no valid metadata found", Failure::NoMetadata);
    if (const auto size = file->currentSize()) (*record)->Size = *size;
    return std::move(**record);
}

Result<Record> extractDataFromFile(const std::string& path, std::string_view name) {
    ReadingWayChoice& choice = processReadingWay();
    ReadingCost cost;
    auto record = extractDataFromFile(path, name, choice.next(), &cost);
    choice.timed(cost.way, cost.spent, cost.bytes);
    return record;
}

}  // namespace quellin
