/*
 * Runs normalisePhoneNumber over the pairs in a JSON table and over one string that is not UTF-8.
 * The table is walked by hand with JsonReader: take() steps over an expected character or says
 * that it is not there, which also drives the loops.
 */
#include "notes/phone_number.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "notes/json_reader.hpp"

namespace quellin::notes {
namespace {

// phone_numbers.json: {"about": ..., "cases": [[written, normalised], ...]},
// the table the page's copy of the rule is tested with too.
TEST(PhoneNumber, EveryWritingInTheSharedTableGivesItsForm) {
    // The macro has to expand to a string literal, since it is joined to the literal after it.
    std::ifstream file(QUELLIN_TESTS_DIR "/notes/phone_numbers.json", std::ios::binary);
    ASSERT_TRUE(file) << "phone_numbers.json";
    std::stringstream text;
    text << file.rdbuf();
    const std::string json = text.str();
    JsonReader reader(json, "the table");
    ASSERT_TRUE(reader.take('{'));
    std::size_t cases = 0;
    do {
        auto key = reader.string();
        ASSERT_TRUE(key && reader.take(':'));
        if (*key != "cases") {
            ASSERT_TRUE(reader.skipValue());
            // In a do-while loop continue jumps to the condition, so the comma after a skipped
            // member is still taken.
            continue;
        }
        ASSERT_TRUE(reader.take('['));
        do {
            ASSERT_TRUE(reader.take('['));
            auto written = reader.string();
            ASSERT_TRUE(written && reader.take(','));
            auto normalised = reader.string();
            ASSERT_TRUE(normalised && reader.take(']'));
            EXPECT_EQ(normalisePhoneNumber(*written), *normalised) << *written;
            ++cases;
        } while (reader.take(','));
        ASSERT_TRUE(reader.take(']'));
    } while (reader.take(','));
    // Without this the test would pass with nothing compared if no member were called "cases".
    EXPECT_GT(cases, 20U);
}

// The byte FF cannot occur in UTF-8. It spoils the whole number, although the digits before it are
// readable.
TEST(PhoneNumber, BytesThatAreNotUtf8AreNoNumber) { EXPECT_EQ(normalisePhoneNumber("0912\xFF"), ""); }

}  // namespace
}  // namespace quellin::notes
