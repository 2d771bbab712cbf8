#include "core/settings/settings_fields.h"

#include <gtest/gtest.h>

namespace zaz {
namespace {

// DynTime spans two bytes but is one key: a change in either byte names it
// once, with the 16-bit values; other keys follow in byte order.
TEST(SettingsFields, DifferingFieldsNameEachKeyOnceInByteOrder) {
    SettingsRecord first;
    SettingsRecord second;
    EXPECT_TRUE(DifferingFields(first, second).empty());
    second.setDynTime(0x0102);
    second[SettingsRecord::kSize - 1] = 7;
    const std::vector<FieldDifference> differences = DifferingFields(first, second);
    ASSERT_EQ(differences.size(), 2u);
    EXPECT_EQ(differences[0].key, "DynTime");
    EXPECT_EQ(differences[0].first, 0);
    EXPECT_EQ(differences[0].second, 0x0102);
    EXPECT_EQ(differences[1].key, "Reaction");
    EXPECT_EQ(differences[1].second, 7);
}

}  // namespace
}  // namespace zaz
