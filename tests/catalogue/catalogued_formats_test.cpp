// The audio format the catalogue keeps with each record, over recordings in
// every coding on the disk: read from the file's own head, kept in the index
// and taken back from it, and an index of the earlier version rebuilt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

#include "audio/coded_recordings.hpp"
#include "audio/format_reader.hpp"
#include "audio/packed_format.hpp"
#include "catalogue/disk_folder.hpp"
#include "catalogue/folder_catalogue.hpp"
#include "support/in_temporary_folder.hpp"

namespace quellin {
namespace {

namespace fs = std::filesystem;

// The disk folder with a clock an hour ahead, so that the files just written
// count as settled and the index keeps them.
class SettledDiskFolder final : public Folder {
public:
    explicit SettledDiskFolder(std::string path) : disk_(std::move(path)) {}
    Result<RecordingListing> list(FolderDepth depth) override { return disk_.list(depth); }
    bool subFoldersHoldRecordings() override { return disk_.subFoldersHoldRecordings(); }
    std::size_t recordingsOneLevelDown() override { return disk_.recordingsOneLevelDown(); }
    Result<platform::FileStatus> status(const std::string& name) const override { return disk_.status(name); }
    bool beingWritten(const std::string& name) const override { return disk_.beingWritten(name); }
    std::vector<Result<Record>> read(std::span<const std::string> names) override { return disk_.read(names); }
    platform::FileTime now() const override {
        platform::FileTime later = disk_.now();
        later.seconds += 3600;
        return later;
    }

private:
    DiskFolder disk_;
};

// The format as the audio routes read it from the file itself.
std::optional<audio::AudioFormat> formatOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t size = bytes.size();
    if (bytes.size() > audio::formatHeadBytes) bytes.resize(audio::formatHeadBytes);
    auto format = audio::readAudioFormat(path, bytes, size);
    return format ? std::optional(*format) : std::nullopt;
}

class CataloguedFormats : public InTemporaryFolder {
protected:
    void SetUp() override {
        InTemporaryFolder::SetUp();
        fs::create_directory("calls");
        const std::string text = "\n2024/07/25 10:00:00|Info|Card:2|Channel:5\n";
        for (const auto& c : audio::testing::codingCases()) {
            const std::string name = std::string(c.name) + c.extension;
            ASSERT_TRUE(audio::testing::writeRecording("calls/" + name, c, text)) << name;
            expected_[name] = formatOfFile("calls/" + name);
            ASSERT_TRUE(expected_[name]) << name;
        }
        // A recorder's text with no audio at all, and a WAV cut inside its header.
        std::ofstream("calls/text_only.wav") << text;
        std::ofstream("calls/cut.wav") << "RIFFxxxxWAVEfmt " << text;
        for (const char* name : {"text_only.wav", "cut.wav"}) {
            expected_[name] = formatOfFile(std::string("calls/") + name);
            ASSERT_FALSE(expected_[name]) << name;
        }
    }

    CatalogueSettings settings() const {
        return {FolderDepth::TopOnly, 0, IndexLocation{"/calls", (folder_ / "calls.index").string(), timeZoneFingerprint(), ""}};
    }

    // Every record's kept format is the file's own, and its time the file's.
    void expectFormatsOfTheFiles(const FolderCatalogue& catalogue) {
        ASSERT_EQ(catalogue.records()->size(), expected_.size());
        for (const RecordView record : *catalogue.records()) {
            SCOPED_TRACE(record.Filename);
            const auto kept = audio::unpackFormat(record.audio.format);
            const auto& file = expected_.at(std::string(record.Filename));
            ASSERT_EQ(kept.has_value(), file.has_value());
            if (file) {
                EXPECT_EQ(audio::packFormat(*kept), audio::packFormat(*file));
                EXPECT_EQ(kept->coding, file->coding);
                EXPECT_EQ(kept->frames, file->frames);
            }
            const auto status = platform::fileStatus("calls/" + std::string(record.Filename));
            ASSERT_TRUE(status.has_value());
            EXPECT_EQ(record.audio.modifiedSeconds, status->modified.seconds);
        }
    }

    std::map<std::string, std::optional<audio::AudioFormat>> expected_;
};

TEST_F(CataloguedFormats, EachCodingsFormatIsReadAtCatalogueTimeAndComesBackFromTheIndex) {
    SettledDiskFolder folder("calls");
    {
        FolderCatalogue catalogue(folder, settings());
        ASSERT_TRUE(catalogue.firstLook().has_value());
        expectFormatsOfTheFiles(catalogue);
    }
    // The next start takes every record from the index, formats included.
    ASSERT_TRUE(fs::exists(settings().index->path));
    const auto index = loadIndex(*settings().index, std::numeric_limits<std::uint64_t>::max());
    ASSERT_TRUE(index.has_value());
    ASSERT_EQ(index->entries().size(), expected_.size());
    FolderCatalogue next(folder, settings());
    ASSERT_TRUE(next.firstLook().has_value());
    expectFormatsOfTheFiles(next);
}

TEST_F(CataloguedFormats, AnIndexOfTheEarlierVersionIsRebuilt) {
    SettledDiskFolder folder("calls");
    {
        FolderCatalogue catalogue(folder, settings());
        ASSERT_TRUE(catalogue.firstLook().has_value());
    }
    const std::string path = settings().index->path;
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 12u);
    const char version = bytes[8];
    bytes[8] = static_cast<char>(version - 1);  // the checksum covers the body only: still right
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_FALSE(loadIndex(*settings().index, std::numeric_limits<std::uint64_t>::max()));

    FolderCatalogue next(folder, settings());
    const auto first = next.firstLook();
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->indexNotSaved);
    expectFormatsOfTheFiles(next);
    const auto rebuilt = loadIndex(*settings().index, std::numeric_limits<std::uint64_t>::max());
    ASSERT_TRUE(rebuilt.has_value());
    EXPECT_EQ(rebuilt->entries().size(), expected_.size());
}

}  // namespace
}  // namespace quellin
