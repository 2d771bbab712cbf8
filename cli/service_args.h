#pragma once
// Arguments of the service commands: cell addresses and values, counts,
// dates and the tester mark, each checked before the device is touched.
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "core/service/calibration.h"

namespace zaz::cli {

// An unsigned number, decimal or with a 0x prefix, from 0 to `maximum`.
std::optional<int> ParseNumber(const std::string& text, int maximum);

// A real calendar date "YYYY-MM-DD" whose year the device's year byte holds
// without reading as an erased cell (2000..2254).
std::optional<CalendarDate> ParseDate(const std::string& text);

// Up to three characters of well-formed UTF-8; each becomes one byte of the
// device's code page.
std::optional<TesterMark> ParseTesterMark(const std::string& utf8);

// Command options "--name VALUE" / "--name=VALUE" among `args`. Returns
// false on an unknown option, a missing value, a repeated option or a
// stray argument; `values` holds what was given, by the order of `names`.
bool ParseCommandOptions(const CommandArgs& args, std::initializer_list<std::string_view> names,
                         std::vector<std::optional<std::string>>& values);

}  // namespace zaz::cli
