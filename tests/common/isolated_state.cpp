// The built-in simulated bench keeps its device's memory in the user's state
// folder. The tests get a state folder of their own, emptied before each
// test, so they never touch the real user's file and never see the devices
// of other tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

std::string& StateFolder() {
    static std::string folder;
    return folder;
}

class EmptyStateFolder : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(StateFolder(), ignored)) {
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
};

[[maybe_unused]] const bool kIsolated = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zaz_state_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    StateFolder() = pattern;
    ::setenv("XDG_STATE_HOME", pattern.c_str(), 1);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EmptyStateFolder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(StateFolder(), ignored);
    });
    return true;
}();

}  // namespace
