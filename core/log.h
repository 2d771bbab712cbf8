#pragma once
// The log console as the core sees it: lines are appended at the end, and an
// operation may clear it at the start of a new report. The core never prints.
#include <string>

namespace zaz {

class Log {
public:
    virtual ~Log() = default;
    virtual void addLine(const std::string& line) = 0;
    // A line that says why something failed. The window shows it like any
    // other line; the command line also puts it on standard error.
    virtual void addError(const std::string& line) { addLine(line); }
    virtual void clear() = 0;
};

}  // namespace zaz
