/*
 * Covers the zip download of a selection and the store that holds selections under an id. An
 * archive is planned first, which fixes its size, and its bytes are then made piece by piece as
 * readAt is called with rising offsets. The store is tested with a clock the test moves.
 */
#include "site/selection_archive.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "site/selection_store.hpp"
#include "support/in_temporary_folder.hpp"

namespace quellin::site {
namespace {

class SelectionArchiveTest : public InTemporaryFolder {
protected:
    // The bytes repeat after 251, a length no power-of-two buffer is a multiple of, so a block put
    // in the wrong place shows up. Writing an existing name replaces its content.
    static void write(const std::string& name, std::size_t size) {
        std::ofstream out(name, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 7 % 251));
    }
    // Asks for the body as the connection does: in order, in pieces.
    static std::string stream(SelectionArchive& archive, std::size_t piece) {
        std::string bytes;
        std::vector<char> buffer(piece);
        for (;;) {
            // The offset is the number of bytes received so far. 0 stands for the end and for a
            // failure alike, so callers compare the total with size().
            const std::size_t made = archive.readAt(static_cast<std::int64_t>(bytes.size()), buffer.data(), buffer.size());
            if (made == 0) return bytes;
            bytes.append(buffer.data(), made);
        }
    }
};

TEST_F(SelectionArchiveTest, MakesExactlyThePlannedBytesThatReadersTake) {
    write("a.wav", 200'000);
    write("empty.wav", 0);
    // Lowered limits: the second archive needs ZIP64 records as a large selection would.
    for (const zip::ZipLimits limits : {zip::ZipLimits{}, zip::ZipLimits{1000, 2}}) {
        // An entry gives the name in the archive, the file on disk and the planned size. The text
        // after the list becomes the last entry, records.csv.
        auto archive = SelectionArchive::plan({{"sub/تماس.wav", "a.wav", 200'000, 1721044800}, {"empty.wav", "empty.wav", 0, 0}},
                                              "\xEF\xBB\xBF\"x\"", 1721044800, limits);
        ASSERT_TRUE(archive) << archive.error().message;
        const std::string bytes = stream(**archive, 65'536);
        EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), (*archive)->size());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // unzip and python3, which the test needs installed, open it.
        std::ofstream("out.zip", std::ios::binary) << bytes;
        EXPECT_EQ(std::system("unzip -tq out.zip > unzip.txt 2>&1"), 0) << std::ifstream("unzip.txt").rdbuf();
        EXPECT_EQ(std::system("python3 -c \"import zipfile; z = zipfile.ZipFile('out.zip'); "
                              "assert z.namelist() == ['sub/تماس.wav', 'empty.wav', 'records.csv']; "
                              "assert z.read('sub/تماس.wav') == open('a.wav', 'rb').read()\""),
                  0);
    }
}

TEST_F(SelectionArchiveTest, AFileChangedSinceThePlanEndsTheBodyShort) {
    write("a.wav", 1000);
    auto archive = SelectionArchive::plan({{"a.wav", "a.wav", 1000, 0}}, "", 0);
    ASSERT_TRUE(archive);
    // The plan counted on 1000 bytes and the file now has 10; the size already given cannot
    // change, so the body stops early.
    write("a.wav", 10);
    EXPECT_LT(static_cast<std::int64_t>(stream(**archive, 4096).size()), (*archive)->size());
    // Out of order is refused rather than answered with the wrong bytes.
    auto again = SelectionArchive::plan({}, "", 0);
    ASSERT_TRUE(again);
    std::vector<char> buffer(16);
    // Nothing has been read yet, so 0 is the one offset that would be in order.
    EXPECT_EQ((*again)->readAt(5, buffer.data(), buffer.size()), 0U);
}

TEST(SelectionStore, KeepsTheNewestForAnHour) {
    auto now = std::chrono::steady_clock::time_point{};
    SelectionStore store([&] { return now; });
    auto first = store.hold({"a.wav"});
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)->id.size(), SelectionStore::idDigits);
    EXPECT_EQ(store.find((*first)->id), *first);
    EXPECT_EQ(store.find("0"), nullptr);
    // A selection aged exactly lifetime is already gone.
    now += SelectionStore::lifetime;
    EXPECT_EQ(store.find((*first)->id), nullptr);
    std::vector<std::string> ids;
    // Holds one more than capacity, so the first id is pushed out and the second is the oldest
    // left.
    for (std::size_t i = 0; i <= SelectionStore::capacity; ++i) ids.push_back((*store.hold({"b.wav"}))->id);
    EXPECT_EQ(store.find(ids.front()), nullptr);
    EXPECT_NE(store.find(ids[1]), nullptr);
    EXPECT_NE(store.find(ids.back()), nullptr);
}

}  // namespace
}  // namespace quellin::site
