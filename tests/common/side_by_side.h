#pragma once
// Two traces side by side, line for line, for the report of a difference
// between two runs that should put the same calls on the wire.
#include <algorithm>
#include <string>
#include <vector>

namespace zaz::test {

inline std::string SideBySide(const std::vector<std::string>& left,
                              const std::vector<std::string>& right) {
    constexpr std::size_t kColumn = 40;
    std::string text;
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const std::string line = i < left.size() ? left[i] : "";
        text += line + std::string(line.size() < kColumn ? kColumn - line.size() : 1, ' ') + "| " +
                (i < right.size() ? right[i] : "") + '\n';
    }
    return text;
}

}  // namespace zaz::test
