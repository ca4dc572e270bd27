#include "notes/phone_number.hpp"

#include <gtest/gtest.h>

namespace quellin::notes {
namespace {

struct Case {
    const char* written;
    const char* normalised;
};

TEST(PhoneNumber, EveryCommonWritingOfOneNumberMatches) {
    const Case cases[] = {
        {"09123456789", "09123456789"},
        {"0912 345 6789", "09123456789"},
        {"0912-345-6789", "09123456789"},
        {"(0912) 345-6789", "09123456789"},
        {"+989123456789", "09123456789"},
        {"+98 912 345 6789", "09123456789"},
        {"+98 (0) 912 345 6789", "09123456789"},
        {"00989123456789", "09123456789"},
        {"989123456789", "09123456789"},
        {"9123456789", "09123456789"},  // a spreadsheet dropped the 0
        {"۰۹۱۲۳۴۵۶۷۸۹", "09123456789"},
        {"٠٩١٢٣٤٥٦٧٨٩", "09123456789"},
        {"۰۹۱۲ ۳۴۵ ۶۷۸۹", "09123456789"},
        {"\u200E+98\u00A0912\u2013345\u20116789\u200F", "09123456789"},  // marks, no-break space, dashes
        {"'09123456789", "09123456789"},
        {"021-8888 7777", "02188887777"},
        {"2188887777", "02188887777"},
        {"+44 20 7946 0000", "00442079460000"},
        {"0044 20 7946 0000", "00442079460000"},
        {"101", "101"},  // an extension stays as it is
        {"۲۰۵", "205"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalisePhoneNumber(c.written), c.normalised) << c.written;
}

TEST(PhoneNumber, TextThatIsNoNumberGivesNothing) {
    for (const char* text : {"", "   ", "-", "+", "Unknown", "0912 345 6789 x", "ناشناس", "+98", "0912+345", "\xFF"})
        EXPECT_EQ(normalisePhoneNumber(text), "") << text;
}

}  // namespace
}  // namespace quellin::notes
