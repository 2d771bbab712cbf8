// The built-in simulated bench keeps its device's memory in the user's state
// folder. The tests get a state folder of their own, inside the process's own
// temporary folder and emptied before each test, so they never touch the
// real user's file and never see the devices of other tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/platform/utf8_path.h"
#include "core/platform/environment.h"
#include "tests/common/test_files.h"

namespace {

std::string& StateFolder() {
    static std::string folder;
    return folder;
}

class EmptyStateFolder : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        std::error_code ignored;
        for (const auto& entry :
             std::filesystem::directory_iterator(zaz::PathFromUtf8(StateFolder()), ignored)) {
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
};

// Where the bench looks for the user's state folder.
#ifdef _WIN32
constexpr const char* kStateVariable = "LOCALAPPDATA";
#else
constexpr const char* kStateVariable = "XDG_STATE_HOME";
#endif

[[maybe_unused]] const bool kIsolated = [] {
    const std::filesystem::path folder = zaz::test::OwnTemporaryFolder() / "state";
    std::filesystem::create_directory(folder);
    StateFolder() = zaz::PathToUtf8(folder);
    zaz::SetEnvironmentValue(kStateVariable, StateFolder());
    ::testing::UnitTest::GetInstance()->listeners().Append(new EmptyStateFolder);
    return true;
}();

}  // namespace
