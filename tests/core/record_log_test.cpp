// The record log: records of writers at the same time arrive whole, one a
// line, and a line cut short by a killed writer leaves the next record
// readable on a line of its own.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/files/record_log.h"
#include "tests/common/test_files.h"

namespace zaz {
namespace {

using zaz::test::ReadWholeFile;
using zaz::test::TempPath;
using zaz::test::WriteWholeFile;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(RecordLog, WritersAtOnceLoseNothing) {
    const std::string path = TempPath("parallel.jsonl");
    constexpr int kWriters = 4;
    constexpr int kRecords = 50;
    // Long records: a write the system split would show as a mixed line.
    const std::string filler(3000, 'x');
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int r = 0; r < kRecords; ++r) {
                std::string error;
                EXPECT_TRUE(AppendRecord(
                    path, "{\"w\":" + std::to_string(w) + ",\"f\":\"" + filler + "\"}", error))
                    << error;
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    const std::vector<std::string> lines = Lines(ReadWholeFile(path));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kWriters * kRecords));
    for (const std::string& line : lines) {
        EXPECT_EQ(line.size(), filler.size() + 14);
        EXPECT_EQ(line.back(), '}');
    }
}

TEST(RecordLog, CutShortLineStaysAndTheNextStartsAfresh) {
    const std::string path = TempPath("cut.jsonl");
    WriteWholeFile(path, "{\"a\":1}\n{\"b\":");  // a writer killed mid-record
    std::string error;
    ASSERT_TRUE(CheckRecordLog(path, error)) << error;
    ASSERT_TRUE(AppendRecord(path, "{\"c\":3}", error)) << error;
    EXPECT_EQ(ReadWholeFile(path), "{\"a\":1}\n{\"b\":\n{\"c\":3}\n");
}

// Only a regular file keeps records: a folder, a FIFO or a device is refused
// with the file's name and why, and nothing is written to it.
TEST(RecordLog, OnlyARegularFileIsTakenAndTheRefusalSaysWhy) {
    const std::string folder = zaz::test::OwnTemporaryFolder().string();
#ifndef _WIN32
    const std::string fifo = TempPath("fifo.jsonl");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder, ""},  // the system's own words
#ifdef _WIN32
        {"NUL", "ist keine gewöhnliche Datei"},
#else
        {fifo, "ist keine gewöhnliche Datei"},
        {"/dev/null", "ist keine gewöhnliche Datei"},
        {"/dev/full", "ist keine gewöhnliche Datei"},
#endif
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(CheckRecordLog(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.path + " lässt sich nicht schreiben: " + c.reason),
                  std::string::npos)
            << error;
        error.clear();
        EXPECT_FALSE(AppendRecord(c.path, "{}", error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace zaz
