#include <gtest/gtest.h>
#include <unistd.h>

#include "core/text/translate.h"

namespace zaz {
namespace {

TEST(LanguageChoice, CatalogsMatchWithoutCaseAndAMissingOneIsNoted) {
    const std::string programDir = ProgramDirectory("");
    const struct {
        const char* language;
        const char* catalog;
        bool note;
    } cases[] = {
        {"en", "en", false}, {"EN", "en", false}, {"De", "de", false},
        {"xx", "", true},    {"../en", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CatalogLanguage(programDir, c.language), c.catalog) << c.language;
        const std::string note = LanguageNote(programDir, c.language);
        EXPECT_EQ(!note.empty(), c.note) << c.language << ": " << note;
        if (c.note) EXPECT_NE(note.find(c.language), std::string::npos) << note;
    }
    ASSERT_TRUE(UseLanguage(programDir, "EN"));
    EXPECT_EQ(CurrentLanguage(), "en");
    EXPECT_EQ(Translate("Standardwerte"), "Default values");
    UseLanguage(programDir, "de");
}

}  // namespace
}  // namespace zaz
