// Every device operation of the window against the simulated bench with each
// fault that applies to it, in virtual time. One row a case; every row checks
// the messages, the control states, that nothing was lost (the settings in the
// window, the device's settings cells, no half-programmed image reported as
// done) and that the window is usable afterwards.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <array>
#include <functional>

#include "app/form2.h"
#include "app/run_end.h"
#include "app/window_signals.h"
#include "backends/backend_select.h"
#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "core/service/eeprom_cells.h"
#include "core/settings/settings_file.h"
#include "tests/common/test_files.h"
#include "tests/gui/window_fixture.h"

namespace zaz {

namespace {

enum class Op {
    Connect,
    Reconnect,  // a second connect, after one that succeeded
    Read,
    Send,
    Calibrate,
    Monitor,
    OutputTest,
    Version,
    Info,
    EepromRead,
    EepromWrite,
    Flash,
    Load,          // Laden of a settings file
    LoadThenSend,  // Laden, then Übertragen
    // Clicked through Qt's event delivery:
    UpdateWithoutConnect,  // Update on a device nobody connected
    EepromTypedAddress,    // "255" typed into Adress, then Write
    EepromTypedData,       // "300" typed into Data, then Write
    MonitorStart,          // the click that starts monitoring
    LoadEditConnect,       // Laden, a LED box clicked, Verbinden
    EditConnect,           // a LED box clicked, Verbinden
    EditReadConnect,       // a LED box clicked, Lesen, Verbinden
};

enum class Fault {
    NoAnswer,          // the device ignores every frame
    WrongCheck,        // every reply carries a wrong check byte
    WrongCheckOnce,    // the next reply only
    StuckCell,         // settings cell 12 ignores writes
    AdapterGone,       // the adapter is unplugged after `vanishAfter` calls
    FastMeasureFails,  // the calibration measurement at reaction 0 is not answered
    BlockFaulty,       // block 1 is answered 0xFF once
    BlockUnknown,      // block 1 is answered 0x01
    SilentMidFlash,    // the bootloader answers two blocks, then nothing
    NoHandshake,       // only the echo follows the handshake
    BadHexFile,        // the third record of the file has a wrong check byte
    NoSettingsFile,    // the settings file chosen has no section [settings]
    OutOfRangeFile,    // the settings file holds values the editor changes
    BeyondImageFile,   // the firmware file has records beyond the image
    None,              // the bench as it is
};

// What the device must still hold afterwards.
enum class DeviceCells {
    Kept,     // cells 0..15 as before the operation
    Changed,  // the operation may write them (sending, calibrating)
};

struct Case {
    const char* name;
    Op op;
    Fault fault;
    int vanishAfter;     // AdapterGone: library calls on the adapter before it goes
    QStringList lines;   // in this order in the log (each a part of one line)
    QStringList absent;  // parts that no line may contain
    DeviceCells cells;
    int beeps;                                        // -1: not checked
    std::function<void(TForm1&, SimDevice&)> states;  // row's own control states
};

const QString kSeparator(71, QLatin1Char('-'));
const char kNoAnswer[] = "Keine oder falsche Antwort vom Gerät !!!";
const char kAdapterLost[] =
    "Der Adapter antwortet nicht mehr: Vorgang abgebrochen, Adapter prüfen und neu verbinden !";
const char kStillUpdating[] = "Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!";
const char kSupplyLost[] = "Mit dem Adapter hat das Gerät seine Versorgung verloren";
const char kIncomplete[] = "Die Firmware im Gerät ist unvollständig";
const char kMaybeIncomplete[] = "Die Firmware im Gerät ist möglicherweise unvollständig";
const char kNothingTransferred[] =
    "Es wurde nichts übertragen: die Firmware im Gerät ist unverändert.";
const char kConnectRestarts[] =
    "Ob das Gerät im Updatemodus wartet, ist nicht bekannt: Verbinden startet es neu.";
const char kEditorReplaced[] =
    "Die Werte des Geräts ersetzen die geladenen oder geänderten Werte im Editor.";

QString LastLine(TForm1& w) { return w.Memo1->toPlainText().split('\n').last(); }

// True when each part of `expected` occurs in a line, in this order.
bool InOrder(const QStringList& lines, const QStringList& expected, QString& missing) {
    int at = 0;
    for (const QString& part : expected) {
        while (at < lines.size() && !lines[at].contains(part)) ++at;
        if (at == lines.size()) {
            missing = part;
            return false;
        }
        ++at;
    }
    return true;
}

std::vector<QPushButton*> DeviceButtons(TForm1& w) {
    return {w.bbRead, w.bbSend, w.bbKal, w.bbTest, w.sbAbfrage, w.bbReadVersion, w.bInfo};
}

void ExpectDeviceButtons(TForm1& w, bool enabled) {
    for (QPushButton* b : DeviceButtons(w))
        EXPECT_EQ(b->isEnabled(), enabled) << b->objectName().toStdString();
}

void ExpectReadFailed(TForm1& w, SimDevice&) {
    EXPECT_EQ(w.lblVersion->text(), "V?.?");
    EXPECT_EQ(w.lblID->text(), "ID:?");
    EXPECT_FALSE(w.values().ReplyOk);
    EXPECT_TRUE(w.bbRead->isEnabled());
}

void ExpectFlashEnded(TForm1& w) {
    EXPECT_FALSE(w.bbUpdate->isHidden());
    EXPECT_TRUE(w.lblUpdate->isHidden());
    // The update does not give the device buttons back: a new connect does.
    ExpectDeviceButtons(w, false);
}

// Blocks went out, but the bootloader never saw the end of a complete run.
void ExpectFlashUnfinished(TForm1& w, SimDevice& d) {
    ExpectFlashEnded(w);
    EXPECT_FALSE(d.bootloader().finished());
}

// No part of the image reached the device.
void ExpectNoBlockSent(TForm1& w, SimDevice& d) {
    ExpectFlashEnded(w);
    EXPECT_EQ(d.bootloader().blockFramesReceived(), 0);
    EXPECT_TRUE(w.pbAktiv->isHidden());
}

void ExpectSendEnded(TForm1& w, SimDevice&) {
    EXPECT_TRUE(w.bbSend->isEnabled());
    EXPECT_TRUE(w.pbAktiv->isHidden());
}

void ExpectCalibrationEnded(TForm1& w, SimDevice&) { EXPECT_TRUE(w.bbKal->isEnabled()); }

// Monitoring ended as a release of the toggle ends it: its controls are back.
void ExpectMonitoringStopped(TForm1& w, SimDevice&) {
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_FALSE(w.sbAbfrage->isChecked());
    EXPECT_EQ(w.values().TestState, 0);
    for (QWidget* c : w.monitoringControls()) {
        if (c == w.bbSend) continue;  // enabled only after a good read
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    }
    EXPECT_TRUE(w.sbAbfrage->isEnabled());
    EXPECT_TRUE(w.bbTest->isEnabled());
}

void ExpectVersionUnknown(TForm1& w, SimDevice&) {
    EXPECT_EQ(w.lblVersion->text(), "V?.?");
    EXPECT_EQ(w.lblWVer->text(), "V?.?");
    EXPECT_EQ(w.lblID->text(), "ID:?");
    EXPECT_TRUE(w.bbReadVersion->isEnabled());
}

void ExpectEepromButtons(TForm1& w, SimDevice&) {
    EXPECT_TRUE(w.Form2->bRead->isEnabled());
    EXPECT_TRUE(w.Form2->bWrite->isEnabled());
}

// The dead link is closed, so the next operation opens the adapter afresh.
void ExpectLinkClosed(TForm1& w) { EXPECT_EQ(w.values().LinkHandle, 0u); }

// A refused field: the typed text stays on show, nothing was asked.
void ExpectTypedTextKept(QLineEdit* edit, const char* typed) {
    EXPECT_EQ(edit->text(), QString::fromLatin1(typed));
}

// One row a case: operation, fault, when the adapter goes, the lines in
// order, parts that no line may hold, the device's settings cells, beeps, and
// the row's own control states.
// clang-format off
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // Connect: the identify exchange decides; a failure leaves the buttons as they were.
        {"connect, no answer", Op::Connect, Fault::NoAnswer, -1,
         {"NICHT verbunden(1) !"}, {"Mit Gerät verbunden"}, DeviceCells::Kept, -1,
         [](TForm1& w, SimDevice&) { ExpectDeviceButtons(w, false); }},
        {"connect, wrong check byte", Op::Connect, Fault::WrongCheck, -1,
         {"NICHT verbunden(2) !"}, {"Mit Gerät verbunden"}, DeviceCells::Kept, -1,
         [](TForm1& w, SimDevice&) { ExpectDeviceButtons(w, false); }},
        {"connect again, no answer", Op::Reconnect, Fault::NoAnswer, -1,
         {"NICHT verbunden(1) !"}, {"Mit Gerät verbunden"}, DeviceCells::Kept, -1,
         [](TForm1& w, SimDevice&) { ExpectDeviceButtons(w, true); }},
        {"connect again, wrong check byte", Op::Reconnect, Fault::WrongCheck, -1,
         {"NICHT verbunden(2) !"}, {"Mit Gerät verbunden"}, DeviceCells::Kept, -1,
         [](TForm1& w, SimDevice&) { ExpectDeviceButtons(w, true); }},
        {"connect, adapter gone during the pin sequence", Op::Connect, Fault::AdapterGone, 3,
         {"Der Adapter antwortet nicht mehr: Gerät nicht neu gestartet !"}, {"Mit Gerät verbunden"},
         DeviceCells::Kept, -1,
         [](TForm1& w, SimDevice&) {
             ExpectDeviceButtons(w, false);
             EXPECT_EQ(w.comColour(), ComColour::Red);
             EXPECT_EQ(w.values().LinkHandle, 0u);
         }},

        // Settings read: three attempts, then the failure path.
        {"read, no answer", Op::Read, Fault::NoAnswer, -1,
         {kSeparator, kNoAnswer}, {"Gerät wurde ausgelesen!"}, DeviceCells::Kept, 1, ExpectReadFailed},
        {"read, wrong check byte every time", Op::Read, Fault::WrongCheck, -1,
         {kSeparator, kNoAnswer}, {"Gerät wurde ausgelesen!"}, DeviceCells::Kept, 1, ExpectReadFailed},
        {"read, wrong check byte once", Op::Read, Fault::WrongCheckOnce, -1,
         {"Gerät wurde ausgelesen!"}, {kNoAnswer}, DeviceCells::Kept, 0,
         [](TForm1& w, SimDevice&) {
             EXPECT_TRUE(w.values().ReplyOk);
             EXPECT_EQ(w.lblID->text(), "ID:4661");
         }},
        {"read, adapter gone in the middle", Op::Read, Fault::AdapterGone, 2,
         {kSeparator, kAdapterLost}, {"Gerät wurde ausgelesen!", kNoAnswer}, DeviceCells::Kept, 1,
         ExpectReadFailed},

        // Sending: the read-back is the only check; no success line without it.
        {"send, a cell ignores writes", Op::Send, Fault::StuckCell, -1,
         {"Übertrage die Einstellungen...", "Prüfe die Übertragung...",
          "Fehler beim Übertragen der Einstellungen !"},
         {"Die Einstellungen wurden übertragen!"}, DeviceCells::Changed, 0, ExpectSendEnded},
        {"send, no answer to the read-back", Op::Send, Fault::NoAnswer, -1,
         {"Übertrage die Einstellungen...", "Prüfe die Übertragung...", kSeparator, kNoAnswer},
         {"Die Einstellungen wurden übertragen!"}, DeviceCells::Changed, 1, ExpectSendEnded},
        {"send, wrong check byte on the read-back", Op::Send, Fault::WrongCheck, -1,
         {"Prüfe die Übertragung...", kSeparator, kNoAnswer},
         {"Die Einstellungen wurden übertragen!"}, DeviceCells::Changed, 1, ExpectSendEnded},
        {"send, adapter gone after five frames", Op::Send, Fault::AdapterGone, 10,
         {"Übertrage die Einstellungen...", kAdapterLost},
         {"Prüfe die Übertragung...", kNoAnswer, "Die Einstellungen wurden übertragen!"},
         DeviceCells::Changed, 0, ExpectSendEnded},

        // Laden: a file without settings leaves the editor as it was, and a
        // following send writes what the device holds already.
        {"load a file without settings, then send", Op::LoadThenSend, Fault::NoSettingsFile, -1,
         {"Übertrage die Einstellungen...", "Die Einstellungen wurden übertragen!"},
         {"enthält keine Einstellungen"}, DeviceCells::Kept, 0, ExpectSendEnded},
        // Each value the editor changes on the way in gets its line.
        {"load values out of range", Op::Load, Fault::OutOfRangeFile, -1,
         {"LED2Bright: 5 aus der Datei wird als 4 übernommen.",
          "Reaction: 7 aus der Datei wird als 2 übernommen."},
         {"FlashTime:", "gesendet"}, DeviceCells::Kept, 0,
         [](TForm1& w, SimDevice&) {
             EXPECT_EQ(w.tbLED2->value(), 4);
             EXPECT_EQ(w.rgReaction->itemIndex(), 2);
         }},
        // A connect whose quiet read replaces values the user loaded or
        // changed and did not send says so; after a read there is nothing to say.
        {"load, edit, connect", Op::LoadEditConnect, Fault::None, -1,
         {"Mit Gerät verbunden", kEditorReplaced}, {}, DeviceCells::Kept, 0, {}},
        {"edit, connect", Op::EditConnect, Fault::None, -1,
         {"Mit Gerät verbunden", kEditorReplaced}, {}, DeviceCells::Kept, 0, {}},
        {"edit, read, connect", Op::EditReadConnect, Fault::None, -1,
         {"Gerät wurde ausgelesen!", "Mit Gerät verbunden"}, {kEditorReplaced},
         DeviceCells::Kept, 0, {}},

        // Calibration: a failed read or fast measurement ends it without the date.
        {"calibrate, no answer", Op::Calibrate, Fault::NoAnswer, -1,
         {kSeparator, kNoAnswer}, {"Abgleich", "wieder herstellen", "Datum geschrieben"},
         DeviceCells::Kept, 1, ExpectCalibrationEnded},
        {"calibrate, fast measurement unanswered", Op::Calibrate, Fault::FastMeasureFails, -1,
         {"[langsam] OK", "[normal] OK", "Abgleich Reaktion [schnell] fehlgeschlagen",
          "bisherige Reaktion wieder herstellen...", "OK", "Abgleich fehlgeschlagen!"},
         {"[schnell] OK", "Datum geschrieben"}, DeviceCells::Kept, 0,
         [](TForm1& w, SimDevice& d) {
             ExpectCalibrationEnded(w, d);
             EXPECT_EQ(LastLine(w), "Abgleich fehlgeschlagen!");
             // The reaction is back, and the window shows what the device holds.
             EXPECT_EQ(w.rgReaction->itemIndex(), d.cell(15));
         }},
        {"calibrate, adapter gone in the middle", Op::Calibrate, Fault::AdapterGone, 8,
         {"[langsam] OK", kAdapterLost, "Abgleich fehlgeschlagen!"},
         {"[normal] OK", "[normal] fehlgeschlagen", "[schnell]", "wieder herstellen",
          "Datum geschrieben"},
         DeviceCells::Changed, -1,
         [](TForm1& w, SimDevice& d) {
             ExpectCalibrationEnded(w, d);
             EXPECT_EQ(LastLine(w), "Abgleich fehlgeschlagen!");
         }},

        // Monitoring: a tick whose read fails three times writes the read's
        // error and ends monitoring as a release of the toggle does.
        {"monitor, no answer", Op::Monitor, Fault::NoAnswer, -1,
         {kSeparator, kNoAnswer}, {}, DeviceCells::Kept, 1, ExpectMonitoringStopped},
        {"monitor, wrong check byte", Op::Monitor, Fault::WrongCheck, -1,
         {kSeparator, kNoAnswer}, {}, DeviceCells::Kept, 1, ExpectMonitoringStopped},
        {"monitor, adapter gone", Op::Monitor, Fault::AdapterGone, 1,
         {kSeparator, kAdapterLost}, {kNoAnswer}, DeviceCells::Kept, 1, ExpectMonitoringStopped},
        {"monitor, adapter gone before the start", Op::MonitorStart, Fault::AdapterGone, 1,
         {kSeparator, kAdapterLost}, {kNoAnswer}, DeviceCells::Kept, 1,
         [](TForm1& w, SimDevice& d) {
             ExpectMonitoringStopped(w, d);
             ExpectLinkClosed(w);
         }},
        // A running output test is ended too, and the log says so.
        {"output test, no answer", Op::OutputTest, Fault::NoAnswer, -1,
         {kSeparator, kNoAnswer, "Ausgangstest ist beendet"}, {}, DeviceCells::Kept, 1,
         ExpectMonitoringStopped},
        {"output test, adapter gone", Op::OutputTest, Fault::AdapterGone, 1,
         {kSeparator, kAdapterLost, "Ausgangstest ist beendet"}, {kNoAnswer}, DeviceCells::Kept, 1,
         ExpectMonitoringStopped},

        // Version check: the labels go back to their placeholders.
        {"version, no answer", Op::Version, Fault::NoAnswer, -1,
         {kSeparator, kNoAnswer}, {"ist kompatibel"}, DeviceCells::Kept, 0, ExpectVersionUnknown},
        {"version, wrong check byte", Op::Version, Fault::WrongCheck, -1,
         {kSeparator, "FEHLER IN DER DATENÜBERTRAGUNG !!!"}, {"ist kompatibel"},
         DeviceCells::Kept, 1, ExpectVersionUnknown},
        {"version, adapter gone", Op::Version, Fault::AdapterGone, 1,
         {kSeparator, kAdapterLost}, {"ist kompatibel", kNoAnswer}, DeviceCells::Kept, 0,
         ExpectVersionUnknown},

        // Device information: cells without a consistent answer give no count lines.
        {"info, no answer", Op::Info, Fault::NoAnswer, -1,
         {"Zelle 240: keine oder falsche Antwort", "Datum der ersten Kalibrierung nicht lesbar"},
         {"Nicht kalibriert!", "Kalibrierungen:", "Update:", "Erstmalig kalibriert"},
         DeviceCells::Kept, -1, {}},
        {"info, inconsistent cell replies", Op::Info, Fault::WrongCheck, -1,
         {"Zelle 240: keine oder falsche Antwort", "Datum der ersten Kalibrierung nicht lesbar"},
         {"Nicht kalibriert!", "Kalibrierungen:", "Update:", "Erstmalig kalibriert"},
         DeviceCells::Kept, -1, {}},
        {"info, adapter gone", Op::Info, Fault::AdapterGone, 4,
         {kAdapterLost}, {"Kalibrierungen:", "Update:", "Zelle 242"}, DeviceCells::Kept, -1, {}},

        // EEPROM window: a cell without a consistent reply gets a line of its own.
        {"eeprom read, no answer", Op::EepromRead, Fault::NoAnswer, -1,
         {"Adr:0 -> keine", "Adr:1 -> keine", "Adr:2 -> keine"}, {"-> 0x"}, DeviceCells::Kept,
         -1, ExpectEepromButtons},
        {"eeprom read, first cell inconsistent", Op::EepromRead, Fault::WrongCheckOnce, -1,
         {"Adr:0 -> keine", "Adr:1 -> 0x", "Adr:2 -> 0x"}, {"Adr:0 -> 0x"}, DeviceCells::Kept,
         -1, ExpectEepromButtons},
        {"eeprom read, adapter gone after the first cell", Op::EepromRead, Fault::AdapterGone, 3,
         {"Adr:0 -> 0x", kAdapterLost}, {"Adr:1", "Adr:2"}, DeviceCells::Kept, -1,
         [](TForm1& w, SimDevice& d) {
             ExpectEepromButtons(w, d);
             ExpectLinkClosed(w);
         }},
        {"eeprom write, cell ignores it", Op::EepromWrite, Fault::StuckCell, -1,
         {}, {}, DeviceCells::Kept, -1, ExpectEepromButtons},
        {"eeprom write, adapter gone", Op::EepromWrite, Fault::AdapterGone, 0,
         {kAdapterLost}, {}, DeviceCells::Kept, -1,
         [](TForm1& w, SimDevice& d) {
             ExpectEepromButtons(w, d);
             ExpectLinkClosed(w);
         }},
        // A typed number the field's range does not take is refused before the question.
        {"eeprom write, Adress typed beyond its range", Op::EepromTypedAddress, Fault::None, -1,
         {"Adress: \"255\" ist keine ganze Zahl von 0 bis 253."}, {}, DeviceCells::Kept, -1,
         [](TForm1& w, SimDevice& d) {
             ExpectEepromButtons(w, d);
             ExpectTypedTextKept(w.Form2->edAdress, "255");
         }},
        {"eeprom write, Data typed beyond its range", Op::EepromTypedData, Fault::None, -1,
         {"Data: \"300\" ist keine ganze Zahl von 0 bis 255."}, {}, DeviceCells::Kept, -1,
         [](TForm1& w, SimDevice& d) {
             ExpectEepromButtons(w, d);
             ExpectTypedTextKept(w.Form2->edData, "300");
         }},

        // Firmware update: the window comes back whatever happened; only a
        // run whose blocks and end frame all went through reports success.
        {"flash, a block answered FF once", Op::Flash, Fault::BlockFaulty, -1,
         {"Programmierung fehlgeschlagen!"}, {"Programmierung erfolgreich!"}, DeviceCells::Kept, -1,
         [](TForm1& w, SimDevice& d) {
             ExpectFlashEnded(w);
             EXPECT_TRUE(d.bootloader().finished());  // every block confirmed, end frame sent
         }},
        {"flash, a block answered with an unknown byte", Op::Flash, Fault::BlockUnknown, -1,
         {"Fehler: Unbekannte Blockantwort"}, {"Programmierung"}, DeviceCells::Kept, -1,
         ExpectFlashUnfinished},
        {"flash, silence in the middle", Op::Flash, Fault::SilentMidFlash, -1,
         {"Block 2 von 4", "Fehler: Unbekannte Blockantwort",
          "Vom Bootloader bestätigt: 2 von 4 Blöcken", kIncomplete, kStillUpdating},
         {"Programmierung", kSupplyLost}, DeviceCells::Kept, -1, ExpectFlashUnfinished},
        // No block sent: the firmware is unchanged, and Verbinden brings the device back.
        {"flash, no handshake answer", Op::Flash, Fault::NoHandshake, -1,
         {"Fehler: Ungültige oder keine Antwort beim Verbindungsaufbau", kNothingTransferred,
          kConnectRestarts},
         {"Block 0 von", "Vom Bootloader bestätigt", kMaybeIncomplete, kStillUpdating},
         DeviceCells::Kept, -1, ExpectNoBlockSent},
        {"flash, no answer to the update-mode command", Op::Flash, Fault::NoAnswer, -1,
         {"Keine Antwort auf den Updatemodus-Befehl!", "Gerät ist im Updatemodus!",
          "Fehler: Ungültige oder keine Antwort beim Verbindungsaufbau", kNothingTransferred,
          kConnectRestarts},
         {"Block 0 von", kMaybeIncomplete, kStillUpdating}, DeviceCells::Kept, -1,
         ExpectNoBlockSent},
        {"update without a connect", Op::UpdateWithoutConnect, Fault::None, -1,
         {"Keine Antwort auf den Updatemodus-Befehl!", "Gerät ist im Updatemodus!",
          "Fehler: Ungültige oder keine Antwort beim Verbindungsaufbau", kNothingTransferred,
          kConnectRestarts},
         {"Block 0 von", "Vom Bootloader bestätigt", kMaybeIncomplete, kStillUpdating},
         DeviceCells::Kept, -1, ExpectNoBlockSent},
        // Records beyond the image are said after the outcome, which clears the log.
        {"flash, a file with records beyond the image", Op::Flash, Fault::BeyondImageFile, -1,
         {"Programmierung erfolgreich!",
          "Übersprungen: 24 Datenbytes in Datensätzen außerhalb von 0x0000-0x3FFF oder über "
          "eine Bereichsgrenze (0x39FF/0x3A00, 0x3FFF)"},
         {"fehlgeschlagen"}, DeviceCells::Kept, -1,
         [](TForm1& w, SimDevice& d) {
             ExpectFlashEnded(w);
             EXPECT_TRUE(d.bootloader().finished());
         }},
        {"flash, a bad record in the file", Op::Flash, Fault::BadHexFile, -1,
         {"ist kein gueltges Hex-File"}, {"Verbindungsaufbau", "Block 0 von"},
         DeviceCells::Kept, -1, ExpectNoBlockSent},
        // A lost adapter took the device's supply with it: no bootloader is
        // left waiting, the update is repeated after a new connect.
        {"flash, adapter gone in the middle", Op::Flash, Fault::AdapterGone, 24,
         {"Block 2 von 4", QStringLiteral("Fehler: ") + kAdapterLost,
          "Vom Bootloader bestätigt: 2 von 4 Blöcken", kIncomplete, kSupplyLost},
         {"Programmierung", "Unbekannte Blockantwort", kStillUpdating}, DeviceCells::Kept, -1,
         ExpectFlashUnfinished},
        {"flash, adapter gone at the end frame", Op::Flash, Fault::AdapterGone, 30,
         {QStringLiteral("Fehler: ") + kAdapterLost, "Vom Bootloader bestätigt: 4 von 4 Blöcken",
          kSupplyLost},
         {"Programmierung", kStillUpdating}, DeviceCells::Kept, -1, ExpectFlashUnfinished},
    };
    return cases;
}
// clang-format on

class FaultMatrix : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(files.isValid());
        goodHex = writeFile("good.hex", HexFile(false));
        badHex = writeFile("bad.hex", HexFile(true));
        // 16 data bytes across 0x39FF/0x3A00 and 8 above 0x3FFF.
        QByteArray beyond = HexFile(false);
        beyond.insert(beyond.indexOf(":00000001FF"),
                      ":1039F800A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A56F\r\n"
                      ":020000040001F9\r\n"
                      ":080000005A5A5A5A5A5A5A5A28\r\n");
        beyondHex = writeFile("beyond.hex", beyond);
    }

    QString writeFile(const char* name, const QByteArray& bytes) {
        const QString path = files.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir files;
    QString goodHex;
    QString badHex;
    QString beyondHex;
};

// The bench, counting the writes that the adapter library refused.
class CountingBench : public SimFtdi {
public:
    using SimFtdi::SimFtdi;
    int failedWrites = 0;
    int writes = 0;
    FtStatus write(FtHandle h, const std::uint8_t* data, std::uint32_t count,
                   std::uint32_t& written) override {
        ++writes;
        const FtStatus status = SimFtdi::write(h, data, count, written);
        if (status != FtOk) ++failedWrites;
        return status;
    }
};

// One window on a fresh bench, connected unless the row tests the connect.
struct Rig : WindowAccess {
    explicit Rig(const Case& c) : WindowAccess(window, bench), row(c) {
        ClearPreferences();
        window = std::make_unique<TForm1>(AppServices{bench, clock, prompts});
        form2 = std::make_unique<TForm2>(*window);
        window->setForm2(form2.get());
        window->FormShow();
        window->values().Warning = false;  // the questions have tests of their own
        if (c.op == Op::Connect) {
            // The link is open from an earlier operation: the fault meets the connect itself.
            window->EnsureLink();
        } else if (c.op == Op::UpdateWithoutConnect) {
            // The device stays in its operating mode: it only echoes.
        } else {
            window->bbConnectClick();
            EXPECT_TRUE(window->bbSend->isEnabled()) << "the connect before the fault failed";
        }
        window->Memo1->clear();
        prompts.beeps = 0;
        settingsBefore = window->values().settings;
        commentBefore = window->edComment->text();
    }

    ~Rig() { window->setForm2(nullptr); }

    // The window's controls that can be used now.
    std::vector<QWidget*> enabledControls() {
        std::vector<QWidget*> usable;
        for (QWidget* c : window->findChildren<QWidget*>()) {
            if (!c->objectName().isEmpty() && c->isEnabled() && c->isVisibleTo(window.get()))
                usable.push_back(c);
        }
        for (QWidget* c :
             {static_cast<QWidget*>(form2->bRead), static_cast<QWidget*>(form2->bWrite)})
            if (c->isEnabled()) usable.push_back(c);
        return usable;
    }
    std::array<std::uint8_t, 16> deviceSettings() {
        std::array<std::uint8_t, 16> cells{};
        for (int i = 0; i < 16; ++i) cells[i] = device().cell(i);
        return cells;
    }

    void switchFaultOn() {
        switch (row.fault) {
            case Fault::NoAnswer:
                device().setSilent(true);
                break;
            case Fault::WrongCheck:
                device().corruptNextReplies(1000);
                break;
            case Fault::WrongCheckOnce:
                device().corruptNextReplies(1);
                break;
            case Fault::StuckCell:
                device().setCellStuck(12, true);
                break;
            case Fault::AdapterGone:
                bench.adapter(0).vanishAfterCalls(row.vanishAfter);
                break;
            case Fault::FastMeasureFails:
                device().setMeasureFails(0, true);
                break;
            case Fault::BlockFaulty:
                device().bootloader().faults().faultyBlock = 1;
                device().bootloader().faults().faultyAnswers = 1;
                break;
            case Fault::BlockUnknown:
                device().bootloader().faults().oddAnswerBlock = 1;
                break;
            case Fault::SilentMidFlash:
                device().bootloader().faults().silentAfterBlocks = 2;
                break;
            case Fault::NoHandshake:
                device().bootloader().faults().noHandshakeAnswer = true;
                break;
            case Fault::BadHexFile:
            case Fault::NoSettingsFile:
            case Fault::OutOfRangeFile:
            case Fault::BeyondImageFile:
            case Fault::None:
                break;
        }
    }

    void switchFaultsOff() {
        device().setSilent(false);
        device().corruptNextReplies(0);
        device().setCellStuck(12, false);
        device().setMeasureFails(0, false);
        device().bootloader().faults() = BootloaderFaults{};
    }

    // A settings file in `folder`: without a section [settings], or the
    // window's own settings with two values the editor brings into range.
    QString settingsFile(const QString& folder) {
        const QString path = folder + QStringLiteral("/settings.ini");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        if (row.fault == Fault::NoSettingsFile) {
            file.write("[adapter1]\nvanish_after_calls=3\n");
            return path;
        }
        QString text =
            QString::fromStdString(SettingsFileText({w().values().settings, "Werte außerhalb"}));
        text.replace(QRegularExpression("LED2Bright=\\d+"), "LED2Bright=5");
        text.replace(QRegularExpression("Reaction=\\d+"), "Reaction=7");
        file.write(text.toUtf8());
        return path;
    }

    void run(const QString& goodHex, const QString& badHex, const QString& beyondHex,
             const QString& folder) {
        switch (row.op) {
            case Op::Connect:
            case Op::Reconnect:
                w().bbConnectClick();
                break;
            case Op::Read:
                w().bbReadClick();
                break;
            case Op::Send:
                // A value the device does not hold yet, so a stuck cell shows.
                w().udBlink->setPosition(w().udBlink->position() == 3 ? 4 : 3);
                sentSettings = true;
                w().bbSendClick();
                break;
            case Op::Calibrate:
                w().bbKalClick();
                break;
            case Op::Monitor:
            case Op::OutputTest:
                if (row.op == Op::OutputTest) {
                    w().bbTestClick();
                } else {
                    w().sbAbfrage->setChecked(true);
                    w().sbAbfrageClick();
                }
                EXPECT_TRUE(w().Timer1->isActive());
                w().Memo1->clear();
                switchFaultOn();
                w().Timer1Timer();
                return;  // the fault is on already
            case Op::Version:
                w().bbReadVersionClick();
                break;
            case Op::Info:
                w().bInfoClick();
                break;
            case Op::EepromRead:
                form2->udAdrStart->setPosition(0);
                form2->udAdrEnd->setPosition(2);
                QTest::mouseClick(form2->bRead, Qt::LeftButton);
                break;
            case Op::EepromWrite:
                form2->udAdress->setPosition(12);
                form2->udData->setPosition(device().cell(12) ^ 0x5A);
                prompts.answers.push_back(Prompts::Answer::Yes);
                QTest::mouseClick(form2->bWrite, Qt::LeftButton);
                break;
            case Op::Flash:
                prompts.fileNames.push_back(row.fault == Fault::BadHexFile        ? badHex
                                            : row.fault == Fault::BeyondImageFile ? beyondHex
                                                                                  : goodHex);
                w().bbUpdateClick();
                break;
            case Op::UpdateWithoutConnect:
                prompts.fileNames.push_back(goodHex);
                QTest::mouseClick(w().bbUpdate, Qt::LeftButton);
                break;
            case Op::EepromTypedAddress:
            case Op::EepromTypedData: {
                const bool address = row.op == Op::EepromTypedAddress;
                QLineEdit* field = address ? form2->edAdress : form2->edData;
                field->selectAll();
                QTest::keyClicks(field, address ? "255" : "300");
                prompts.answers.push_back(Prompts::Answer::Yes);
                const int writesBefore = bench.writes;
                QTest::mouseClick(form2->bWrite, Qt::LeftButton);
                EXPECT_EQ(bench.writes, writesBefore) << "a write frame went out";
                EXPECT_TRUE(prompts.questions.isEmpty());
                break;
            }
            case Op::MonitorStart:
                QTest::mouseClick(w().sbAbfrage, Qt::LeftButton);
                break;
            case Op::LoadEditConnect:
            case Op::EditConnect:
            case Op::EditReadConnect:
                if (row.op == Op::LoadEditConnect) {
                    prompts.fileNames.push_back(settingsFile(folder));
                    QTest::mouseClick(w().bbLoad, Qt::LeftButton);
                }
                QTest::mouseClick(w().cbLED[0][0], Qt::LeftButton);
                if (row.op == Op::EditReadConnect) QTest::mouseClick(w().bbRead, Qt::LeftButton);
                QTest::mouseClick(w().bbConnect, Qt::LeftButton);
                break;
            case Op::Load:
            case Op::LoadThenSend:
                prompts.fileNames.push_back(settingsFile(folder));
                sentSettings = row.fault == Fault::OutOfRangeFile;  // the editor takes the file
                w().bbLoadClick();
                if (row.fault == Fault::NoSettingsFile) {
                    // Said where the next operation cannot clear it away.
                    EXPECT_EQ(prompts.errors.size(), 1);
                    EXPECT_TRUE(prompts.errors.value(0).contains("kein Abschnitt [settings]"));
                    EXPECT_EQ(w().values().settings, settingsBefore);
                    EXPECT_EQ(w().edComment->text(), commentBefore);
                }
                if (row.op == Op::LoadThenSend) w().bbSendClick();
                break;
        }
    }

    // After the faults are gone, the user gets back to a connected, read
    // device with the controls the window leaves enabled.
    void expectUsableAfterwards() {
        EXPECT_TRUE(w().isEnabled());
        if (row.fault == Fault::AdapterGone) {
            // Unplugged for good: a further operation reports, and nothing hangs.
            w().bbReadClick();
            EXPECT_TRUE(w().isEnabled());
            EXPECT_FALSE(w().values().ReplyOk);
            return;
        }
        switchFaultsOff();
        ASSERT_TRUE(w().bbConnect->isEnabled());
        w().Memo1->clear();
        w().bbConnectClick();
        EXPECT_EQ(lines().value(0), "Mit Gerät verbunden. ID: 4661");
        EXPECT_TRUE(w().values().ReplyOk);
        ExpectDeviceButtons(w(), true);
    }

    const Case& row;
    VirtualClock clock;
    CountingBench bench{DefaultBench(), clock};
    SettingsRecord settingsBefore;
    QString commentBefore;
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> window;
    std::unique_ptr<TForm2> form2;
    bool sentSettings = false;
};

TEST_F(FaultMatrix, EveryOperationWithEveryFaultThatApplies) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Rig rig(c);
        const SettingsRecord windowBefore = rig.w().values().settings;
        const auto deviceBefore = rig.deviceSettings();
        if (c.op != Op::Monitor && c.op != Op::OutputTest) rig.switchFaultOn();
        const std::vector<QWidget*> usable = rig.enabledControls();

        rig.run(goodHex, badHex, beyondHex, files.path());
        // An adapter that fails is not written to again.
        EXPECT_LE(rig.bench.failedWrites, 1);

        const QStringList lines = rig.lines();
        QString missing;
        EXPECT_TRUE(InOrder(lines, c.lines, missing))
            << "missing \"" << missing.toStdString() << "\" in:\n"
            << lines.join('\n').toStdString();
        for (const QString& part : c.absent) {
            for (const QString& line : lines)
                EXPECT_FALSE(line.contains(part)) << "unexpected line: " << line.toStdString();
        }
        if (c.beeps >= 0) {
            EXPECT_EQ(rig.prompts.beeps, c.beeps);
        }
        if (c.states) c.states(rig.w(), rig.device());

        // Nothing lost: a failed exchange never replaces the window's settings
        // (sending keeps what the user set), and only writing operations touch
        // the device's settings cells.
        if (!rig.sentSettings) {
            EXPECT_EQ(rig.w().values().settings, windowBefore);
        }
        if (c.cells == DeviceCells::Kept) {
            EXPECT_EQ(rig.deviceSettings(), deviceBefore);
        }
        EXPECT_FALSE(rig.w().values().QuietRead);
        EXPECT_FALSE(rig.w().values().VerifyOnly);
        // Whatever was usable before is usable again, except the device
        // buttons that the update leaves for the next connect.
        for (QWidget* control : usable) {
            const std::vector<QWidget*> waiting = rig.w().deviceButtons();
            if (c.op == Op::Flash &&
                std::find(waiting.begin(), waiting.end(), control) != waiting.end()) {
                continue;
            }
            // Ending monitoring enables sending only after a good last read.
            const bool monitoring =
                c.op == Op::Monitor || c.op == Op::OutputTest || c.op == Op::MonitorStart;
            if (monitoring && control == rig.w().bbSend) continue;
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        }

        rig.expectUsableAfterwards();
    }
}

// ---- The end of the run: signals, the bench's write-back, the trace ----

namespace end_of_run {

// The virtual clock, raising SIGTERM once when a sleep first reaches `raiseAtUs`.
class SignalAtClock final : public Clock {
public:
    std::int64_t raiseAtUs = -1;
    std::int64_t raisedAtUs = -1;
    std::int64_t nowUs() const override { return base_.nowUs(); }
    void sleepUs(std::int64_t us) override {
        base_.sleepUs(us);
        if (raiseAtUs >= 0 && raisedAtUs < 0 && base_.nowUs() >= raiseAtUs) {
            raisedAtUs = base_.nowUs();
            std::raise(SIGTERM);
        }
    }

private:
    VirtualClock base_;
};

// The window on a bench file, with the end of the run and the signals as
// the program sets them up.
struct EndRig {
    explicit EndRig(const std::string& benchFile, const std::string& traceFile = {}) {
        ClearPreferences();
        BackendOptions options;
        options.simulate = true;
        options.benchFile = benchFile;
        options.traceFile = traceFile;
        backend = MakeBackend(options, clock);
        EXPECT_NE(backend.api, nullptr) << backend.error;
        runEnd = std::make_unique<RunEnd>(backend);
        window = std::make_unique<TForm1>(AppServices{*backend.api, clock, prompts, runEnd.get()});
        runEnd->watchTrace(window->log());
        signalClose = std::make_unique<CloseOnSignals>(*window);
        window->show();
    }
    // Lets the loop run until the window has closed (at most two seconds).
    bool closes() {
        for (int i = 0; i < 200 && window->isVisible(); ++i) QTest::qWait(10);
        return !window->isVisible();
    }

    SignalAtClock clock;
    Backend backend;
    ScriptedPrompts prompts;
    std::unique_ptr<RunEnd> runEnd;
    std::unique_ptr<TForm1> window;
    std::unique_ptr<CloseOnSignals> signalClose;
};

QString StoredBlink() {
    return QSettings("vandrel-electronic", "RO5").value(QStringLiteral("12")).toString();
}

TEST(WindowEnd, SigtermAfterASendClosesAsACloseRequestAndKeepsTheBench) {
    QTemporaryDir folder;
    const std::string bench = (folder.path() + "/bench.ini").toStdString();
    test::WriteWholeFile(bench, "[adapter1]\n[device1]\n");
    EndRig rig(bench);
    rig.window->bbConnectClick();
    rig.window->udBlink->setPosition(rig.window->udBlink->position() == 7 ? 8 : 7);
    rig.window->udBlinkClick();
    const int blink = rig.window->udBlink->position() * 10;
    rig.prompts.answers = {Prompts::Answer::Yes};
    rig.window->bbSendClick();

    std::raise(SIGTERM);
    ASSERT_TRUE(rig.closes());
    EXPECT_EQ(rig.signalClose->signal(), SIGTERM);
    EXPECT_TRUE(rig.prompts.errors.isEmpty()) << rig.prompts.errors.join('\n').toStdString();
    EXPECT_FALSE(rig.backend.sim->adapter(0).isOpen());
    EXPECT_EQ(StoredBlink(), QString::number(blink));  // preferences stored
    BenchConfig kept;
    std::string error;
    ASSERT_TRUE(LoadBenchFile(bench, kept, error)) << error;
    EXPECT_EQ(kept.adapters[0].device->cells[12], blink);
}

// The read of all 256 cells stops at the cell after the signal, what it read
// stays in the log, and the window closes as after any operation.
TEST(WindowEnd, SigtermDuringTheEepromReadOfAllCellsClosesWithinACell) {
    QTemporaryDir folder;
    const std::string bench = (folder.path() + "/bench.ini").toStdString();
    test::WriteWholeFile(bench, "[adapter1]\n[device1]\n");
    EndRig rig(bench);
    TForm2 form2(*rig.window);
    rig.window->setForm2(&form2);
    rig.window->bbConnectClick();
    form2.show();
    form2.udAdrStart->setPosition(0);
    form2.udAdrEnd->setPosition(255);
    constexpr std::int64_t kCellUs = (kEepromReadPauseMs + 100) * 1000;
    rig.clock.raiseAtUs = rig.clock.nowUs() + 10 * kCellUs;

    QTest::mouseClick(form2.bRead, Qt::LeftButton);
    ASSERT_GE(rig.clock.raisedAtUs, 0);
    EXPECT_LE(rig.clock.nowUs() - rig.clock.raisedAtUs, kCellUs);
    const QStringList lines = rig.window->Memo1->toPlainText().split('\n');
    EXPECT_TRUE(lines.value(0).startsWith("Adr:0 -> 0x")) << lines.join('\n').toStdString();
    EXPECT_GE(lines.size(), 5);
    EXPECT_LE(lines.size(), 20);
    EXPECT_TRUE(lines.last().startsWith("Adr:")) << lines.last().toStdString();

    ASSERT_TRUE(rig.closes());
    EXPECT_EQ(rig.signalClose->signal(), SIGTERM);
    EXPECT_FALSE(StoredBlink().isEmpty());  // preferences stored at the close
    rig.window->setForm2(nullptr);
}

#ifndef _WIN32
// SIGHUP and /dev/full exist on POSIX only.
TEST(WindowEnd, AnOpenQuestionCountsAsNoWhenASignalComes) {
    QTemporaryDir folder;
    const std::string bench = (folder.path() + "/bench.ini").toStdString();
    test::WriteWholeFile(bench, "[adapter1]\n[device1]\n");
    EndRig rig(bench);
    QTimer::singleShot(0, [] { std::raise(SIGHUP); });
    QtPrompts real;
    EXPECT_EQ(real.askYesNo(rig.window.get(), "?", "Soll es sein?"), Prompts::Answer::No);
    EXPECT_TRUE(rig.closes());
    EXPECT_EQ(rig.signalClose->signal(), SIGHUP);
}

TEST(WindowEnd, AWriteBackThatFailsIsSaidInABoxAndAFailingTraceInTheConsole) {
    QTemporaryDir folder;
    const std::string bench = (folder.path() + "/bench.ini").toStdString();
    const std::string head = "[adapter1]\n[device1]\n";
    const std::string full =
        head + ";" + std::string(kMaxBenchFileBytes - head.size() - 2, 'x') + "\n";
    test::WriteWholeFile(bench, full);
    EndRig rig(bench, "/dev/full");
    rig.window->FormShow();  // the search's library calls go to the trace
    EXPECT_TRUE(rig.window->Memo1->toPlainText().contains(
        "Die Trace-Datei /dev/full kann nicht geschrieben werden."))
        << rig.window->Memo1->toPlainText().toStdString();
    rig.window->bbConnectClick();
    rig.window->udBlink->setPosition(rig.window->udBlink->position() == 7 ? 8 : 7);
    rig.window->udBlinkClick();
    rig.prompts.answers = {Prompts::Answer::Yes};
    rig.window->bbSendClick();

    rig.window->close();
    ASSERT_EQ(rig.prompts.errors.size(), 1);
    EXPECT_TRUE(rig.prompts.errors[0].contains("lässt sich nicht mehr lesen"))
        << rig.prompts.errors[0].toStdString();
    EXPECT_TRUE(rig.runEnd->failed());
    EXPECT_EQ(test::ReadWholeFile(bench), full);
}
#endif

}  // namespace end_of_run

}  // namespace

}  // namespace zaz
