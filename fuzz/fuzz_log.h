#pragma once
// A log that keeps its lines, so harnesses can look at what an operation
// reported, and that bounds them so a runaway loop shows up as a finding.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/log.h"

namespace zaz::fuzz {

class FuzzLog final : public Log {
public:
    void addLine(const std::string& line) override {
        // No operation reports more than a few thousand lines (a full flash
        // logs one line a block); far beyond that something loops.
        if (++total_ > kMaxLines) std::abort();
        lines.push_back(line);
        if (lines.size() > 256) lines.erase(lines.begin(), lines.begin() + 128);
    }
    void clear() override { lines.clear(); }

    std::vector<std::string> lines;

private:
    static constexpr std::size_t kMaxLines = 100000;
    std::size_t total_ = 0;
};

}  // namespace zaz::fuzz
