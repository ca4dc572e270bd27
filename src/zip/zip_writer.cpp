/*
 * Produces a ZIP archive piece by piece, with entries stored uncompressed. For each entry the
 * calls run beginEntry, addData as often as needed, then endEntry; finish comes once at the end.
 * The header, descriptor and directory bytes are returned to the caller, while the data is only
 * counted and checksummed. A running offset ties the steps together: it records where each local
 * header starts, and the directory written by finish repeats those positions. ZIP64 fields appear
 * only where a size, offset or count exceeds the configured limits.
 */
#include "zip/zip_writer.hpp"

#include <algorithm>

namespace quellin::zip {
namespace {

constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr std::uint32_t dataDescriptorSignature = 0x08074b50;
constexpr std::uint32_t centralHeaderSignature = 0x02014b50;
constexpr std::uint32_t zip64EndSignature = 0x06064b50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint16_t zip64ExtraId = 0x0001;
constexpr std::uint16_t flags = 0x0008 | 0x0800;  // data descriptor, UTF-8 name
constexpr std::uint16_t versionClassic = 20;
constexpr std::uint16_t versionZip64 = 45;
// Made on Unix, so unzip takes the permissions from the attributes below.
constexpr std::uint16_t versionMadeBy = 3 << 8 | versionZip64;
// The Unix mode sits in the upper 16 bits: a regular file, readable by all and writable by its
// owner.
constexpr std::uint32_t regularFileAttributes = 0100644u << 16;
// A field filled with ones says that the real value stands in a ZIP64 structure.
constexpr std::uint32_t marker32 = 0xFFFFFFFFu;
constexpr std::uint16_t marker16 = 0xFFFFu;

// Low byte first whatever the host's byte order, so the signature 0x04034b50 comes out as 50 4B 03
// 04.
void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}
void put64(std::string& out, std::uint64_t value) {
    put32(out, static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
    put32(out, static_cast<std::uint32_t>(value >> 32));
}

// Seconds are kept in steps of two: 13:45:31 gives 13 << 11 | 45 << 5 | 15 = 0x6DAF. Years before
// 1980 become midnight, to go with the date dosDate gives them.
std::uint16_t dosTime(const EntryTime& t) {
    if (t.year < 1980) return 0;
    return static_cast<std::uint16_t>(t.hour << 11 | t.minute << 5 | t.second / 2);
}
std::uint16_t dosDate(const EntryTime& t) {
    if (t.year < 1980) return 1 << 5 | 1;  // 1980-01-01, the earliest the fields hold
    // The year has seven bits, so 2107 (127) is the last that fits; later ones are held there.
    // 2024-03-15 gives 44 << 9 | 3 << 5 | 15 = 0x586F.
    const int year = std::min(t.year, 2107) - 1980;
    return static_cast<std::uint16_t>(year << 9 | t.month << 5 | t.day);
}

}  // namespace

// Runs the real writing steps on a scratch writer and discards their output, so the plan follows
// the same ZIP64 choices as the archive. Times and checksums do not matter here because their
// fields have a fixed width. The result holds only if the real run uses the same names, order,
// sizes and limits.
Result<std::uint64_t> ZipWriter::plannedSize(const std::vector<PlannedEntry>& entries, ZipLimits limits) {
    ZipWriter writer(limits);
    for (const PlannedEntry& entry : entries) {
        if (auto header = writer.beginEntry(entry.name, entry.size, {}); !header) return std::unexpected(header.error());
        // The data's length, without reading it: the checksum is left at 0.
        writer.dataSize_ = entry.size;
        // addData is bypassed, so the offset is moved by hand; later entries' offsets decide
        // whether they need ZIP64 fields.
        writer.offset_ += entry.size;
        if (auto descriptor = writer.endEntry(); !descriptor) return std::unexpected(descriptor.error());
    }
    auto end = writer.finish();
    if (!end) return std::unexpected(end.error());
    return writer.size();
}

Result<std::string> ZipWriter::beginEntry(std::string_view name, std::uint64_t expectedSize, EntryTime modified) {
    if (finished_ || inEntry_) return fail("a ZIP entry was begun out of turn");
    if (name.empty() || name.size() > 0xFFFF) return fail("a ZIP entry's name must be 1 to 65,535 bytes long");
    // Decided from the expected size because the header leaves before the data is seen; endEntry
    // holds the entry to this choice.
    const bool zip64 = expectedSize > limits_.size;
    // The offset is taken before this header is added to it, so it points at the header's first
    // byte.
    entries_.push_back({std::string(name), 0, 0, offset_, dosTime(modified), dosDate(modified), zip64});
    std::string header;
    // 30 fixed bytes, the name, and up to 20 for the ZIP64 extra field (4 of id and length, 16 of
    // sizes).
    header.reserve(30 + name.size() + 20);
    put32(header, localHeaderSignature);
    put16(header, zip64 ? versionZip64 : versionClassic);
    put16(header, flags);
    put16(header, 0);  // stored
    put16(header, entries_.back().time);
    put16(header, entries_.back().date);
    put32(header, 0);  // checksum and sizes follow the data
    put32(header, zip64 ? marker32 : 0);
    put32(header, zip64 ? marker32 : 0);
    put16(header, static_cast<std::uint16_t>(name.size()));
    put16(header, zip64 ? 20 : 0);
    header += name;
    if (zip64) {
        // Its presence tells readers that the descriptor holds 8-byte sizes.
        put16(header, zip64ExtraId);
        put16(header, 16);
        put64(header, 0);
        put64(header, 0);
    }
    offset_ += header.size();
    inEntry_ = true;
    crc_ = Crc32{};
    dataSize_ = 0;
    return header;
}

// Belongs between beginEntry and endEntry. The bytes are not kept, and they must reach the archive
// unchanged and in this order for checksum and offsets to match.
void ZipWriter::addData(std::string_view bytes) {
    crc_.add(bytes);
    dataSize_ += bytes.size();
    offset_ += bytes.size();
}

Result<std::string> ZipWriter::endEntry() {
    if (!inEntry_) return fail("a ZIP entry was ended out of turn");
    inEntry_ = false;
    CentralEntry& entry = entries_.back();
    // Without ZIP64 in the local header, the descriptor has only 4-byte sizes, which a larger
    // entry would overflow.
    if (!entry.zip64Local && dataSize_ > limits_.size)
        return fail("\"" + entry.name + "\" grew past the size its ZIP header allows while it was added");
    entry.crc = crc_.value();
    entry.size = dataSize_;
    std::string descriptor;
    put32(descriptor, dataDescriptorSignature);
    put32(descriptor, entry.crc);
    if (entry.zip64Local) {
        put64(descriptor, entry.size);
        // Stored data has equal compressed and uncompressed sizes, hence the same number twice.
        // The descriptor is 16 bytes long, or 24 with ZIP64.
        put64(descriptor, entry.size);
    } else {
        put32(descriptor, static_cast<std::uint32_t>(entry.size));
        put32(descriptor, static_cast<std::uint32_t>(entry.size));
    }
    offset_ += descriptor.size();
    return descriptor;
}

Result<std::string> ZipWriter::finish() {
    if (finished_ || inEntry_) return fail("a ZIP file was finished out of turn");
    finished_ = true;
    const std::uint64_t directoryOffset = offset_;
    std::string out;
    for (const CentralEntry& entry : entries_) {
        // Judged by the actual size, not the expected one, and separately from the offset: a small
        // file late in a large archive needs only the offset in its extra field.
        const bool bigSize = entry.size > limits_.size;
        const bool bigOffset = entry.headerOffset > limits_.size;
        std::string extra;
        if (bigSize) {
            put64(extra, entry.size);  // uncompressed, then compressed
            put64(extra, entry.size);
        }
        // Must follow the sizes: readers take the values in this fixed order, and only those whose
        // 32-bit field holds the marker.
        if (bigOffset) put64(extra, entry.headerOffset);
        const bool zip64 = !extra.empty() || entry.zip64Local;
        put32(out, centralHeaderSignature);
        put16(out, versionMadeBy);
        put16(out, zip64 ? versionZip64 : versionClassic);
        put16(out, flags);
        put16(out, 0);
        put16(out, entry.time);
        put16(out, entry.date);
        put32(out, entry.crc);
        put32(out, bigSize ? marker32 : static_cast<std::uint32_t>(entry.size));
        put32(out, bigSize ? marker32 : static_cast<std::uint32_t>(entry.size));
        put16(out, static_cast<std::uint16_t>(entry.name.size()));
        // The 4 added bytes are the extra field's own id and length, so one offset alone gives 8 +
        // 4 = 12.
        put16(out, static_cast<std::uint16_t>(extra.empty() ? 0 : extra.size() + 4));
        put16(out, 0);  // comment
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, regularFileAttributes);
        put32(out, bigOffset ? marker32 : static_cast<std::uint32_t>(entry.headerOffset));
        out += entry.name;
        if (!extra.empty()) {
            put16(out, zip64ExtraId);
            put16(out, static_cast<std::uint16_t>(extra.size()));
            out += extra;
        }
    }
    // Measured while `out` holds nothing but the directory; the end records below must not count.
    const std::uint64_t directorySize = out.size();
    const std::uint64_t count = entries_.size();
    const bool zip64End = count > limits_.entries || directorySize > limits_.size || directoryOffset > limits_.size;
    if (zip64End) {
        // The ZIP64 end record starts right after the directory, and the locator leads readers to
        // it.
        const std::uint64_t endOffset = directoryOffset + directorySize;
        put32(out, zip64EndSignature);
        // Two 2-byte, two 4-byte and four 8-byte fields follow: 4 + 8 + 32 = 44.
        put64(out, 44);  // the record's size after this field
        put16(out, versionMadeBy);
        put16(out, versionZip64);
        put32(out, 0);  // this disk
        put32(out, 0);  // the directory's disk
        put64(out, count);
        put64(out, count);
        put64(out, directorySize);
        put64(out, directoryOffset);
        put32(out, zip64LocatorSignature);
        put32(out, 0);
        put64(out, endOffset);
        put32(out, 1);  // disks
    }
    // Written in both cases, since readers look for this record first. Each field over its limit
    // gets its own marker; the others keep their real values. An archive without entries consists
    // of these 22 bytes alone.
    put32(out, endSignature);
    put16(out, 0);
    put16(out, 0);
    put16(out, count > limits_.entries ? marker16 : static_cast<std::uint16_t>(count));
    put16(out, count > limits_.entries ? marker16 : static_cast<std::uint16_t>(count));
    put32(out, directorySize > limits_.size ? marker32 : static_cast<std::uint32_t>(directorySize));
    put32(out, directoryOffset > limits_.size ? marker32 : static_cast<std::uint32_t>(directoryOffset));
    put16(out, 0);  // comment
    offset_ += out.size();
    return out;
}

}  // namespace quellin::zip
