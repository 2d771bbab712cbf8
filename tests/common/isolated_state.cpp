// The built-in simulated bench keeps its device's memory in the user's state
// folder. The tests get a state folder of their own, emptied before each
// test, so they never touch the real user's file and never see the devices
// of other tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "core/util/environment.h"
#include "core/util/utf8_path.h"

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

// A new folder of this process's own in the temporary folder.
std::filesystem::path NewTemporaryFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("zaz_state_" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(folder, error)) return folder;
    }
    std::abort();
}

// Where the bench looks for the user's state folder.
#ifdef _WIN32
constexpr const char* kStateVariable = "LOCALAPPDATA";
#else
constexpr const char* kStateVariable = "XDG_STATE_HOME";
#endif

[[maybe_unused]] const bool kIsolated = [] {
    StateFolder() = zaz::PathToUtf8(NewTemporaryFolder());
    zaz::SetEnvironmentValue(kStateVariable, StateFolder());
    ::testing::UnitTest::GetInstance()->listeners().Append(new EmptyStateFolder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(zaz::PathFromUtf8(StateFolder()), ignored);
    });
    return true;
}();

}  // namespace
