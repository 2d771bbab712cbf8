#include "core/platform/utf8_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/text_file.h"

namespace zaz {
namespace {

// A name with umlauts, given as UTF-8, names the same file whether it is
// written through a path, read through the program's own reader, or listed.
TEST(Utf8Path, NamesWithUmlautsRoundTrip) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / PathFromUtf8("zaz_utf8_path_Grüße");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string name = "Einstellungen-ä.ini";
    const std::string file = PathToUtf8(folder) + "/" + name;

    std::ofstream(PathFromUtf8(file), std::ios::binary) << "[s]\nk=ö\n";
    std::string text;
    std::string error;
    ASSERT_TRUE(ReadTextFile(file, 1000, text, error)) << error;
    EXPECT_EQ(text, "[s]\nk=ö\n");

    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        listed.push_back(PathToUtf8(entry.path().filename()));
    }
    EXPECT_EQ(listed, std::vector<std::string>{name});
    EXPECT_EQ(PathToUtf8(PathFromUtf8(file)), file);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zaz
