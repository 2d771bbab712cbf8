// Calibration, monitoring and the output test, the version check, the device
// information and the EEPROM window, driven in the window on the simulated
// bench in virtual time. Timer ticks are called directly.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "app/form2.h"
#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "core/service/calibration.h"
#include "core/settings/device_cells.h"
#include "tests/gui/window_fixture.h"

namespace zaz {

namespace {

// Every test starts already connected, with Warning off, so no prompt answers are needed unless a
// test turns Warning back on. Tests drive timer ticks by calling Timer1Timer themselves.
class ServiceWindow : public ::testing::Test, public WindowAccess {
protected:
    ServiceWindow() : WindowAccess(window, bench) {}
    void SetUp() override {
        ClearPreferences();
        window = std::make_unique<TForm1>(AppServices{bench, clock, prompts});
        // form2 is built on the window and registered with setForm2 before FormShow.
        form2 = std::make_unique<TForm2>(*window);
        window->setForm2(form2.get());
        window->FormShow();
        // Ticks are driven by the tests; the real timer must never fire.
        window->Timer1->setInterval(24 * 3600 * 1000);
        window->values().Warning = false;
        window->bbConnectClick();
        ASSERT_TRUE(window->bbKal->isEnabled());
        window->Memo1->clear();
    }
    // The controls that monitoring disables, bbTest and sbAbfrage aside.
    std::vector<QWidget*> monitoringControls() {
        return {w().bbRead,    w().bbSend,       w().bbLoad,      w().bbSave,     w().bbUpdate,
                w().bbConnect, w().bbDisconnect, w().bInfo,       w().gbVersion,  w().gbOff,
                w().gbOn,      w().rgTaster,     w().rgAusgang,   w().gbLED,      w().gbDongle,
                w().bbKal,     w().udDynamisch,  w().rgVibration, w().rgReaction, w().Memo1};
    }
    void expectMonitoringControls(bool enabled) {
        for (QWidget* c : monitoringControls()) {
            // bbSend is skipped here because its state depends on whether the last read succeeded,
            // as the failing-read test shows.
            if (c == w().bbSend) continue;  // its own rule
            EXPECT_EQ(c->isEnabled(), enabled) << c->objectName().toStdString();
        }
    }
    // Ticks until TestState is 0 and returns how many ticks ran. A test that never ends returns
    // limit, so an expected count such as 39 fails visibly against a limit of 100.
    int ticksUntilIdle(int limit) {
        int ticks = 0;
        while (w().values().TestState != 0 && ticks < limit) {
            w().Timer1Timer();
            ++ticks;
        }
        return ticks;
    }

    VirtualClock clock;
    SimFtdi bench{DefaultBench(), clock};
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> window;
    std::unique_ptr<TForm2> form2;
};

// With Warning on, answering No costs one question and sends nothing: the device counter does not
// change.
TEST_F(ServiceWindow, CalibrationAsksWhenWarnedAndWritesTheFirstDate) {
    w().values().Warning = true;
    prompts.answers = {Prompts::Answer::No};
    // The device's counter is the proof that nothing was sent. It is checked again after the No
    // answer.
    const std::uint32_t reads = device().counter();
    w().bbKal->click();
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(device().counter(), reads);  // nothing sent
    EXPECT_TRUE(lines().isEmpty());

    // Cells 240-242 and 230-232 are erased so the calibration writes the first date and the tester
    // code. The code comes from "A", "Ö" and an empty field, which gives 'A', 0xD6 and 0.
    for (int cell : {240, 241, 242, 230, 231, 232}) device().setCell(cell, cells::kErased);
    w().edP1->setText(QStringLiteral("A"));
    w().edP2->setText(QStringLiteral("Ö"));
    w().edP3->clear();
    prompts.answers = {Prompts::Answer::Yes};
    w().bbKal->click();
    const CalendarDate today = LocalToday();
    EXPECT_EQ(lines().back(), "Prüferkennung geschrieben...");
    EXPECT_TRUE(lines().contains("Abgleich Reaktion [schnell] OK: [ 15050 ]"));
    EXPECT_EQ(device().cell(240), today.day);
    EXPECT_EQ(device().cell(242), YearByte(today.year));
    EXPECT_EQ(device().cell(230), 'A');
    EXPECT_EQ(device().cell(231), 0xD6);  // Ö in the device's code page
    EXPECT_EQ(device().cell(232), 0);
    // During calibration the reaction cell is changed, and afterwards it holds 1 again.
    EXPECT_EQ(device().cell(cells::kReaction), 1);  // restored
    EXPECT_TRUE(w().bbKal->isEnabled());
}

// Two ways out, a failed first measurement and a silent device, both leave bbKal enabled. The
// failed step also restores the reaction cell and rgReaction.
TEST_F(ServiceWindow, CalibrationEnablesItsButtonOnEveryWayOut) {
    device().setMeasureFails(0, true);
    const std::uint8_t reaction = device().cell(cells::kReaction);
    w().bbKal->click();
    // The failed step is named and the previous reaction is put back.
    EXPECT_TRUE(lines().contains(
        "Abgleich Reaktion [schnell] fehlgeschlagen: keine gültige Antwort vom Gerät !"));
    EXPECT_FALSE(lines().contains("Datum geschrieben..."));
    EXPECT_EQ(device().cell(cells::kReaction), reaction);  // put back
    EXPECT_EQ(w().rgReaction->itemIndex(), reaction);
    EXPECT_TRUE(w().bbKal->isEnabled());

    device().setSilent(true);
    w().bbKal->click();
    EXPECT_EQ(lines().back(), "Keine oder falsche Antwort vom Gerät !!!");
    EXPECT_TRUE(w().bbKal->isEnabled());
}

// Turning on monitoring starts Timer1 and disables the controls. Releasing it stops the timer and
// enables them again, and bbSend comes back because the reads succeeded.
TEST_F(ServiceWindow, MonitoringDisablesTheControlsUntilReleased) {
    w().sbAbfrage->click();
    EXPECT_TRUE(w().Timer1->isActive());
    EXPECT_FALSE(w().bbTest->isEnabled());
    expectMonitoringControls(false);
    EXPECT_FALSE(w().bbSend->isEnabled());
    EXPECT_TRUE(lines().isEmpty());  // the first read is quiet

    // With a touch on every read, the next tick finds the output on.
    device().setTouchEveryReads(1);
    w().Timer1Timer();
    EXPECT_FALSE(w().imgQ->isHidden());  // the output is on now
    EXPECT_TRUE(lines().isEmpty());      // ticks read without a word
    EXPECT_FALSE(w().bbRead->isEnabled());

    w().sbAbfrage->click();
    EXPECT_FALSE(w().Timer1->isActive());
    expectMonitoringControls(true);
    EXPECT_TRUE(w().bbTest->isEnabled());
    EXPECT_TRUE(w().bbSend->isEnabled());
}

// A touch on every fourth read makes the output switch during the test. The text "earlier" is gone
// afterwards, so starting the test clears Memo1.
TEST_F(ServiceWindow, OutputTestEndsWhenTheOutputSwitches) {
    device().setTouchEveryReads(4);
    w().Memo1->setPlainText(QStringLiteral("earlier"));
    w().bbTest->click();
    EXPECT_TRUE(w().sbAbfrage->isChecked());
    EXPECT_TRUE(w().Timer1->isActive());
    EXPECT_TRUE(w().bbTest->isEnabled());  // it ends the test
    EXPECT_EQ(lines(), QStringList{"Ausgangstest ist gestartet"});

    ticksUntilIdle(50);
    EXPECT_EQ(lines(),
              (QStringList{"Ausgangstest ist gestartet", "Ausgang ist AUS, warte auf EIN...",
                           "Ausgang hat umgeschaltet !", "---------OK---------",
                           "Ausgangstest ist beendet"}));
    EXPECT_FALSE(w().sbAbfrage->isChecked());
    EXPECT_FALSE(w().Timer1->isActive());
    expectMonitoringControls(true);
    EXPECT_TRUE(w().bbSend->isEnabled());
}

// With no touch the test times out, and TestState returns to 0 on the 39th tick.
TEST_F(ServiceWindow, OutputTestTimesOutOnThe39thTick) {
    w().bbTest->click();
    EXPECT_EQ(ticksUntilIdle(100), 39);
    const QStringList l = lines();
    EXPECT_EQ(l.mid(l.size() - 2), (QStringList{"Timeout...", "Ausgangstest ist beendet"}));
    EXPECT_FALSE(w().Timer1->isActive());
    expectMonitoringControls(true);
}

// When the device goes silent on the second tick, the read fails. That ends the test and
// monitoring, resets TestState and leaves bbSend disabled until a read succeeds.
TEST_F(ServiceWindow, AFailingReadDuringATestEndsTheTestAndMonitoring) {
    w().bbTest->click();
    w().Timer1Timer();
    device().setSilent(true);
    w().Timer1Timer();
    // After the read's error lines the test ends with its message, and
    // monitoring ends as a release of the toggle ends it.
    const QStringList l = lines();
    EXPECT_EQ(l.mid(l.size() - 2), (QStringList{"Keine oder falsche Antwort vom Gerät !!!",
                                                "Ausgangstest ist beendet"}));
    EXPECT_FALSE(w().Timer1->isActive());
    EXPECT_FALSE(w().sbAbfrage->isChecked());
    EXPECT_EQ(w().values().TestState, 0);
    expectMonitoringControls(true);
    EXPECT_TRUE(w().bbTest->isEnabled());
    EXPECT_FALSE(w().bbSend->isEnabled());  // the last read failed

    // The next operation works once the device answers again.
    device().setSilent(false);
    w().bbTest->click();
    EXPECT_TRUE(w().Timer1->isActive());
    EXPECT_EQ(lines(), QStringList{"Ausgangstest ist gestartet"});
}

// Releasing the toggle during a test ends it without the "beendet" line. All controls, bbSend
// included, come back enabled.
TEST_F(ServiceWindow, ReleasingMonitoringDuringATestEndsItSilently) {
    w().bbTest->click();
    w().Timer1Timer();
    w().sbAbfrage->click();
    EXPECT_EQ(w().values().TestState, 0);
    EXPECT_EQ(lines(),
              (QStringList{"Ausgangstest ist gestartet", "Ausgang ist AUS, warte auf EIN..."}));
    expectMonitoringControls(true);
    EXPECT_TRUE(w().bbTest->isEnabled());
    EXPECT_TRUE(w().bbSend->isEnabled());
}

TEST_F(ServiceWindow, VersionCheckOutcomes) {
    struct Case {
        const char* name;
        std::uint8_t required;
        bool silent;
        int badChecks;
        QString lastLine;
        QString version;
        int beeps;
        bool yellow;
    };
    const Case cases[] = {
        {"compatible", 54, false, 0, "Manager-Software V5.40 ist kompatibel", "V4.2", 0, false},
        {"bad check", 54, false, 1, "FEHLER IN DER DATENÜBERTRAGUNG !!!", "V?.?", 1, false},
        {"no reply", 54, true, 0, "Keine oder falsche Antwort vom Gerät !!!", "V?.?", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // prompts outlives the loop, so the beep count is reset for each case.
        prompts.beeps = 0;
        device().setSilent(c.silent);
        device().corruptNextReplies(c.badChecks);
        w().bbReadVersion->click();
        EXPECT_EQ(lines().back(), c.lastLine);
        EXPECT_EQ(w().lblVersion->text(), c.version);
        // Only a good reply sets the required version, shown as "V5.4x" for 54. Both failures show
        // "V?.?".
        EXPECT_EQ(w().lblWVer->text(), c.silent || c.badChecks ? "V?.?" : "V5.4x");
        EXPECT_EQ(prompts.beeps, c.beeps);
        EXPECT_TRUE(w().bbReadVersion->isEnabled());
        EXPECT_NE(w().gbVersion->palette().color(QPalette::Window), QColor(Qt::yellow));
    }
}

// This needs its own bench, because the fixture's bench is built from DefaultBench when the
// fixture is constructed. A required version of 53 gives "V5.3x" and turns the group yellow.
TEST(ServiceWindowVersion, AnIncompatibleDeviceTurnsTheGroupYellow) {
    ClearPreferences();
    VirtualClock clock;
    BenchConfig config = DefaultBench();
    config.adapters.front().device->requiredVersion = 53;
    SimFtdi bench(config, clock);
    ScriptedPrompts prompts;
    TForm1 w(AppServices{bench, clock, prompts});
    w.FormShow();
    w.bbConnectClick();
    w.bbReadVersion->click();
    EXPECT_EQ(w.Memo1->toPlainText().split('\n').back(),
              "Falsche Manager-Software Version, benötige V5.3x !!!");
    EXPECT_EQ(w.gbVersion->palette().color(QPalette::Window), QColor(Qt::yellow));
}

TEST_F(ServiceWindow, InformationListsTheHistory) {
    w().Memo1->setPlainText(QStringLiteral("earlier"));
    w().bInfo->click();
    // The four lines replace the earlier memo text and come from the device history of the default
    // bench.
    EXPECT_EQ(lines(), (QStringList{"Erstmalig kalibriert am 14.03.24", "Prüfer: SIM",
                                    "Kalibrierungen: 3", "Update: 1"}));
}

// The fixture turns Warning off, yet a write still asks. With No the cell keeps its value; with
// Yes address 100 gets 200 and bWrite is enabled again.
TEST_F(ServiceWindow, EepromWriteAlwaysAsksAndUsesTheValuesShown) {
    TForm2& f = *form2;
    f.udAdress->setPosition(100);
    f.udData->setPosition(200);
    prompts.answers = {Prompts::Answer::No};
    f.bWrite->click();
    EXPECT_EQ(prompts.questions.size(), 1);  // even with Warning off
    EXPECT_NE(device().cell(100), 200);

    prompts.answers = {Prompts::Answer::Yes};
    f.bWrite->click();
    EXPECT_EQ(device().cell(100), 200);
    EXPECT_TRUE(f.bWrite->isEnabled());

    // Typed text that is not a whole number in the field's range is refused
    // with a line, before the question, even after the end of the edit
    // showed the clamped position; the field shows what was typed again.
    struct Typed {
        QLineEdit* edit;
        QString text;
        const char* line;
    };
    const std::uint8_t cell253 = device().cell(253);
    for (const Typed& t :
         {Typed{f.edAdress, "999", "Adress: \"999\" ist keine ganze Zahl von 0 bis 253."},
          Typed{f.edAdress, "-1", "Adress: \"-1\" ist keine ganze Zahl von 0 bis 253."},
          Typed{f.edData, "abc", "Data: \"abc\" ist keine ganze Zahl von 0 bis 255."},
          Typed{f.edData, "", "Data: \"\" ist keine ganze Zahl von 0 bis 255."}}) {
        SCOPED_TRACE(t.text.toStdString());
        // QLineEdit::setText does not emit textEdited or editingFinished, so both signals are
        // emitted by hand to act like typing and leaving the field.
        t.edit->setText(t.text);
        emit t.edit->textEdited(t.text);
        emit t.edit->editingFinished();
        // Questions and Memo1 are cleared for each case, so each refusal has to give exactly one
        // line and no question.
        prompts.questions.clear();
        w().Memo1->clear();
        prompts.answers = {Prompts::Answer::Yes};
        f.bWrite->click();
        EXPECT_TRUE(prompts.questions.isEmpty());
        EXPECT_EQ(lines(), QStringList{QString::fromUtf8(t.line)});
        EXPECT_EQ(t.edit->text(), t.text);
        // An arrow sets the position: the field holds a number again.
        t.edit == f.edAdress ? f.udAdress->stepDown() : f.udData->stepDown();
    }
    // 253 is the top of the address range. Its cell is unchanged, so none of the refused writes
    // reached the device.
    EXPECT_EQ(device().cell(253), cell253);

    // Ending an edit shows the position again.
    f.edAdress->setText("300");
    emit f.edAdress->textEdited("300");
    emit f.edAdress->editingFinished();
    EXPECT_EQ(f.edAdress->text(), "253");
}

// Reading addresses 240 to 242 lists each one in hex and decimal. An end below the start (239 <
// 240) lists nothing but still clears the earlier text.
TEST_F(ServiceWindow, EepromReadListsTheRange) {
    TForm2& f = *form2;
    f.udAdrStart->setPosition(240);
    f.udAdrEnd->setPosition(242);
    w().Memo1->setPlainText(QStringLiteral("earlier"));
    f.bRead->click();
    EXPECT_EQ(lines(),
              (QStringList{"Adr:240 -> 0x0E (14)", "Adr:241 -> 0x03 (3)", "Adr:242 -> 0x18 (24)"}));
    EXPECT_TRUE(f.bRead->isEnabled());

    f.udAdrEnd->setPosition(239);
    w().Memo1->setPlainText(QStringLiteral("earlier"));
    f.bRead->click();
    EXPECT_TRUE(lines().isEmpty());
}

}  // namespace

}  // namespace zaz
