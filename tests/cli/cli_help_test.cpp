// --help in the chosen language, with the language's environment variable,
// laid out so that man page tools find each option's text.
#include <gtest/gtest.h>

#include <string>

#include "core/platform/environment.h"
#include "tests/cli/cli_run.h"

namespace zaz::cli {
namespace {

TEST(CliHelp, SpeaksTheChosenLanguageAndNamesTheEnvironmentVariable) {
    struct Case {
        std::vector<std::string> args;
        const char* environment;  // ZAZODUR_LANG, or null
        const char* usage;
    };
    const Case cases[] = {
        {{"--help"}, nullptr, "Aufruf: "},
        {{"--lang", "en", "--help"}, nullptr, "Usage: "},
        {{"--help"}, "en", "Usage: "},
        {{"--lang=de", "--help"}, "en", "Aufruf: "},  // the option wins
    };
    for (const Case& c : cases) {
        if (c.environment)
            SetEnvironmentValue("ZAZODUR_LANG", c.environment);
        else
            RemoveEnvironmentValue("ZAZODUR_LANG");
        const CliRun help = RunCliArgs(c.args);
        RemoveEnvironmentValue("ZAZODUR_LANG");
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(c.usage, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("  ZAZODUR_LANG "), std::string::npos) << help.out;
    }
    RunCliArgs({"--lang", "de", "--version"});  // back to the default language
}

TEST(CliHelp, ALeftColumnTooWideForTwoBlanksGetsALineOfItsOwn) {
    const CliRun help = RunCliArgs({"--lang", "de", "--help"});
    // 19 characters leave one blank in the 20-wide column, 18 leave two.
    EXPECT_NE(help.out.find("  monitor [--count N]\n" + std::string(22, ' ')), std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("  read [--save FILE]  die"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace zaz::cli
