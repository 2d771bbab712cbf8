// --help in the chosen language, with the language's environment variable,
// laid out so that man page tools find each option's text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/provision_record.h"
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

// provision lists its options, its --jobs range and this user's default
// station log, in lines that fit 80 columns; a command without such a list
// keeps its usage line and summary.
TEST(CliHelp, ProvisionListsItsOptionsWithTheJobsRangeAndTheDefaultLog) {
    struct Case {
        std::vector<std::string> args;
        const char* heading;  // "" when the command lists no options
        const char* jobs;
    };
    const Case cases[] = {
        {{"--lang=de", "help", "provision"}, "\nOptionen:\n", "von 1 bis 50"},
        {{"--lang=de", "provision", "--help"}, "\nOptionen:\n", "von 1 bis 50"},
        {{"--lang=en", "help", "provision"}, "\nOptions:\n", "from 1 to 50"},
        {{"--lang=de", "help", "read"}, "", ""},
    };
    for (const Case& c : cases) {
        const CliRun help = RunCliArgs(c.args);
        EXPECT_EQ(help.status, 0);
        if (!*c.heading) {
            EXPECT_EQ(help.out.find("Optionen:"), std::string::npos) << help.out;
            continue;
        }
        EXPECT_NE(help.out.find(c.heading), std::string::npos) << help.out;
        for (const char* option :
             {"--firmware HEX", "--firmware-version VERSION", "--settings FILE", "--calibrate",
              "--tester ABC", "--date YYYY-MM-DD", "--ports all|ID,ID", "--expect N", "--jobs N",
              "--log FILE", "--trace FILE"}) {
            // Its text follows on the line, or on the next for a wide one.
            const std::string left = "\n  " + std::string(option);
            EXPECT_TRUE(help.out.find(left + " ") != std::string::npos ||
                        help.out.find(left + "\n ") != std::string::npos)
                << option << "\n"
                << help.out;
        }
        EXPECT_NE(help.out.find(c.jobs), std::string::npos) << help.out;
        EXPECT_NE(help.out.find(DefaultStationLog()), std::string::npos) << help.out;
        // The usage line is the one long line; the list fits 80 columns.
        std::istringstream lines(help.out.substr(help.out.find(c.heading)));
        for (std::string line; std::getline(lines, line);) {
            std::size_t columns = 0;
            for (const char ch : line) columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
            if (line.find(DefaultStationLog()) == std::string::npos) {
                EXPECT_LE(columns, 79u) << line;
            }
        }
    }
    RunCliArgs({"--lang", "de", "--version"});  // back to the default language
}

}  // namespace
}  // namespace zaz::cli
