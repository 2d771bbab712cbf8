#pragma once
// "Did you mean": the closest of the known names to a mistyped one.
#include <string>
#include <string_view>
#include <vector>

namespace zaz::cli {

// Levenshtein distance: insertions, deletions and substitutions.
int EditDistance(std::string_view a, std::string_view b);

// The candidate closest to `typed` within a small distance (1 for short
// names, 2 from six characters on), or "" when none is that close. Only the
// part before a '=' of `typed` is compared, so "--simulat=x" finds
// "--simulate".
std::string ClosestName(std::string_view typed, const std::vector<std::string>& candidates);

// The options a command takes of its own, read from its usage text
// ("[--tester ABC] [--date YYYY-MM-DD]" -> --tester, --date).
std::vector<std::string> CommandOptionNames(const char* argsUsage);

// Every global option name, as --help lists them.
std::vector<std::string> GlobalOptionNames();

}  // namespace zaz::cli
