#pragma once
// Writes a ZIP archive as a stream, front to back, without seeking and
// without holding any entry's data: each call gives the bytes to send next.
//
// Entries are stored (audio does not shrink), named in UTF-8 (flag bit 11),
// and followed by a data descriptor (flag bit 3), so the checksum is
// computed while the data passes. Sizes, offsets and counts beyond what the
// classic fields hold switch to ZIP64.
//
// Why not a library: libarchive writes such archives, but Debian has no
// build of it for mingw-w64, and the Windows .exe links nothing that Debian
// does not ship for it; these few fixed records are the same on every
// system, so both builds use them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "zip/crc32.hpp"

namespace quellin::zip {

// Largest values the classic fields hold; tests lower them to reach the
// ZIP64 records with small archives.
struct ZipLimits {
    std::uint64_t size = 0xFFFFFFFEu;   // sizes and offsets: 0xFFFFFFFF means "see ZIP64"
    std::uint64_t entries = 0xFFFEu;    // entry counts: 0xFFFF means "see ZIP64"
};

// Local time of an entry's last change, as the MS-DOS fields keep it
// (two-second steps, 1980 to 2107).
struct EntryTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// An entry's name and the length of its data, for planning an archive.
struct PlannedEntry {
    std::string_view name;
    std::uint64_t size = 0;
};

class ZipWriter {
public:
    // The archive's exact length for these entries, in this order, before a
    // byte of it is made (an answer announces it as its Content-Length).
    // Checksums and times take fixed room, so only names and sizes count.
    static Result<std::uint64_t> plannedSize(const std::vector<PlannedEntry>& entries, ZipLimits limits = {});

    explicit ZipWriter(ZipLimits limits = {}) : limits_(limits) {}

    // The entry's header. `expectedSize` decides whether its sizes are
    // written in ZIP64 form; the data may then be at most that long in ZIP64
    // terms (an entry declared small must stay within the classic limit).
    Result<std::string> beginEntry(std::string_view name, std::uint64_t expectedSize, EntryTime modified);
    // Counts the entry's data and adds it to the checksum; the caller sends it.
    void addData(std::string_view bytes);
    // The data descriptor that closes the entry.
    Result<std::string> endEntry();
    // The central directory and the end records; the archive is complete.
    Result<std::string> finish();

    // Bytes produced so far, data included.
    std::uint64_t size() const { return offset_; }

private:
    struct CentralEntry {
        std::string name;
        std::uint32_t crc;
        std::uint64_t size;
        std::uint64_t headerOffset;
        std::uint16_t time;
        std::uint16_t date;
        bool zip64Local;
    };

    ZipLimits limits_;
    std::uint64_t offset_ = 0;
    std::vector<CentralEntry> entries_;
    bool inEntry_ = false;
    bool finished_ = false;
    Crc32 crc_;
    std::uint64_t dataSize_ = 0;
};

}  // namespace quellin::zip
