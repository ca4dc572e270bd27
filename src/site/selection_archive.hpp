#pragma once
// The ZIP of a selection, made while it is sent: each recording's original
// bytes, stored, under its Filename, then records.csv. Its length is planned
// from the names and sizes before the first byte, and the bytes are made in
// the order the connection asks for them, one piece at a time, so memory
// stays flat and a download of any size starts at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "http/response.hpp"
#include "platform/file_reader.hpp"
#include "zip/zip_writer.hpp"

namespace quellin::site {

struct ArchiveMember {
    std::string entryName;  // the name in the archive: the listed Filename
    std::string path;       // the file to read, below the working folder
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
};

class SelectionArchive final : public http::GeneratedBody {
public:
    static Result<std::shared_ptr<SelectionArchive>> plan(std::vector<ArchiveMember> members, std::string recordsCsv,
                                                          std::int64_t nowSeconds, zip::ZipLimits limits = {});

    std::int64_t size() const { return static_cast<std::int64_t>(size_); }
    // Reads come in order; a file that changed since the plan ends the
    // answer early (the announced length cannot be kept).
    std::size_t readAt(std::int64_t offset, char* into, std::size_t length) override;

private:
    SelectionArchive(std::vector<ArchiveMember> members, std::string recordsCsv, zip::ZipLimits limits,
                     std::uint64_t size);
    // Puts the next header, descriptor or directory in `pending_`, or opens
    // the next entry's data; false when the archive is complete or failed.
    bool advance();

    enum class Step { Header, Data, Descriptor, Directory, Done };

    std::vector<ArchiveMember> members_;  // records.csv last
    std::string recordsCsv_;
    zip::ZipWriter writer_;
    std::uint64_t size_;
    std::uint64_t produced_ = 0;
    std::size_t member_ = 0;
    Step step_ = Step::Header;
    std::string pending_;
    std::size_t pendingAt_ = 0;
    std::optional<platform::FileReader> file_;
    std::uint64_t dataLeft_ = 0;
};

}  // namespace quellin::site
