#pragma once
// Reading the status block from the device and sending the settings record
// into its cells, with the read-back that verifies them. The procedures
// report through the log; the window or the command line applies results.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/link/frames.h"
#include "core/link/link.h"
#include "core/log.h"
#include "core/settings/program_values.h"
#include "core/settings/settings_record.h"
#include "core/settings/status_block.h"

namespace zaz {

inline constexpr int kReadAttempts = 3;
inline constexpr const char* kSeparatorLine =
    "-----------------------------------------------------------------------";

struct ReadResult {
    bool ok = false;
    bool adapterLost = false;  // the adapter library failed: no further attempt
    StatusBlock block;
};

// Observes each attempt of a read, so that a window can re-enable its button
// after every attempt as the device answers (or not).
using AttemptObserver = std::function<void(int attempt, bool valid)>;

// The read-all with up to three attempts: a closed link (handle 0), a short
// reply or a wrong check byte fails an attempt. With `dataOutput` every
// complete reply is dumped (after clearing the log) before its check. After
// three failures the separator line and "Keine oder falsche Antwort vom
// Gerät !!!" go to the log. A library error ends the attempts at once and
// the separator is followed by AdapterLostLine() instead: the device is not
// to blame. The raw reply stays in `buffer`.
ReadResult ReadSettings(LinkContext& link, FtHandle handle, ReplyBuffer& buffer, Log& log,
                        bool dataOutput, const AttemptObserver& attempt = {});

// Writes record byte i into cell i for i = 0..15, one frame each, without a
// pause; `progress(i)` after each frame. Replies are not examined here (the
// read-back is the check), but the first library error ends the writes:
// false, with `link.adapterLost` set.
bool WriteSettingsCells(LinkContext& link, FtHandle handle, const SettingsRecord& record,
                        const std::function<void(int)>& progress = {});

// The question a front end asks before SendSettings, translated.
std::string SendQuestion();

// Indices 0..15 at which the two records differ.
std::vector<std::size_t> DifferingBytes(const SettingsRecord& a, const SettingsRecord& b);

struct SendResult {
    bool adapterLost = false;  // the writes or the read-back stopped at a library error
    bool readBackOk = false;
    std::vector<std::size_t> differing;  // bytes the device does not hold as sent
    bool ok() const { return readBackOk && differing.empty(); }
};

// Sending with read-back: clears the log, "Übertrage die Einstellungen...",
// the 16 cell writes, "Prüfe die Übertragung...", then `readBack`, which
// must read the status block and return the decoded read (the window runs
// its settings read, the command line ReadSettings). One error line per
// differing byte; the success line only when the read-back is valid and
// equal. An adapter that fails during the writes stops them there with
// AdapterLostLine(); no read-back follows.
SendResult SendSettings(LinkContext& link, FtHandle handle, const SettingsRecord& record, Log& log,
                        const std::function<ReadResult()>& readBack,
                        const std::function<void(int)>& progress = {});

// The level bar for a status block: its range, position and selection.
struct LevelBarValues {
    int minimum = 0;
    int maximum = 0;
    int position = 0;
    int selStart = 0;
    int selEnd = 0;
};
// maximum Tref + 3 %, minimum Ton - 4 % of Tref, position TK; the selection
// runs from Ton to Toff unless dynamic key evaluation is on (then 0..0).
LevelBarValues LevelBarValuesFor(const StatusBlock& block, bool deltaTast);

// The administrator's values line: "T:..   Temp:..   TK:..   Tref:..   Ton:..   Toff:..".
std::string ValuesLine(const StatusBlock& block);

}  // namespace zaz
