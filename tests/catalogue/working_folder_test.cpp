// Listing and reading recordings in a real folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "catalogue/catalogue_run.hpp"
#include "catalogue/disk_folder.hpp"
#include "catalogue/extraction.hpp"
#include "catalogue/scan_files.hpp"
#include "support/in_temporary_folder.hpp"

namespace quellin {
namespace {

namespace fs = std::filesystem;

// Gives the tests one way to fill the temporary folder. The names passed to write are relative, so
// they land there only while that folder is the working directory.
class WorkingFolder : public InTemporaryFolder {
protected:
    static void write(const std::string& name, const std::string& content) {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the next line reads it. Binary mode keeps each byte as given, and empty
        // content still creates the file.
        std::ofstream(name, std::ios::binary) << content;
    }
};

TEST_F(WorkingFolder, ScanKeepsRecordingNamesInByteOrder) {
    // The suffix has to match in lower case and at the very end: song.WAV, call.Mp3, x.wav.bak and
    // the bare wav are left out of the result, while .mp3 with nothing before the dot is kept.
    for (const char* name : {"b.wav", "B.wav", "a.mp3", ".mp3", "song.WAV", "call.Mp3", "x.wav.bak", "wav",
                             "\xd8\xa7.wav", "_.wav", "~.mp3"})
        write(name, "");
    // A real directory is dropped despite its name, yet links to a directory or to nothing are
    // listed. The scan therefore leaves bad link targets to whoever opens the file later.
    fs::create_directory("archive.wav");
    fs::create_symlink("b.wav", "link.wav");
    fs::create_symlink("missing-target", "dangling.mp3");
    fs::create_symlink("archive.wav", "folder-link.wav");

    const auto names = scanFiles(".");
    ASSERT_TRUE(names.has_value()) << names.error().message;
    // The order is that of unsigned bytes: '.' is 0x2E, 'B' 0x42, '_' 0x5F, 'a' 0x61 and '~' 0x7E.
    // The name starting with 0xD8 comes last; compared as signed characters it would come first.
    const std::vector<std::string> expected{".mp3",     "B.wav",         "_.wav", "a.mp3",        "b.wav",
                                            "dangling.mp3", "folder-link.wav", "link.wav", "~.mp3", "\xd8\xa7.wav"};
    EXPECT_EQ(*names, expected);
}

TEST_F(WorkingFolder, ScanOfAFolderThatCannotBeListedFails) {
    // Searchable but not readable. Root reads any folder, so the check runs
    // in a child process that gives up root first.
    fs::permissions(folder_, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::others_exec);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change before the user, since a process that has given up root may no
        // longer change its group. The child reports by exit status: 0 as expected, 1 wrong
        // result, 3 root not given up, 4 folder out of reach. _exit keeps it from running the
        // parent's exit handlers and test reporting.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        if (::chdir(folder_.c_str()) != 0) ::_exit(4);
        const auto names = scanFiles(".");
        ::_exit(!names && names.error().message == "open .: Permission denied" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Access comes back before the next assertion can leave the test, so the folder can be listed
    // and emptied again whatever the child found.
    fs::permissions(folder_, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    // Only status 4 skips the test. Status 3 goes on to the last check and fails there.
    if (WEXITSTATUS(status) == 4) GTEST_SKIP() << "the unprivileged user cannot reach " << folder_;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(WorkingFolder, ExtractionReadsTheFileAndItsSize) {
    // The metadata line sits behind 5000 zero bytes, so a reader that stops at the first zero
    // would miss it. The size is 5000 + 19 + 100 = 5119 bytes, the padding included.
    const std::string content = std::string(5000, '\0') + "-Date : 1403\\05\\01\n" + std::string(100, 'x');
    write("call.wav", content);
    const auto record = extractDataFromFile("call.wav");
    ASSERT_TRUE(record.has_value()) << record.error().message;
    EXPECT_EQ(record->Date, "۱۴۰۳/۰۵/۰۱");
    EXPECT_EQ(record->Size, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(record->Filename, "call.wav");

    fs::create_symlink("call.wav", "link.wav");
    // The size is that of the link's target. The link itself would report 8 bytes, the length of
    // the text call.wav.
    EXPECT_EQ(extractDataFromFile("link.wav")->Size, static_cast<std::int64_t>(content.size()));
}

TEST_F(WorkingFolder, ExtractionErrors) {
    write("empty.wav", "");
    write("plain.wav", std::string(70000, 'a'));
    fs::create_symlink("nowhere", "dangling.wav");
    fs::create_directory("folder");
    // Opening a directory for reading succeeds and only the read fails, which is why this case
    // expects "read" in its message where the missing files expect "open".
    fs::create_symlink("folder", "folder.wav");
    ASSERT_EQ(::mkfifo("pipe.wav", 0600), 0);

    struct Case {
        const char* name;
        const char* message;
    };
    const std::vector<Case> cases{
        {"empty.wav", "no valid metadata found"},
        {"plain.wav", "no valid metadata found"},
        {"missing.wav", "failed to read file: open missing.wav: No such file or directory"},
        {"dangling.wav", "failed to read file: open dangling.wav: No such file or directory"},
        {"folder.wav", "failed to read file: read folder.wav: Is a directory"},
        {"pipe.wav", "no valid metadata found"},  // a pipe without a writer must not block
    };
    for (const Case& c : cases) {
        const auto record = extractDataFromFile(c.name);
        ASSERT_FALSE(record.has_value()) << c.name;
        EXPECT_EQ(record.error().message, c.message);
    }
}

// Six files are counted but five records come back, as d.mp3 holds no metadata. Records with a
// start time run from the latest down; b.wav, which has none, still goes ahead of e.wav, whose
// 1969 time lies before the epoch.
TEST_F(WorkingFolder, CatalogueRunOrdersRecordsNewestFirst) {
    const auto info = [](const char* time) { return std::string(time) + "|Info|Card:1\n"; };
    write("a.wav", info("2024/07/25 10:00:00"));
    write("b.wav", "-Date : 1403\\05\\01\n");  // no start time
    write("c.wav", info("2024/07/26 10:00:00"));
    write("d.mp3", "nothing");
    write("e.wav", info("1969/07/20 20:17:40"));
    write("f.wav", info("2024/07/24 10:00:00"));

    // The folder named, not the working one: the run reads no other.
    DiskFolder folder(folder_.string());
    fs::current_path(fs::temp_directory_path());
    const auto catalogue = runCatalogue(CommandLine{}, folder, std::nullopt);
    ASSERT_TRUE(catalogue.has_value());
    EXPECT_EQ(catalogue->filesFound, 6u);
    std::vector<std::string> order;
    for (const RecordView record : *catalogue->catalogue->records()) order.emplace_back(record.Filename);
    EXPECT_EQ(order, (std::vector<std::string>{"c.wav", "a.wav", "f.wav", "b.wav", "e.wav"}));
}

}  // namespace
}  // namespace quellin
