// provision's plan: the options the parent parses, and the document that
// carries them to each child. Whatever a value looks like (an option's
// name, a "--"), the child's plan is the parent's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/provision_plan.h"

namespace zaz::cli {
namespace {

// Writes the plan as a child's document and parses it back; a parse failure fails the test with
// its message and returns the default-constructed plan.
ChildPlan RoundTrip(const ChildPlan& plan) {
    ChildPlan back;
    std::string error;
    EXPECT_TRUE(ParseChildPlanDocument(ChildPlanDocument(plan), back, error)) << error;
    return back;
}

// Compares field by field; the ASSERT on the settings' presence returns from this function before
// either optional is dereferenced when only one side holds settings.
void ExpectSamePlan(const ChildPlan& a, const ChildPlan& b) {
    EXPECT_EQ(a.plan.firmwareFile, b.plan.firmwareFile);
    EXPECT_EQ(a.plan.firmwareVersion, b.plan.firmwareVersion);
    EXPECT_EQ(a.plan.settingsFile, b.plan.settingsFile);
    EXPECT_EQ(a.plan.calibrate, b.plan.calibrate);
    EXPECT_EQ(a.plan.mark, b.plan.mark);
    EXPECT_EQ(a.plan.calibrationDate.year, b.plan.calibrationDate.year);
    EXPECT_EQ(a.plan.calibrationDate.month, b.plan.calibrationDate.month);
    EXPECT_EQ(a.plan.calibrationDate.day, b.plan.calibrationDate.day);
    EXPECT_EQ(a.target.portId, b.target.portId);
    EXPECT_EQ(a.target.serialNumber, b.target.serialNumber);
    EXPECT_EQ(a.target.location, b.target.location);
    EXPECT_EQ(a.target.imageSha256, b.target.imageSha256);
    EXPECT_EQ(a.traceFile, b.traceFile);
    EXPECT_EQ(a.journal.logFile, b.journal.logFile);
    EXPECT_EQ(a.journal.runId, b.journal.runId);
    EXPECT_EQ(a.journal.batchId, b.journal.batchId);
    EXPECT_EQ(a.journal.station, b.journal.station);
    EXPECT_EQ(a.journal.operatorName, b.journal.operatorName);
    EXPECT_EQ(a.journal.settingsSha256, b.journal.settingsSha256);
    EXPECT_EQ(a.benchFile, b.benchFile);
    EXPECT_EQ(a.stay, b.stay);
    ASSERT_EQ(a.settings.has_value(), b.settings.has_value());
    if (a.settings) {
        EXPECT_EQ(a.settings->data.record.bytes(), b.settings->data.record.bytes());
        EXPECT_EQ(a.settings->data.legend, b.settings->data.legend);
        EXPECT_EQ(a.settings->numbers.byIndex, b.settings->numbers.byIndex);
        EXPECT_EQ(a.settings->numbers.named, b.settings->numbers.named);
        EXPECT_EQ(a.settings->numbers.integer, b.settings->numbers.integer);
    }
}

// Each value given to each text option: parsed by the parent, carried to the
// child, read back there unchanged; or refused by the parent, before any
// child starts.
TEST(ProvisionPlan, EveryValueReachesTheChildAsTheParentParsedIt) {
    // Values that look like options or like the end-of-options marker, a non-ASCII value with a
    // space, and the empty string, each tried in each text option.
    const std::vector<std::string> values = {"-h",        "--",        "--stay", "--yes",
                                             "--lang=en", "--trace=x", "Ä b",    ""};
    for (const std::string& value : values) {
        // Every value goes after '=', so a value such as "--" or "" stays bound to its option; the
        // second case also gives --firmware its file as a separate argument.
        const std::vector<CommandArgs> cases = {
            {"--firmware=" + value, "--firmware-version=V4.3"},
            {"--firmware", "fw.hex", "--firmware-version=" + value},
            {"--settings=" + value},
            {"--calibrate", "--tester=" + value},
            {"--calibrate", "--station=" + value, "--operator=" + value},
        };
        for (const CommandArgs& args : cases) {
            SCOPED_TRACE(args.front() + " " + args.back());
            ChildPlan parent;
            std::string error;
            // A refusal passes only when it comes with an error message; the loop then moves to
            // the next case without building a child.
            if (!ParseProvisionPlan(args, parent.plan, error)) {
                EXPECT_FALSE(error.empty());
                continue;
            }
            // The rest of the child's plan is filled with the same value too, and the journal
            // copies the station and operator the parser produced, so the comparison covers the
            // values as parsed.
            parent.target = {1001, "SIM-" + value, 7, "ab"};
            parent.traceFile = value;
            parent.benchFile = value;
            parent.journal = {
                value, "run-" + value, "batch", parent.plan.station, parent.plan.operatorName,
                value};
            ExpectSamePlan(parent, RoundTrip(parent));
        }
    }
}

TEST(ProvisionPlan, TheCheckedSettingsTravelWhole) {
    ChildPlan parent;
    parent.plan.settingsFile = "s.ini";
    CheckedSettings settings;
    // Every position gets a distinct value: bytes 200 + i wrap past 255 (i = 56 gives 0), numbers
    // run from -5 up past the 32-bit range (i = 3 gives 2999999995), and the two flags follow
    // different patterns.
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        settings.data.record[i] = static_cast<std::uint8_t>(200 + i);
        settings.numbers.byIndex[i] = -5 + static_cast<std::int64_t>(i) * 1000000000LL;
        settings.numbers.named[i] = i % 2 == 0;
        settings.numbers.integer[i] = i % 3 != 0;
    }
    // Quotes, a line break and non-ASCII letters in the legend must survive the document's
    // quoting.
    settings.data.legend = "Linie 3 \"Ölpumpe\"\n";
    parent.settings = settings;
    ExpectSamePlan(parent, RoundTrip(parent));
}

// What the parent refuses before a child starts: values that would
// otherwise quietly mean "not given", or that no device can match.
TEST(ProvisionPlan, RefusesValuesThatWouldMisleadTheRun) {
    // Refused: an empty log or version, versions unlike the accepted "V25.5" form below, port
    // lists with an empty entry at the start, end or middle, and the --expect case.
    const std::vector<CommandArgs> refused = {
        {"--calibrate", "--log="},
        {"--firmware", "fw.hex", "--firmware-version="},
        {"--firmware", "fw.hex", "--firmware-version", "4.3"},
        {"--firmware", "fw.hex", "--firmware-version", "v4.3"},
        {"--firmware", "fw.hex", "--firmware-version", "V4.30"},
        {"--calibrate", "--ports", "1001,"},
        {"--calibrate", "--ports", ",1001"},
        {"--calibrate", "--ports", "1001,,1002"},
        {"--calibrate", "--expect", "55"},
    };
    for (const CommandArgs& args : refused) {
        ProvisionPlan plan;
        std::string error;
        EXPECT_FALSE(ParseProvisionPlan(args, plan, error)) << args.back();
    }
    ProvisionPlan plan;
    std::string error;
    EXPECT_TRUE(
        ParseProvisionPlan({"--firmware", "fw.hex", "--firmware-version", "V25.5"}, plan, error))
        << error;
}

TEST(ProvisionPlan, ABrokenDocumentIsNoPlan) {
    // Empty text, an object without fields, an array, a field of the wrong type and text that is
    // not JSON must each fail to parse.
    for (const std::string text : {"", "{}", "[1]", "{\"firmware_file\":3}", "nonsense"}) {
        ChildPlan plan;
        std::string error;
        EXPECT_FALSE(ParseChildPlanDocument(text, plan, error)) << text;
    }
}

}  // namespace
}  // namespace zaz::cli
