#include "catalogue/catalogue_index.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include "catalogue/header_tags.hpp"
#include "platform/large_pages.hpp"
#include "platform/local_time.hpp"
#include "platform/time_zone_rules.hpp"
#include "text/hex.hpp"

namespace quellin {
namespace {

constexpr std::string_view magic = "QLNINDEX";
// Version 2 keeps each record's audio format; an index of another version is
// not read, so the start reads every file and writes the index anew.
constexpr std::uint32_t formatVersion = 2;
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

// Filename is either empty or the name the file was read by.
void writeFilename(Writer& out, std::string_view filename, std::string_view name) {
    if (filename.empty()) {
        out.byte(static_cast<std::uint8_t>(FilenameForm::Empty));
    } else if (filename == name) {
        out.byte(static_cast<std::uint8_t>(FilenameForm::SameAsName));
    } else {
        out.byte(static_cast<std::uint8_t>(FilenameForm::Written));
        out.text(filename);
    }
}

std::string_view readFilename(Reader& in, std::string_view name) {
    switch (static_cast<FilenameForm>(in.byte())) {
        case FilenameForm::Empty: return {};
        case FilenameForm::SameAsName: return name;
        case FilenameForm::Written: return in.text();
        default: in.fail(); return {};
    }
}

// The audio format: its packed bytes, or none (no format) as an empty text.
// The modification time is the entry's own status.
void writeFormat(Writer& out, const audio::PackedFormat& format) {
    if (format == audio::noPackedFormat) out.text({});
    else out.text(std::string_view(reinterpret_cast<const char*>(format.data()), format.size()));
}

std::optional<audio::PackedFormat> readFormat(Reader& in) {
    const std::string_view bytes = in.text();
    if (bytes.empty()) return audio::noPackedFormat;
    const auto unsignedBytes = std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (!audio::unpackFormat(unsignedBytes)) {
        in.fail();
        return std::nullopt;
    }
    audio::PackedFormat format;
    std::copy(unsignedBytes.begin(), unsignedBytes.end(), format.begin());
    return format;
}

void writeRecord(Writer& out, const RecordView& record, std::string_view name) {
    forEachRecordMember([&](const auto& member) {
        const auto& value = record.*member.of;
        if constexpr (!isTextMember<decltype(member)>) out.signedNumber(value);
        else if (member.of == &RecordView::Filename) writeFilename(out, value, name);
        else out.text(value);
    });
    writeFormat(out, record.audio.format);
}

// Reads a record's members in the order writeRecord wrote them, handing each
// to take(member, value): an std::int64_t, or for a text a view into the
// index bytes, so that checking an entry copies nothing; then the format,
// checked, to takeFormat.
template <class Take, class TakeFormat>
void readRecord(Reader& in, std::string_view name, Take&& take, TakeFormat&& takeFormat) {
    forEachRecordMember([&](const auto& member) {
        if constexpr (!isTextMember<decltype(member)>) take(member, in.signedNumber());
        else if (member.of == &RecordView::Filename) take(member, readFilename(in, name));
        else take(member, in.text());
    });
    if (const auto format = readFormat(in)) takeFormat(*format);
}

// An entry's outcome: true for a record, whose members go to `take` and
// `takeFormat` as in readRecord; false for a skip, whose reason is put in
// `skipReason`.
template <class Take, class TakeFormat>
bool readOutcome(Reader& in, std::string_view name, std::string_view& skipReason, Take&& take,
                 TakeFormat&& takeFormat) {
    switch (static_cast<Outcome>(in.byte())) {
        case Outcome::Record: readRecord(in, name, take, takeFormat); return true;
        case Outcome::Skip: skipReason = in.text(); return false;
        default: in.fail(); return false;
    }
}

// The status as encodeIndex writes it after the name; the type is implied.
platform::FileStatus readStatus(Reader& in) {
    platform::FileStatus status;
    status.type = platform::FileType::Regular;
    status.size = in.signedNumber();
    status.modified = readTime(in);
    status.changed = readTime(in);
    status.identity.device = in.number();
    status.identity.file = in.number();
    return status;
}

void checkOutcome(Reader& in, std::string_view name) {
    std::string_view skipReason;
    readOutcome(in, name, skipReason, [](const auto&, auto) {}, [](const audio::PackedFormat&) {});
}

}  // namespace

bool unchangedFile(const platform::FileStatus& known, const platform::FileStatus& current) {
    return current.type == platform::FileType::Regular && known.size == current.size &&
           known.modified == current.modified && known.changed == current.changed &&
           known.identity == current.identity;
}

std::string encodeIndex(std::string_view folder, std::uint64_t zone, std::span<const IndexEntryRef> entries) {
    // One string: the header's place first, filled in once the body is
    // written, so that the index is never held twice.
    Writer out;
    out.bytes().assign(headerSize, '\0');
    out.text(folder);
    out.fixed(zone, 8);
    out.number(entries.size());
    for (const IndexEntryRef& entry : entries) {
        out.text(entry.name);
        out.signedNumber(entry.status.size);
        writeTime(out, entry.status.modified);
        writeTime(out, entry.status.changed);
        out.number(entry.status.identity.device);
        out.number(entry.status.identity.file);
        if (entry.record) {
            out.byte(static_cast<std::uint8_t>(Outcome::Record));
            writeRecord(out, *entry.record, entry.name);
        } else {
            out.byte(static_cast<std::uint8_t>(Outcome::Skip));
            out.text(entry.skipReason);
        }
    }
    std::string& bytes = out.bytes();
    const std::string_view body = std::string_view(bytes).substr(headerSize);
    Writer header;
    header.bytes() = magic;
    header.fixed(formatVersion, 4);
    header.fixed(body.size(), 8);
    header.fixed(fnv1a(body), 8);
    bytes.replace(0, headerSize, header.bytes());
    return std::move(bytes);
}

std::string encodeIndex(const CatalogueIndex& index) {
    std::vector<IndexEntryRef> entries;
    entries.reserve(index.entries.size());
    for (const IndexEntry& entry : index.entries)
        entries.push_back({entry.name, entry.status, entry.record ? std::optional(entry.record->view()) : std::nullopt,
                           entry.skipReason});
    return encodeIndex(index.folder, index.zone, entries);
}

std::uint64_t indexBytesBound(std::string_view folder, std::size_t files, std::uint64_t nameBytes) {
    // A number takes at most 10 bytes; a text its length and its bytes. The
    // texts of a record are cut at maxFieldBytes as read, and may grow when
    // written out (Persian digits take two bytes each): four times is ample.
    constexpr std::uint64_t numberBytes = 10;
    constexpr std::uint64_t textBytes = numberBytes + 4 * maxFieldBytes;
    constexpr std::uint64_t textMembers = std::apply(
        [](const auto&... member) { return (std::uint64_t{isTextMember<decltype(member)>} + ...); }, recordMembers);
    // Status: size, two times of two numbers, device and file; the outcome's
    // byte; the record's numbers and texts (the name twice as its own and as
    // a Filename written out); its audio format.
    constexpr std::uint64_t members = std::tuple_size_v<decltype(recordMembers)>;
    constexpr std::uint64_t entryBytes = 6 * numberBytes + 1 + members * numberBytes + textMembers * textBytes +
                                         numberBytes + audio::packedFormatBytes;
    return headerSize + 2 * numberBytes + folder.size() + 8 + numberBytes + files * (entryBytes + 2 * numberBytes) +
           2 * nameBytes;
}

std::optional<IndexView> IndexView::parse(std::string bytes) {
    IndexView view;
    view.bytes_ = std::make_unique<const std::string>(std::move(bytes));
    const std::string_view all = *view.bytes_;
    if (all.size() < headerSize || all.substr(0, magic.size()) != magic) return std::nullopt;
    Reader header(all.substr(magic.size(), headerSize - magic.size()));
    const std::uint64_t version = header.fixed(4);
    const std::uint64_t length = header.fixed(8);
    const std::uint64_t checksum = header.fixed(8);
    view.body_ = all.substr(headerSize);
    if (version != formatVersion || length != view.body_.size() || checksum != fnv1a(view.body_)) return std::nullopt;

    Reader body(view.body_);
    view.folder_ = body.text();
    view.zone_ = body.fixed(8);
    const std::uint64_t count = body.number();
    // Each entry takes well over one byte: a larger count is damage.
    if (!body.ok() || count > body.left()) return std::nullopt;
    platform::reserveLarge(view.entries_, static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count && body.ok(); ++i) {
        Entry entry;
        entry.name = body.text();
        readStatus(body);  // checked now, read again when asked for
        entry.outcomeAt = view.body_.size() - body.left();
        checkOutcome(body, entry.name);  // checked now, so that using it later cannot fail
        if (!view.entries_.empty() && !(view.entries_.back().name < entry.name)) return std::nullopt;
        view.entries_.push_back(entry);
    }
    if (!body.ok() || !body.atEnd()) return std::nullopt;
    return view;
}

std::optional<RecordView> IndexView::recordOf(const Entry& entry) const {
    Reader in(body_.substr(entry.outcomeAt));
    RecordView record;
    std::string_view skipReason;
    const auto take = [&record](const auto& member, auto value) { record.*member.of = value; };
    const auto takeFormat = [&record](const audio::PackedFormat& format) { record.audio.format = format; };
    if (!readOutcome(in, entry.name, skipReason, take, takeFormat)) return std::nullopt;
    // The entry stands only for a file whose status is unchanged.
    record.audio.modifiedSeconds = status(entry).modified.seconds;
    return record;
}

std::string_view IndexView::skipReason(const Entry& entry) const {
    Reader in(body_.substr(entry.outcomeAt));
    if (static_cast<Outcome>(in.byte()) != Outcome::Skip) return {};
    return in.text();
}

Result<Record> IndexView::outcome(const Entry& entry) const {
    if (const auto record = recordOf(entry)) return record->record();
    // The only skips kept are of files that hold no metadata.
    return fail(std::string(skipReason(entry)), Failure::NoMetadata);
}

platform::FileStatus IndexView::status(const Entry& entry) const {
    const auto statusAt = static_cast<std::size_t>(entry.name.data() + entry.name.size() - body_.data());
    Reader in(body_.substr(statusAt, entry.outcomeAt - statusAt));
    return readStatus(in);
}

IndexEntry IndexView::wholeEntry(const Entry& entry) const {
    IndexEntry whole{std::string(entry.name), status(entry), std::nullopt, {}};
    if (auto record = outcome(entry)) whole.record = std::move(*record);
    else whole.skipReason = std::move(record.error().message);
    return whole;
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
    std::string name;
    appendHex(name, fnv1a(folder), 16);
    return name + ".index";
}

}  // namespace quellin
