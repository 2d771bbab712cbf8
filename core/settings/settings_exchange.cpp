/*
 * Reads the device's 42-byte status block in up to kReadAttempts tries, and writes the 16-byte
 * settings record one cell per frame. A send is then checked by a caller-supplied read-back, whose
 * decoded settings are compared byte by byte with what was sent. The link's adapterLost flag is
 * the shared state: ReadSettings and SendSettings clear it first, and once it is set no further
 * attempt is made. LevelBarValuesFor and ValuesLine turn a decoded block into display values.
 */
#include "core/settings/settings_exchange.h"

#include "core/text/translate.h"

namespace zaz {

namespace {

// One attempt: the read-all request and its 42-byte reply, dumped before the
// check when asked to. A library error sets `link.adapterLost`.
bool ReadAttempt(LinkContext& link, FtHandle handle, ReplyBuffer& buffer, Log& log,
                 bool dataOutput) {
    // With handle 0 the attempt fails without an exchange and adapterLost stays unset, so all
    // three attempts fail this way and the no-reply line is logged.
    if (handle == 0) return false;
    const int received = Exchange(link, handle, CommandFrame(frame::kCmdReadAll), buffer.data(),
                                  status_block::kLength);
    if (received < static_cast<int>(status_block::kLength)) return false;
    if (dataOutput) {
        log.clear();
        // The dump covers bytes 0..40; the check byte at 41 is not included.
        DumpBytes(log, buffer.data(), status_block::kCheck);
    }
    return ReplyValid(buffer.data(), received, status_block::kLength);
}

}  // namespace

ReadResult ReadSettings(LinkContext& link, FtHandle handle, ReplyBuffer& buffer, Log& log,
                        bool dataOutput, const AttemptObserver& attempt) {
    ClearAdapterLost(link);
    ReadResult result;
    // Ends after the first valid reply, after three attempts, or as soon as adapterLost is set; a
    // valid second attempt gives the observer (0, false) and then (1, true).
    for (int i = 0; i < kReadAttempts && !result.ok && !link.adapterLost; ++i) {
        result.ok = ReadAttempt(link, handle, buffer, log, dataOutput);
        if (attempt) attempt(i, result.ok);
    }
    result.adapterLost = link.adapterLost;
    if (result.ok) {
        // On failure the block keeps its zeroed defaults.
        result.block = DecodeStatusBlock(buffer.data());
    } else {
        log.addLine(kSeparatorLine);
        log.addLine(result.adapterLost ? AdapterLostLine()
                                       : Tr("Keine oder falsche Antwort vom Gerät !!!"));
    }
    return result;
}

bool WriteSettingsCells(LinkContext& link, FtHandle handle, const SettingsRecord& record,
                        const std::function<void(int)>& progress) {
    // Cells go in index order; a failed frame leaves the later cells unwritten, and progress is
    // not called for them.
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        const Frame frame = CellWriteFrame(record[i], static_cast<std::uint8_t>(i));
        if (SendFrame(link, handle, frame) != link_result::kOk) return false;
        if (progress) progress(static_cast<int>(i));
    }
    return true;
}

// DynTime counts as two bytes: 300 (1, 44) against 310 (1, 54) differs only at index 2.
std::vector<std::size_t> DifferingBytes(const SettingsRecord& a, const SettingsRecord& b) {
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        if (a[i] != b[i]) differing.push_back(i);
    }
    return differing;
}

SendResult SendSettings(LinkContext& link, FtHandle handle, const SettingsRecord& record, Log& log,
                        const std::function<ReadResult()>& readBack,
                        const std::function<void(int)>& progress) {
    ClearAdapterLost(link);
    log.clear();
    log.addLine(Tr("Übertrage die Einstellungen..."));
    SendResult result;
    if (!WriteSettingsCells(link, handle, record, progress)) {
        log.addError(AdapterLostLine());
        result.adapterLost = true;
        return result;
    }
    log.addLine(Tr("Prüfe die Übertragung..."));
    const ReadResult read = readBack();
    result.adapterLost = read.adapterLost;
    result.readBackOk = read.ok;
    // A failed read-back gives no comparison and no success line.
    if (!read.ok) return result;
    result.differing = DifferingBytes(record, read.block.settings);
    // Each line is the same text and names no byte, so two differing bytes give two identical
    // lines.
    for (std::size_t i = 0; i < result.differing.size(); ++i) {
        log.addLine(Tr("Fehler beim Übertragen der Einstellungen !"));
    }
    if (result.differing.empty()) log.addLine(Tr("Die Einstellungen wurden übertragen!"));
    return result;
}

LevelBarValues LevelBarValuesFor(const StatusBlock& block, bool deltaTast) {
    const int tref = block.tref();
    LevelBarValues bar;
    // Integer division truncates: Tref 1000 gives maximum 1030 and, with Ton 950, minimum 910;
    // Tref 99 adds only 2.
    bar.maximum = tref + (tref * 3) / 100;
    bar.minimum = block.ton - (tref * 4) / 100;
    bar.position = block.tk;
    if (!deltaTast) {
        bar.selStart = block.ton;
        bar.selEnd = block.toff;
    }
    return bar;
}

std::string ValuesLine(const StatusBlock& block) {
    return "T:" + std::to_string(block.t) + "   Temp:" + std::to_string(block.temp) +
           "   TK:" + std::to_string(block.tk) + "   Tref:" + std::to_string(block.tref()) +
           "   Ton:" + std::to_string(block.ton) + "   Toff:" + std::to_string(block.toff);
}

std::string SendQuestion() {
    return Translate("ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n");
}

}  // namespace zaz
