/*
 * Splits a child's output into lines for the platform classes below: readLine first serves a
 * complete line from pending_, otherwise appends the next readSome chunk of up to 4096 bytes, and
 * at the end hands over any unterminated remainder.
 */
#include "cli/provision_process.h"

#include <array>

namespace zaz::cli {

bool ChildProcess::readLine(std::string& line) {
    line.clear();
    for (;;) {
        if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
            line = pending_.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pending_.erase(0, end + 1);
            return true;
        }
        std::array<char, 4096> chunk{};
        const std::size_t n = readSome(chunk.data(), chunk.size());
        if (n == 0) {
            line = std::move(pending_);
            pending_.clear();
            return !line.empty();
        }
        pending_.append(chunk.data(), n);
    }
}

}  // namespace zaz::cli
