/*
 * Checks where LocaleDirectory finds catalogs, given the program's folder. A "locale" folder
 * beside the program is chosen first, then "share/zazodur/locale" one level up. When neither
 * exists, the result is still the folder beside the program. Each case rebuilds a scratch tree
 * below root_ and compares the returned path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/text/translate.h"

namespace zaz {
namespace {

namespace fs = std::filesystem;

// A scratch tree per case; removed afterwards.
class LocaleDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random seed and the test name keep the tree apart per run and per test.
        root_ =
            fs::temp_directory_path() /
            ("zazodur-locale-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

TEST_F(LocaleDirectoryTest, BuildTreeThenInstalledTreeThenBesideTheProgram) {
    struct Case {
        const char* name;
        std::vector<fs::path> folders;  // made below root_
        fs::path expected;              // below root_
    };
    const std::vector<Case> cases = {
        {"build tree: locale beside the program", {"bin/locale"}, "bin/locale"},
        {"installed: <prefix>/share/zazodur/locale",
         {"share/zazodur/locale"},
         "share/zazodur/locale"},
        {"both: the build tree wins", {"bin/locale", "share/zazodur/locale"}, "bin/locale"},
        {"the shared share/locale is not ours", {"share/locale"}, "bin/locale"},
        {"none: beside the program", {}, "bin/locale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tree is rebuilt for each case so folders made for one case cannot decide the next.
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        for (const fs::path& folder : c.folders) fs::create_directories(root_ / folder);
        EXPECT_EQ(fs::path(LocaleDirectory((root_ / "bin").string())), root_ / c.expected);
    }
}

}  // namespace
}  // namespace zaz
