// Connect, disconnect, the settings read and sending in the window, on the
// simulated bench in virtual time.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "core/settings/editor_rules.h"
#include "tests/gui/window_fixture.h"

namespace zaz {

namespace {

// 71 dashes. In the failure paths this line appears just before kNoAnswer in the memo.
const QString kSeparator(71, QLatin1Char('-'));
const QString kNoAnswer = QStringLiteral("Keine oder falsche Antwort vom Gerät !!!");

class RoundTrip : public ::testing::Test, public WindowAccess {
protected:
    RoundTrip() : WindowAccess(window, bench) {}
    // FormShow is called directly instead of show(). Memo1 is then cleared, so the lines each test
    // compares come only from its own actions.
    void SetUp() override {
        ClearPreferences();
        window = std::make_unique<TForm1>(AppServices{bench, clock, prompts});
        window->FormShow();
        window->Memo1->clear();
    }
    // The enabled bbSend shows that the connect succeeded. ASSERT_TRUE inside a void helper
    // returns only from the helper, so the calling test goes on after a failed connect.
    void connectDevice() {
        w().bbConnectClick();
        ASSERT_TRUE(w().bbSend->isEnabled());
        w().Memo1->clear();
    }
    // These are the buttons a successful connect enables and a failed connect or a disconnect
    // leaves disabled.
    std::vector<QPushButton*> deviceButtons() {
        return {w().bbRead,    w().bbSend,        w().bbKal, w().bbTest,
                w().sbAbfrage, w().bbReadVersion, w().bInfo};
    }

    VirtualClock clock;
    // bench is declared after clock because its initializer uses clock, and members are built in
    // the order they are declared.
    SimFtdi bench{DefaultBench(), clock};
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> window;
};

TEST_F(RoundTrip, ConnectShowsTheIdentityEnablesTheButtonsAndReadsQuietly) {
    const QString comment = w().edComment->text();
    w().bbConnectClick();

    // Identify reply 2A 12 35 36 A7: version 42, ID 0x1235, required 54.
    EXPECT_EQ(lines(), QStringList{"Mit Gerät verbunden. ID: 4661"});
    // Version 42 shows as "V4.2" and required version 54 as "V5.4x". ID 0x1235 is 4661 in decimal,
    // in both the memo line and lblID.
    EXPECT_EQ(w().lblVersion->text(), "V4.2");
    EXPECT_EQ(w().lblWVer->text(), "V5.4x");
    EXPECT_EQ(w().lblID->text(), "ID:4661");
    EXPECT_FALSE(w().rgVibration->isHidden());
    for (QPushButton* b : deviceButtons())
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(w().isEnabled());
    EXPECT_EQ(w().comColour(), ComColour::Green);
    EXPECT_EQ(w().edComment->text(), comment);  // a quiet read numbers nothing
    // The read made by the connect leaves QuietRead off again and already holds the device's cell
    // 12.
    EXPECT_FALSE(w().values().QuietRead);
    EXPECT_EQ(w().values().settings[12], device().cell(12));
}

// Each case expects a different error number in its memo line: 2 for a bad check byte, 1 for no
// answer.
TEST_F(RoundTrip, AFailedConnectLeavesTheButtonsAsTheyWere) {
    struct Case {
        const char* name;
        bool silent;
        int badChecks;
        const char* line;
    };
    for (const Case& c : {Case{"wrong check byte", false, 1, "NICHT verbunden(2) !"},
                          Case{"no answer", true, 0, "NICHT verbunden(1) !"}}) {
        SCOPED_TRACE(c.name);
        w().Memo1->clear();
        // The device is made to answer again before each case, so the second case does not start
        // from the first case's state.
        device().setSilent(false);
        // The power-up happens before the fault applies to the identify reply.
        bench.device()->corruptNextReplies(c.badChecks);
        device().setSilent(c.silent);
        w().bbConnectClick();
        EXPECT_EQ(lines(), QStringList{c.line});
        for (QPushButton* b : deviceButtons())
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        // Even after a failed connect the window is enabled again, and bbConnect stays usable for
        // another try.
        EXPECT_TRUE(w().isEnabled());
        EXPECT_TRUE(w().bbConnect->isEnabled());
    }
}

// A second disconnect, made when already disconnected, gives the same line and the same button
// states as the first.
TEST_F(RoundTrip, DisconnectRestartsInOperatingModeEveryTime) {
    connectDevice();
    for (int round = 0; round < 2; ++round) {
        w().bbDisconnectClick();
        EXPECT_FALSE(device().answering());
        EXPECT_EQ(w().gbDongle->title(), "Dongle");
        for (QPushButton* b : deviceButtons())
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(w().bbConnect->isEnabled());
        EXPECT_TRUE(w().bbDisconnect->isEnabled());
    }
    EXPECT_EQ(lines(), (QStringList{"Verbindung getrennt, Gerät im Betriebsmodus !",
                                    "Verbindung getrennt, Gerät im Betriebsmodus !"}));
}

// ReadCount counts all three reads. Only reads with QuietRead off advance the number in the
// comment.
TEST_F(RoundTrip, ButtonReadsReportAndNumberTheCommentOthersDoNot) {
    connectDevice();
    w().bbReadClick();
    EXPECT_EQ(lines(), QStringList{"Gerät wurde ausgelesen!"});
    EXPECT_EQ(w().edComment->text(), "Ausgelesene Werte Nr.1");
    w().bbReadClick();
    EXPECT_EQ(w().edComment->text(), "Ausgelesene Werte Nr.2");
    // Setting QuietRead by hand makes this button read behave like a quiet one.
    w().values().QuietRead = true;  // as connect, calibration and monitoring do
    w().bbReadClick();
    EXPECT_EQ(w().edComment->text(), "Ausgelesene Werte Nr.2");
    EXPECT_EQ(w().values().ReadCount, 3);
}

// A separate bench whose device has a changed third reference. Memo1 is cleared after the connect,
// so only the button read's lines are compared.
TEST_F(RoundTrip, AnUncalibratedDeviceIsReportedOnlyToAReadFromTheButton) {
    BenchConfig config = DefaultBench();
    config.adapters[0].device->references[2] = 0x12FF;
    SimFtdi uncalibrated(config, clock);
    TForm1 f(AppServices{uncalibrated, clock, prompts});
    f.FormShow();
    f.bbConnectClick();
    f.Memo1->clear();
    f.bbReadClick();
    EXPECT_EQ(f.Memo1->toPlainText(), "Gerät wurde ausgelesen!\nGerät muss kalibriert werden !!!");
}

// Three corrupted replies in a row run the failure path. It stops Timer1 and monitoring, beeps
// once, resets the version labels and leaves bbRead enabled.
TEST_F(RoundTrip, ThreeFailedAttemptsRunTheFailurePathAndKeepTheWindow) {
    connectDevice();
    const SettingsRecord before = w().values().settings;
    const bool bulb = w().imgQ->isHidden();
    w().sbAbfrage->setChecked(true);
    w().Timer1->start(400);
    device().corruptNextReplies(3);
    // Cell 12 is changed on the device. If a read wrongly succeeded, the settings comparison below
    // would catch it.
    bench.device()->setCell(12, 250);

    w().bbReadClick();

    EXPECT_EQ(lines(), (QStringList{kSeparator, kNoAnswer}));
    EXPECT_EQ(w().lblVersion->text(), "V?.?");
    EXPECT_EQ(w().lblID->text(), "ID:?");
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_FALSE(w().Timer1->isActive());
    EXPECT_FALSE(w().sbAbfrage->isChecked());
    EXPECT_FALSE(w().values().ReplyOk);
    EXPECT_TRUE(w().bbRead->isEnabled());
    // The failed read copies nothing: the settings and the bulb (imgQ) stay as they were before
    // it.
    EXPECT_EQ(w().values().settings, before);
    EXPECT_EQ(w().imgQ->isHidden(), bulb);
}

// With no measurements the read switches to the sensitivity group and hides these six controls.
// With the five measurements a later read hides the group again and shows the reaction controls.
TEST_F(RoundTrip, TheSensitivityLayoutSwitchesOnAndBack) {
    connectDevice();
    EXPECT_TRUE(w().gbSensitivity->isHidden());
    device().setMeasurements({});
    w().bbReadClick();
    EXPECT_FALSE(w().gbSensitivity->isHidden());
    for (QWidget* c :
         {static_cast<QWidget*>(w().gbOn), static_cast<QWidget*>(w().gbOff),
          static_cast<QWidget*>(w().gbDeltaDigits), static_cast<QWidget*>(w().rgReaction),
          static_cast<QWidget*>(w().gbPegel), static_cast<QWidget*>(w().cbDeltaTast)})
        EXPECT_TRUE(c->isHidden()) << c->objectName().toStdString();

    device().setMeasurements({15080, 15095, 2210, 14350, 14500});
    w().bbReadClick();
    EXPECT_TRUE(w().gbSensitivity->isHidden());
    for (QWidget* c : {static_cast<QWidget*>(w().rgReaction), static_cast<QWidget*>(w().gbPegel),
                       static_cast<QWidget*>(w().cbDeltaTast)})
        EXPECT_FALSE(c->isHidden()) << c->objectName().toStdString();
}

// The bar's value is the second measurement (15800). Its selection runs from the fourth
// measurement (15000) to the fifth (15300). The limits 14360 and 16480 are asserted as given.
TEST_F(RoundTrip, TheLevelBarFollowsTheStatusBlock) {
    BenchConfig config = DefaultBench();
    DeviceConfig& d = *config.adapters[0].device;
    // Cell 15 set to 0 selects reference 0 (16000). The Tref test below picks the reference the
    // same way, from cell 15 capped at 2.
    d.cells[15] = 0;
    d.cells[0] = 0;  // dynamic key evaluation off
    d.references = {16000, 1, 1};
    d.measurements = {15500, 15800, 2000, 15000, 15300};
    SimFtdi example(config, clock);
    TForm1 f(AppServices{example, clock, prompts});
    f.FormShow();
    f.bbConnectClick();
    EXPECT_EQ(f.tbLevel->minimum(), 14360);
    EXPECT_EQ(f.tbLevel->maximum(), 16480);
    EXPECT_EQ(f.tbLevel->value(), 15800);
    EXPECT_EQ(f.tbLevel->selectionStart(), 15000);
    EXPECT_EQ(f.tbLevel->selectionEnd(), 15300);
}

// Admin is set before the connect. The connect's read fills lblValues from the measurements and
// from the reference chosen by cell 15, and it shows edCountFF with the device counter.
TEST_F(RoundTrip, AdministratorSeesTheValuesLineAndTheCounter) {
    w().values().Admin = true;
    w().bbConnectClick();
    EXPECT_EQ(
        w().lblValues->text(),
        "T:15080   Temp:2210   TK:15095\nTref:" +
            QString::number(device().reference(device().cell(15) > 2 ? 2 : device().cell(15))) +
            "   Ton:14350   Toff:14500");
    EXPECT_FALSE(w().edCountFF->isHidden());
    EXPECT_EQ(w().edCountFF->text(), QString::number(device().counter()));
}

// The position is flipped between 7 and 8, so the control always differs from the device.
// Answering No to the one question leaves cell 12 as it was and writes no line.
TEST_F(RoundTrip, AnsweringNoSendsNothing) {
    connectDevice();
    w().udBlink->setPosition(w().udBlink->position() == 7 ? 8 : 7);
    const std::uint8_t cell = device().cell(12);
    prompts.answers = {Prompts::Answer::No};
    w().bbSendClick();
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(device().cell(12), cell);
    EXPECT_TRUE(lines().isEmpty());
}

// The blink position is sent times ten, so position 8 writes 80 to cell 12. After sending, pbAktiv
// is hidden again and holds 15.
TEST_F(RoundTrip, SendingWritesTheEditedControlsAndVerifiesThem) {
    connectDevice();
    w().udBlink->setPosition(w().udBlink->position() == 7 ? 8 : 7);
    w().udBlinkClick();
    const int blink = w().udBlink->position() * 10;
    const QString comment = w().edComment->text();
    prompts.answers = {Prompts::Answer::Yes};
    w().bbSendClick();
    EXPECT_EQ(device().cell(12), blink);
    EXPECT_EQ(lines(), (QStringList{"Übertrage die Einstellungen...", "Prüfe die Übertragung...",
                                    "Die Einstellungen wurden übertragen!"}));
    EXPECT_TRUE(w().bbSend->isEnabled());
    EXPECT_TRUE(w().pbAktiv->isHidden());
    EXPECT_EQ(w().pbAktiv->value(), 15);
    // The verifying read after sending does not number the comment.
    EXPECT_EQ(w().edComment->text(), comment);  // the read-back changes nothing else
}

// With Warning off no question is asked. The stuck cell makes the verify step fail, which gives
// its single error line and no other error line.
TEST_F(RoundTrip, AStuckCellGivesExactlyOneErrorLine) {
    connectDevice();
    w().values().Warning = false;
    device().setCellStuck(12, true);
    w().udBlink->setPosition(w().udBlink->position() == 7 ? 8 : 7);
    w().bbSendClick();
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(lines(), (QStringList{"Übertrage die Einstellungen...", "Prüfe die Übertragung...",
                                    "Fehler beim Übertragen der Einstellungen !"}));
}

// Three corrupted replies during the read-back clear QuietRead and VerifyOnly again. The next
// button read then reports normally.
TEST_F(RoundTrip, AFailedReadBackLeavesTheReadFlagsOff) {
    connectDevice();
    w().values().Warning = false;
    device().corruptNextReplies(3);
    w().bbSendClick();
    EXPECT_EQ(lines(), (QStringList{"Übertrage die Einstellungen...", "Prüfe die Übertragung...",
                                    kSeparator, kNoAnswer}));
    EXPECT_FALSE(w().values().QuietRead);
    EXPECT_FALSE(w().values().VerifyOnly);
    w().Memo1->clear();
    w().bbReadClick();
    EXPECT_EQ(lines(), QStringList{"Gerät wurde ausgelesen!"});
}

// The command line sends records through the editor's rules in core; the
// window's controls must come to the same record.
TEST_F(RoundTrip, TheWindowGathersWhatTheEditorRulesGive) {
    // The records are all zeros, all 0xFF, and two mixed records. Each one is tried under both
    // layouts.
    const std::array<std::uint8_t, 16> records[] = {
        {},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
         0xFF},
        {0xC9, 0x05, 0xDC, 0x12, 0x34, 0x56, 150, 140, 2, 0, 5, 3, 5, 0x81, 0x7F, 7},
        {0x03, 0x00, 0x9B, 0, 0, 0, 60, 0, 1, 4, 4, 4, 255, 0, 0, 1},
    };
    for (const bool sensitivity : {false, true}) {
        w().gbSensitivity->setVisible(sensitivity);  // as the last read found the device
        for (const auto& bytes : records) {
            SettingsRecord record;
            record.bytes() = bytes;
            // Each record is placed in settings, then SetFormA and set_var are run. The resulting
            // settings must equal what ApplyEditorRules gives for the same record and layout.
            w().values().settings = record;
            w().SetFormA();
            w().set_var();
            // Bytes 0 and 6 in the failure message show which record failed.
            EXPECT_EQ(w().values().settings.bytes(),
                      editor::ApplyEditorRules(record, sensitivity).bytes())
                << "sensitivity " << sensitivity << ", bytes 0 and 6: " << int(bytes[0]) << " "
                << int(bytes[6]);
        }
    }
}

// The bench, noting whether the window was enabled at each pin change and
// at each write.
class WatchingBench : public SimFtdi {
public:
    using SimFtdi::SimFtdi;
    // While window is null nothing is recorded. The test sets it after FormShow, so the setup's
    // pin changes and writes are left out.
    QWidget* window = nullptr;
    std::vector<bool> enabledAtPins, enabledAtWrites;
    // Each override records the window's enabled state first and then passes the call on
    // unchanged.
    FtStatus setBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) override {
        if (window) enabledAtPins.push_back(window->isEnabled());
        return SimFtdi::setBitMode(h, mask, mode);
    }
    FtStatus write(FtHandle h, const std::uint8_t* data, std::uint32_t count,
                   std::uint32_t& written) override {
        if (window) enabledAtWrites.push_back(window->isEnabled());
        return SimFtdi::write(h, data, count, written);
    }
};

// A connect makes five pin changes, all while the window is disabled. Its two writes, identify and
// read, happen while it is enabled. A disconnect makes three pin changes, also while disabled, and
// the window ends up enabled.
TEST_F(RoundTrip, TheWindowIsDisabledOnlyWhileThePinsSwitch) {
    WatchingBench watched(DefaultBench(), clock);
    TForm1 f(AppServices{watched, clock, prompts});
    f.FormShow();
    watched.window = &f;
    f.bbConnectClick();
    EXPECT_EQ(watched.enabledAtPins, std::vector<bool>(5, false));
    EXPECT_EQ(watched.enabledAtWrites, (std::vector<bool>{true, true}));  // identify, read
    watched.enabledAtPins.clear();
    f.bbDisconnectClick();
    EXPECT_EQ(watched.enabledAtPins, std::vector<bool>(3, false));
    EXPECT_TRUE(f.isEnabled());
}

TEST_F(RoundTrip, APinFailureEndsConnectWithItsMessage) {
    BenchConfig config = DefaultBench();
    // The adapter stops answering after 20 calls. In this test that happens during the connect's
    // pin switching, which the message reports.
    config.adapters[0].faults.vanishAfterCalls = 20;
    SimFtdi vanishing(config, clock);
    TForm1 f(AppServices{vanishing, clock, prompts});
    f.FormShow();
    f.Memo1->clear();
    f.bbConnectClick();
    EXPECT_EQ(f.Memo1->toPlainText(),
              "Der Adapter antwortet nicht mehr: Gerät nicht neu gestartet !");
    // The failed connect leaves LinkHandle 0, the port colour red and bbRead disabled, but the
    // window is enabled again.
    EXPECT_EQ(f.values().LinkHandle, 0u);
    EXPECT_EQ(f.comColour(), ComColour::Red);
    EXPECT_FALSE(f.bbRead->isEnabled());
    EXPECT_TRUE(f.isEnabled());
}

}  // namespace

}  // namespace zaz
