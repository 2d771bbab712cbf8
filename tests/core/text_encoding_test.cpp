#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/text/text_encoding.h"

namespace zaz {
namespace {

// The five bytes code page 1252 leaves unassigned: a settings file keeps them
// byte for byte, a tester mark shows them as "?", and typed text never turns
// into them.
TEST(Cp1252, TheFiveGapsUnderEachPolicy) {
    for (const std::uint8_t gap : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        SCOPED_TRACE(gap);
        const std::string byte(1, static_cast<char>(gap));
        const std::string control = {static_cast<char>(0xC2), static_cast<char>(gap)};
        EXPECT_EQ(Cp1252ToUtf8(byte, Cp1252Gaps::kAsControls), control);
        EXPECT_EQ(Utf8ToCp1252(control), byte);
        EXPECT_EQ(Cp1252ToUtf8(byte, Cp1252Gaps::kAsQuestionMarks), "?");
        EXPECT_EQ(Cp1252CharToUtf8(gap), "?");
        EXPECT_EQ(FirstCharToCp1252(control), '?');
    }
}

TEST(Cp1252, AssignedBytesAreTheSameUnderBothPolicies) {
    const std::string bytes = "A\x80\x8A\x9F\xA0\xE4\xFF";
    const std::string utf8 = "A€Š\xC5\xB8\xC2\xA0äÿ";
    EXPECT_EQ(Cp1252ToUtf8(bytes, Cp1252Gaps::kAsControls), utf8);
    EXPECT_EQ(Cp1252ToUtf8(bytes, Cp1252Gaps::kAsQuestionMarks), utf8);
    EXPECT_EQ(Utf8ToCp1252(utf8), bytes);
    EXPECT_EQ(FirstCharToCp1252("€x"), 0x80);
    EXPECT_EQ(FirstCharToCp1252("\xE2\x82"), '?');  // a cut-off start
    EXPECT_EQ(FirstCharToCp1252(""), 0);
    EXPECT_EQ(Cp1252CharToUtf8(0), "");
}

}  // namespace
}  // namespace zaz
