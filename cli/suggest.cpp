/*
 * Suggests a known option for a mistyped one by Levenshtein distance, with a tolerance that grows
 * with name length. Option names come from the global list and from a command's usage text.
 */
#include "cli/suggest.h"

#include <algorithm>
#include <numeric>
#include <sstream>

namespace zaz::cli {

// Keeps one row of the table: `diagonal` holds the previous row's value at j-1 before it is
// overwritten. For example, "kitten" and "sitting" give 3.
int EditDistance(std::string_view a, std::string_view b) {
    std::vector<int> row(b.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            // Deletion, insertion, or match/substitution (cost 0 when the characters are equal).
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string ClosestName(std::string_view typed, const std::vector<std::string>& candidates) {
    if (const std::size_t equals = typed.find('='); equals != std::string_view::npos) {
        typed = typed.substr(0, equals);
    }
    std::string best;
    int bestDistance = 0;
    for (const std::string& candidate : candidates) {
        const int distance = EditDistance(typed, candidate);
        // "--simulat" against "--simulate": the shorter has 9 characters, so 2 edits are allowed
        // and its distance of 1 qualifies.
        const int allowed = std::min(typed.size(), candidate.size()) >= 6 ? 2 : 1;
        // Distance 0 is skipped because an exact match needs no suggestion.
        if (distance == 0 || distance > allowed) continue;
        // Strictly smaller only, so among equally close names the first in `candidates` wins.
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::vector<std::string> CommandOptionNames(const char* argsUsage) {
    std::vector<std::string> names;
    std::istringstream words(argsUsage ? argsUsage : "");
    std::string word;
    while (words >> word) {
        // Brackets are stripped so "[--tester" yields "--tester"; "ABC]" becomes "ABC" and is
        // dropped for lacking "--".
        word.erase(
            std::remove_if(word.begin(), word.end(), [](char c) { return c == '[' || c == ']'; }),
            word.end());
        if (word.starts_with("--")) names.push_back(word);
    }
    return names;
}

std::vector<std::string> GlobalOptionNames() {
    return {"--simulate", "--realtime", "--port", "--trace", "--lang",
            "--yes",      "--stay",     "--json", "--help",  "--version"};
}

}  // namespace zaz::cli
