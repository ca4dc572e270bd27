#include "catalogue/catalogue_index.hpp"

#include <algorithm>
#include <utility>

#include "platform/local_time.hpp"
#include "platform/time_zone_rules.hpp"

namespace quellin {
namespace {

constexpr std::string_view magic = "QLNINDEX";
constexpr std::uint32_t formatVersion = 1;
constexpr std::size_t headerSize = 8 + 4 + 8 + 8;  // magic, version, body length, checksum

// FNV-1a over 64 bits: the checksum guards against damage, not against
// someone who writes the user's own cache; a few lines need no library.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ull) {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

enum class Outcome : std::uint8_t { Record = 0, Skip = 1 };
enum class FilenameForm : std::uint8_t { Empty = 0, SameAsName = 1, Written = 2 };

class Writer {
public:
    void fixed(std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out_ += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    void number(std::uint64_t value) {
        while (value >= 0x80) {
            out_ += static_cast<char>((value & 0x7F) | 0x80);
            value >>= 7;
        }
        out_ += static_cast<char>(value);
    }
    void signedNumber(std::int64_t value) {
        const auto bits = static_cast<std::uint64_t>(value);
        number((bits << 1) ^ (value < 0 ? ~std::uint64_t{0} : 0));
    }
    void text(std::string_view value) {
        number(value.size());
        out_ += value;
    }
    void byte(std::uint8_t value) { out_ += static_cast<char>(value); }
    std::string& bytes() { return out_; }

private:
    std::string out_;
};

// Every read checks what is left; a failed read makes the reader fail for
// good, and the caller checks once at the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return rest_.empty(); }
    std::size_t left() const { return rest_.size(); }

    std::uint64_t fixed(int bytes) {
        if (!take(static_cast<std::size_t>(bytes))) return 0;
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(taken_[i])} << (8 * i);
        return value;
    }
    std::uint64_t number() {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (!take(1)) return 0;
            const auto byte = static_cast<unsigned char>(taken_[0]);
            value |= std::uint64_t{byte & 0x7Fu} << shift;
            if (!(byte & 0x80)) return value;
        }
        ok_ = false;
        return 0;
    }
    std::int64_t signedNumber() {
        const std::uint64_t bits = number();
        return static_cast<std::int64_t>((bits >> 1) ^ (~(bits & 1) + 1));
    }
    std::string_view text() {
        const std::uint64_t length = number();
        if (!ok_ || length > rest_.size()) {
            ok_ = false;
            return {};
        }
        take(static_cast<std::size_t>(length));
        return taken_;
    }
    std::uint8_t byte() { return take(1) ? static_cast<std::uint8_t>(taken_[0]) : 0; }
    void fail() { ok_ = false; }

private:
    bool take(std::size_t count) {
        if (!ok_ || count > rest_.size()) {
            ok_ = false;
            taken_ = {};
            return false;
        }
        taken_ = rest_.substr(0, count);
        rest_.remove_prefix(count);
        return true;
    }

    std::string_view rest_;
    std::string_view taken_;
    bool ok_ = true;
};

void writeTime(Writer& out, const platform::FileTime& time) {
    out.signedNumber(time.seconds);
    out.number(time.nanoseconds);
}

platform::FileTime readTime(Reader& in) {
    platform::FileTime time;
    time.seconds = in.signedNumber();
    const std::uint64_t nanoseconds = in.number();
    if (nanoseconds >= 1'000'000'000) in.fail();
    time.nanoseconds = static_cast<std::uint32_t>(nanoseconds);
    return time;
}

void writeRecord(Writer& out, const Record& record, std::string_view name) {
    out.signedNumber(record.Timestamp);
    out.text(record.Date);
    out.text(record.Time);
    out.text(record.Channel);
    // Filename is either empty or the name the file was read by.
    if (record.Filename.empty()) {
        out.byte(static_cast<std::uint8_t>(FilenameForm::Empty));
    } else if (record.Filename == name) {
        out.byte(static_cast<std::uint8_t>(FilenameForm::SameAsName));
    } else {
        out.byte(static_cast<std::uint8_t>(FilenameForm::Written));
        out.text(record.Filename);
    }
    out.text(record.CallerNumber);
    out.text(record.CalledNumber);
    out.text(record.CallType);
    out.text(record.Dir);
    out.signedNumber(record.Size);
    out.signedNumber(record.Duration);
}

Record readRecord(Reader& in, std::string_view name) {
    Record record;
    record.Timestamp = in.signedNumber();
    record.Date = in.text();
    record.Time = in.text();
    record.Channel = in.text();
    switch (static_cast<FilenameForm>(in.byte())) {
        case FilenameForm::Empty: break;
        case FilenameForm::SameAsName: record.Filename = name; break;
        case FilenameForm::Written: record.Filename = in.text(); break;
        default: in.fail(); break;
    }
    record.CallerNumber = in.text();
    record.CalledNumber = in.text();
    record.CallType = in.text();
    record.Dir = in.text();
    record.Size = in.signedNumber();
    record.Duration = in.signedNumber();
    return record;
}

}  // namespace

const IndexEntry* CatalogueIndex::find(std::string_view name) const {
    const auto found = std::lower_bound(entries.begin(), entries.end(), name,
                                        [](const IndexEntry& entry, std::string_view key) { return entry.name < key; });
    return found != entries.end() && found->name == name ? &*found : nullptr;
}

IndexEntry* CatalogueIndex::find(std::string_view name) {
    return const_cast<IndexEntry*>(std::as_const(*this).find(name));
}

bool unchangedFile(const platform::FileStatus& known, const platform::FileStatus& current) {
    return current.type == platform::FileType::Regular && known.size == current.size &&
           known.modified == current.modified && known.changed == current.changed &&
           known.identity == current.identity;
}

std::string encodeIndex(const CatalogueIndex& index) {
    Writer body;
    body.text(index.folder);
    body.fixed(index.zone, 8);
    body.number(index.entries.size());
    for (const IndexEntry& entry : index.entries) {
        body.text(entry.name);
        body.signedNumber(entry.status.size);
        writeTime(body, entry.status.modified);
        writeTime(body, entry.status.changed);
        body.number(entry.status.identity.device);
        body.number(entry.status.identity.file);
        if (entry.record) {
            body.byte(static_cast<std::uint8_t>(Outcome::Record));
            writeRecord(body, *entry.record, entry.name);
        } else {
            body.byte(static_cast<std::uint8_t>(Outcome::Skip));
            body.text(entry.skipReason);
        }
    }
    Writer file;
    file.bytes() = magic;
    file.fixed(formatVersion, 4);
    file.fixed(body.bytes().size(), 8);
    file.fixed(fnv1a(body.bytes()), 8);
    file.bytes() += body.bytes();
    return std::move(file.bytes());
}

std::optional<CatalogueIndex> decodeIndex(std::string_view bytes) {
    if (bytes.size() < headerSize || bytes.substr(0, magic.size()) != magic) return std::nullopt;
    Reader header(bytes.substr(magic.size(), headerSize - magic.size()));
    const std::uint64_t version = header.fixed(4);
    const std::uint64_t length = header.fixed(8);
    const std::uint64_t checksum = header.fixed(8);
    const std::string_view bodyBytes = bytes.substr(headerSize);
    if (version != formatVersion || length != bodyBytes.size() || checksum != fnv1a(bodyBytes)) return std::nullopt;

    Reader body(bodyBytes);
    CatalogueIndex index;
    index.folder = body.text();
    index.zone = body.fixed(8);
    const std::uint64_t count = body.number();
    // Each entry takes well over one byte: a larger count is damage.
    if (!body.ok() || count > body.left()) return std::nullopt;
    index.entries.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count && body.ok(); ++i) {
        IndexEntry entry;
        entry.name = body.text();
        entry.status.type = platform::FileType::Regular;
        entry.status.size = body.signedNumber();
        entry.status.modified = readTime(body);
        entry.status.changed = readTime(body);
        entry.status.identity.device = body.number();
        entry.status.identity.file = body.number();
        switch (static_cast<Outcome>(body.byte())) {
            case Outcome::Record: entry.record = readRecord(body, entry.name); break;
            case Outcome::Skip: entry.skipReason = body.text(); break;
            default: return std::nullopt;
        }
        if (!index.entries.empty() && !(index.entries.back().name < entry.name)) return std::nullopt;
        index.entries.push_back(std::move(entry));
    }
    if (!body.ok() || !body.atEnd()) return std::nullopt;
    return index;
}

std::uint64_t timeZoneFingerprint() {
    std::uint64_t hash = fnv1a(platform::timeZoneRules());
    // The rules as applied, too, sampled every 29 days from 1970 to 2060: a
    // zone the description above cannot tell apart still shows here.
    constexpr std::int64_t step = 29 * 86400;
    for (std::int64_t instant = 0; instant < 2'840'000'000; instant += step) {
        const auto local = platform::toLocalTime(instant);
        if (!local) continue;
        const std::int64_t fields[] = {local->year, local->month, local->day, local->hour, local->minute, local->second};
        hash = fnv1a(std::string_view(reinterpret_cast<const char*>(fields), sizeof fields), hash);
    }
    return hash;
}

std::string indexFileName(std::string_view folder) {
    static constexpr char digits[] = "0123456789abcdef";
    std::uint64_t hash = fnv1a(folder);
    std::string name(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) name[static_cast<std::size_t>(i)] = digits[hash & 0xF];
    return name + ".index";
}

}  // namespace quellin
