// The window while device work runs: it repaints, drops the input aimed at
// it (nothing of it runs inside the operation or afterwards), keeps keyboard
// focus where the user left it, and is usable again after every fault.
// Operations are started through Qt's own event delivery, so the wiring from
// control to handler is what is tested. Virtual time throughout: the clock
// under the window is the program's own pumping clock over a virtual one.
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/form2.h"
#include "app/widgets/radio_group.h"
#include "app/window_clock.h"
#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "tests/gui/window_fixture.h"

namespace zaz {

namespace {

// Both windows shown, administrator mode on, questions off; the monitoring
// timer fires only when a test lets it.
struct BusyRig : WindowAccess {
    explicit BusyRig(bool connectFirst = true) : WindowAccess(window, bench) {
        ClearPreferences();
        QSettings("vandrel-electronic", "RO5").setValue("Admin", 1);
        window = std::make_unique<TForm1>(AppServices{bench, clock, prompts});
        form2 = std::make_unique<TForm2>(*window);
        window->setForm2(form2.get());
        window->show();
        form2->show();
        window->activateWindow();
        window->Timer1->setInterval(24 * 3600 * 1000);
        window->values().Warning = false;
        window->installEventFilter(&closes);
        pumpWith([] {});
        if (connectFirst) {
            window->bbConnect->click();
            EXPECT_TRUE(window->bbSend->isEnabled()) << "the connect before the test failed";
        }
        window->Memo1->clear();
    }
    ~BusyRig() {
        clock.setPump({});
        window->removeEventFilter(&closes);
        window->setForm2(nullptr);
    }

    bool anyLine(const QString& part) const {
        for (const QString& line : lines())
            if (line.contains(part)) return true;
        return false;
    }

    // Each pass of the windows' repaint runs `during` first, as if the
    // person acted at that moment, while the operation waits for the device.
    void pumpWith(std::function<void()> during) {
        clock.setPump([this, during](std::int64_t nowUs) {
            if (window->busy().busy() && inject && (!injectWhen || injectWhen())) {
                auto action = std::move(inject);
                inject = nullptr;
                action();
            }
            if (window->busy().busy()) during();
            window->busy().pumpAt(nowUs);
        });
    }
    // Runs `action` once, at the first repaint pass while `when` holds.
    void injectOnce(std::function<void()> action, std::function<bool()> when = {}) {
        inject = std::move(action);
        injectWhen = std::move(when);
    }
    // Lets what is still queued run, as the message loop would after the operation.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    VirtualClock virtualClock;
    WindowClock clock{virtualClock};
    SimFtdi bench{DefaultBench(), clock};
    ScriptedPrompts prompts;
    CloseCounter closes;
    std::unique_ptr<TForm1> window;
    std::unique_ptr<TForm2> form2;
    std::function<void()> inject;
    std::function<bool()> injectWhen;
};

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

TEST(BusyWindow, RepaintsAtLeastEvery100MsDuringASilentRead) {
    BusyRig rig;
    rig.device().setSilent(true);
    std::vector<std::int64_t> passes;
    rig.pumpWith([&] { passes.push_back(rig.virtualClock.nowUs()); });
    const std::int64_t start = rig.virtualClock.nowUs();
    Click(rig.w().bbReadVersion);
    const std::int64_t end = rig.virtualClock.nowUs();
    ASSERT_GE(end - start, 1'500'000);  // at least one whole read time-out
    ASSERT_FALSE(passes.empty());
    std::int64_t last = start;
    for (std::int64_t at : passes) {
        EXPECT_LE(at - last, 100'000);
        last = at;
    }
    EXPECT_LE(end - last, 100'000);
}

TEST(BusyWindow, BusyCursorOnlyWhileTheOperationRuns) {
    BusyRig rig;
    bool busyCursor = false;
    rig.pumpWith([&] {
        busyCursor = QApplication::overrideCursor() &&
                     QApplication::overrideCursor()->shape() == Qt::BusyCursor;
    });
    Click(rig.w().bbRead);
    EXPECT_TRUE(busyCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A close request, a click on Verbinden and its Alt+V during a flash that
// fails: the window stays open, no connect runs, the failure stays readable.
TEST(BusyWindow, FlashIgnoresACloseRequestAndClicksAndKeepsItsOutcome) {
    BusyRig rig;
    QTemporaryDir dir;
    const QString hex = dir.filePath("fw.hex");
    QFile file(hex);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(HexFile());
    file.close();
    rig.prompts.fileNames = {hex};
    rig.device().bootloader().faults().oddAnswerBlock = 1;
    rig.injectOnce(
        [&] {
            QCoreApplication::postEvent(rig.window.get(), new QCloseEvent);
            Click(rig.w().bbConnect);
            QTest::keyClick(rig.window.get(), Qt::Key_V, Qt::AltModifier);
            QTest::keyClick(rig.window.get(), Qt::Key_Space);
        },
        [&] { return rig.w().pbAktiv->isVisible(); });

    Click(rig.w().bbUpdate);
    BusyRig::settle();

    EXPECT_FALSE(rig.inject) << "the input was never injected";
    EXPECT_EQ(rig.closes.closes, 0);
    EXPECT_TRUE(rig.window->isVisible());
    EXPECT_TRUE(rig.anyLine("Fehler: Unbekannte Blockantwort"));
    EXPECT_EQ(rig.lines().value(rig.lines().size() - 1),
              "Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!");
    EXPECT_FALSE(rig.anyLine("Mit Gerät verbunden"));
    // Afterwards the window closes again.
    QCoreApplication::postEvent(rig.window.get(), new QCloseEvent);
    BusyRig::settle();
    EXPECT_EQ(rig.closes.closes, 1);
}

TEST(BusyWindow, MonitoringToggleClickedDuringACalibrationIsIgnored) {
    BusyRig rig;
    rig.injectOnce([&] { Click(rig.w().sbAbfrage); });
    Click(rig.w().bbKal);
    BusyRig::settle();
    EXPECT_FALSE(rig.inject);
    EXPECT_FALSE(rig.w().sbAbfrage->isChecked());
    EXPECT_FALSE(rig.w().Timer1->isActive());
    EXPECT_TRUE(rig.w().bbKal->isEnabled());
    EXPECT_TRUE(rig.anyLine("wieder herstellen"));
}

TEST(BusyWindow, ATimerTickDuringAnotherOperationIsRefused) {
    BusyRig rig;
    Click(rig.w().sbAbfrage);
    ASSERT_TRUE(rig.w().Timer1->isActive());
    Click(rig.w().sbAbfrage);
    ASSERT_FALSE(rig.w().Timer1->isActive());
    // A tick queued while the version check waits for the device.
    const std::uint32_t reads = rig.device().counter();
    rig.injectOnce([&] {
        rig.w().Timer1->setInterval(0);
        rig.w().Timer1->start();
    });
    Click(rig.w().bbReadVersion);
    rig.w().Timer1->stop();
    EXPECT_EQ(rig.device().counter(), reads);  // no settings read ran inside
    EXPECT_TRUE(rig.anyLine("ist kompatibel"));
}

// A click on the toggle during a tick stops monitoring once the tick's read
// has ended; so does one on Test during a test, which says so.
TEST(BusyWindow, StopClicksDuringATickStopAfterIt) {
    for (const bool test : {false, true}) {
        SCOPED_TRACE(test ? "output test" : "monitoring");
        BusyRig rig;
        Click(test ? rig.w().bbTest : rig.w().sbAbfrage);
        ASSERT_TRUE(rig.w().Timer1->isActive());
        QPushButton* stop = test ? rig.w().bbTest : rig.w().sbAbfrage;
        rig.injectOnce([&] { Click(stop); });
        rig.w().Timer1->setInterval(0);
        for (int i = 0; i < 50 && rig.w().Timer1->isActive(); ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(rig.inject);
        EXPECT_FALSE(rig.w().Timer1->isActive());
        EXPECT_FALSE(rig.w().sbAbfrage->isChecked());
        EXPECT_TRUE(rig.w().bbConnect->isEnabled());
        EXPECT_TRUE(rig.w().Memo1->isEnabled());
        EXPECT_EQ(rig.w().values().TestState, 0);
        EXPECT_EQ(rig.anyLine("Ausgangstest ist beendet"), test);
    }
}

TEST(BusyWindow, AdapterPulledDuringMonitoringLeavesEverythingUsable) {
    BusyRig rig;
    Click(rig.w().bbTest);  // monitoring with a running test
    ASSERT_TRUE(rig.w().Timer1->isActive());
    rig.bench.adapter(0).vanishAfterCalls(0);
    rig.w().Timer1->setInterval(0);
    for (int i = 0; i < 50 && rig.w().Timer1->isActive(); ++i) QCoreApplication::processEvents();
    ASSERT_FALSE(rig.w().Timer1->isActive());

    const QStringList lines = rig.lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[lines.size() - 2],
              "Der Adapter antwortet nicht mehr: Vorgang abgebrochen, Adapter prüfen und neu "
              "verbinden !");
    EXPECT_EQ(lines.last(), "Ausgangstest ist beendet");
    EXPECT_FALSE(rig.w().sbAbfrage->isChecked());
    EXPECT_EQ(rig.w().values().TestState, 0);
    for (QWidget* c : rig.w().monitoringControls()) {
        if (c == rig.w().bbSend) continue;  // enabled only after a good read
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    }
    EXPECT_TRUE(rig.w().bbTest->isEnabled());
    EXPECT_TRUE(rig.w().sbAbfrage->isEnabled());
    // The dead link is closed: the next operation opens the adapter afresh.
    EXPECT_EQ(rig.w().values().LinkHandle, 0u);
}

// An adapter that goes during an operation leaves no dead link behind, so
// the click after replugging it opens the adapter anew.
TEST(BusyWindow, AdapterPulledDuringAReadLeavesNoDeadLink) {
    BusyRig rig;
    ASSERT_NE(rig.w().values().LinkHandle, 0u);
    rig.bench.adapter(0).vanishAfterCalls(2);
    Click(rig.w().bbRead);
    EXPECT_TRUE(
        rig.anyLine("Der Adapter antwortet nicht mehr: Vorgang abgebrochen, Adapter prüfen und neu "
                    "verbinden !"));
    EXPECT_EQ(rig.w().values().LinkHandle, 0u);
}

TEST(BusyWindow, ConnectWorksAfterMonitoringLostItsDevice) {
    BusyRig rig;
    Click(rig.w().sbAbfrage);
    rig.device().setSilent(true);
    rig.w().Timer1->setInterval(0);
    for (int i = 0; i < 50 && rig.w().Timer1->isActive(); ++i) QCoreApplication::processEvents();
    ASSERT_FALSE(rig.w().Timer1->isActive());
    rig.device().setSilent(false);
    rig.w().Memo1->clear();
    Click(rig.w().bbConnect);
    EXPECT_EQ(rig.lines().value(0), "Mit Gerät verbunden. ID: 4661");
    EXPECT_TRUE(rig.w().values().ReplyOk);
    EXPECT_TRUE(rig.w().bbSend->isEnabled());
}

TEST(BusyWindow, FocusStaysOnTheVersionButtonAfterTheCheck) {
    for (const bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "connected" : "link cannot be opened");
        BusyRig rig;
        if (!connected) rig.bench.adapter(0).vanishAfterCalls(0);
        rig.w().bbReadVersion->setFocus();
        QTest::keyClick(rig.w().bbReadVersion, Qt::Key_Space);
        EXPECT_TRUE(rig.w().bbReadVersion->isEnabled());
        EXPECT_EQ(rig.window->focusWidget(), rig.w().bbReadVersion);
        // Space again runs the check again, never the update's question.
        rig.w().values().Warning = true;
        QTest::keyClick(rig.window->focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(rig.prompts.questions.isEmpty());
    }
}

TEST(BusyWindow, FocusGoesBackAfterTheWindowWasDisabledForTheConnect) {
    BusyRig rig(false);
    rig.w().bbConnect->setFocus();
    QTest::keyClick(rig.w().bbConnect, Qt::Key_Space);
    ASSERT_TRUE(rig.anyLine("Mit Gerät verbunden"));
    EXPECT_EQ(rig.window->focusWidget(), rig.w().bbConnect);
}

// Input during an operation: nothing of it runs, during or after.
struct InputCase {
    const char* name;
    std::function<void(BusyRig&)> start;
    std::function<void(BusyRig&)> input;
};

TEST(BusyWindow, InputDuringAnOperationNeverRuns) {
    const InputCase starts[] = {
        {"read", [](BusyRig& r) { Click(r.w().bbRead); }, {}},
        {"send", [](BusyRig& r) { Click(r.w().bbSend); }, {}},
        {"calibrate", [](BusyRig& r) { Click(r.w().bbKal); }, {}},
        {"version", [](BusyRig& r) { Click(r.w().bbReadVersion); }, {}},
        {"info", [](BusyRig& r) { Click(r.w().bInfo); }, {}},
        {"eeprom read",
         [](BusyRig& r) {
             r.form2->udAdrEnd->setPosition(1);
             Click(r.form2->bRead);
         },
         {}},
        {"connect", [](BusyRig& r) { Click(r.w().bbConnect); }, {}},
    };
    const InputCase inputs[] = {
        {"close request",
         {},
         [](BusyRig& r) { QCoreApplication::postEvent(r.window.get(), new QCloseEvent); }},
        {"EEPROM window close request",
         {},
         [](BusyRig& r) { QCoreApplication::postEvent(r.form2.get(), new QCloseEvent); }},
        {"click on the search", {}, [](BusyRig& r) { Click(r.w().bbSearchCom); }},
        {"click on Test", {}, [](BusyRig& r) { Click(r.w().bbTest); }},
        {"keys into the console",
         {},
         [](BusyRig& r) { QTest::keyClicks(r.w().Memo1, QStringLiteral("cedar")); }},
        {"Alt+V",
         {},
         [](BusyRig& r) { QTest::keyClick(r.window.get(), Qt::Key_V, Qt::AltModifier); }},
        {"wheel on the blink time",
         {},
         [](BusyRig& r) {
             QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(r.w().tbLED1, &wheel);
         }},
    };
    for (const InputCase& op : starts) {
        for (const InputCase& input : inputs) {
            SCOPED_TRACE(std::string(op.name) + " + " + input.name);
            BusyRig rig;
            const int brightness = rig.w().tbLED1->value();
            rig.injectOnce([&] { input.input(rig); });
            op.start(rig);
            BusyRig::settle();
            EXPECT_FALSE(rig.inject) << "the input was never injected";
            EXPECT_EQ(rig.closes.closes, 0);
            EXPECT_TRUE(rig.form2->isVisible());
            EXPECT_FALSE(rig.anyLine("Suche Ports"));
            EXPECT_FALSE(rig.anyLine("Ausgangstest"));
            EXPECT_FALSE(rig.w().Memo1->toPlainText().contains("cedar"));
            EXPECT_EQ(rig.w().tbLED1->value(), brightness);
            EXPECT_FALSE(rig.w().Timer1->isActive());
            EXPECT_TRUE(rig.w().isEnabled());
            if (std::string(op.name) != "connect") {
                EXPECT_FALSE(rig.anyLine("Mit Gerät verbunden"));
            }
        }
    }
}

// Every button clicked through Qt's event delivery reaches its own handler:
// the first log line or state change that handler makes.
struct ButtonCase {
    const char* button;
    bool inEepromWindow;
    std::function<void(BusyRig&, const QString& dir)> prepare;
    std::function<void(BusyRig&)> check;
};

void FirstLine(BusyRig& rig, const char* text) {
    EXPECT_TRUE(rig.lines().value(0).startsWith(QString::fromUtf8(text)))
        << rig.lines().join('\n').toStdString();
}

TEST(BusyWindow, EveryButtonReachesItsOwnHandler) {
    const ButtonCase cases[] = {
        {"bbSearchCom", false, {}, [](BusyRig& r) { FirstLine(r, "------ Suche Ports ------"); }},
        {"bbConnect", false, {}, [](BusyRig& r) { FirstLine(r, "Mit Gerät verbunden. ID: 4661"); }},
        {"bbDisconnect",
         false,
         {},
         [](BusyRig& r) {
             FirstLine(r, "Verbindung getrennt, Gerät im Betriebsmodus !");
             EXPECT_FALSE(r.w().bbRead->isEnabled());
         }},
        {"bbRead", false, {}, [](BusyRig& r) { FirstLine(r, "Gerät wurde ausgelesen!"); }},
        {"bbSend", false, {}, [](BusyRig& r) { FirstLine(r, "Übertrage die Einstellungen..."); }},
        {"bbKal",
         false,
         {},
         [](BusyRig& r) { FirstLine(r, "Referenz für Reaktion [langsam]..."); }},
        {"bbReadVersion", false, {}, [](BusyRig& r) { FirstLine(r, "Gerät V"); }},
        {"bInfo",
         false,
         {},
         [](BusyRig& r) { EXPECT_TRUE(r.lines().value(0).contains("kalibriert")); }},
        {"bbUpdate",
         false,
         {},
         [](BusyRig& r) { FirstLine(r, "-> schalte Gerät in den Updatemodus !"); }},
        {"sbAbfrage",
         false,
         {},
         [](BusyRig& r) {
             EXPECT_TRUE(r.w().Timer1->isActive());
             EXPECT_FALSE(r.w().bbConnect->isEnabled());
         }},
        {"bbTest", false, {}, [](BusyRig& r) { FirstLine(r, "Ausgangstest ist gestartet"); }},
        {"bbLoad", false,
         [](BusyRig& r, const QString& dir) {
             QFile file(dir + "/in.ini");
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("[settings]\r\nLegend=Probe\r\n");
             r.prompts.fileNames = {file.fileName()};
         },
         [](BusyRig& r) { EXPECT_EQ(r.w().edComment->text(), "Probe"); }},
        {"bbSave", false,
         [](BusyRig& r, const QString& dir) { r.prompts.fileNames = {dir + "/out.ini"}; },
         [](BusyRig& r) { EXPECT_TRUE(r.prompts.fileNames.empty()); }},
        {"bRead", true, {}, [](BusyRig& r) { FirstLine(r, "Adr:0 -> "); }},
        {"bWrite",
         true,
         {},
         [](BusyRig& r) {
             ASSERT_EQ(r.prompts.questions.size(), 1);
             EXPECT_TRUE(r.prompts.questions[0].contains("EEprom"));
         }},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.button);
        BusyRig rig;
        QTemporaryDir dir;
        if (c.prepare) c.prepare(rig, dir.path());
        QWidget* root =
            c.inEepromWindow ? static_cast<QWidget*>(rig.form2.get()) : rig.window.get();
        auto* button = root->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled() && button->isVisible());
        Click(button);
        c.check(rig);
        rig.w().Timer1->stop();
    }
}

// Console commands look only at what the user typed since the program last wrote.
TEST(BusyWindow, ConsoleCommandsIgnoreTheProgramsOwnLines) {
    BusyRig rig(false);
    rig.w().values().Warning = false;
    rig.w().log().addLine("Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!");
    rig.w().log().addLine("/home/tech/mango_fw/fw.hex");
    rig.w().Memo1->setFocus();
    rig.w().Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(rig.w().Memo1, Qt::Key_Return);
    QTest::keyClicks(rig.w().Memo1, QStringLiteral("quibble yes"));
    QTest::keyClick(rig.w().Memo1, Qt::Key_Space);
    EXPECT_TRUE(rig.w().values().Warning);
    EXPECT_FALSE(rig.w().values().DataOutput);
    EXPECT_EQ(rig.lines().value(0), "Warnhinweise wurden aktiviert !");

    // Copying an error line with Ctrl+C fires nothing.
    rig.w().log().addLine("Fehler: Datei /tmp/mango_fw/x.hex ist kein gueltges Hex-File");
    QTest::keyClick(rig.w().Memo1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(rig.w().values().DataOutput);
    EXPECT_TRUE(rig.anyLine("mango_fw"));

    // Words typed on different lines, in any case, still count.
    QTest::keyClicks(rig.w().Memo1, QStringLiteral("WISP"));
    QTest::keyClick(rig.w().Memo1, Qt::Key_Return);
    EXPECT_TRUE(rig.w().values().DataOutput);
}

TEST(BusyWindow, TabInTheConsoleMovesOn) {
    BusyRig rig;
    rig.w().Memo1->setFocus();
    QTest::keyClick(rig.w().Memo1, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), rig.w().Memo1);
    EXPECT_FALSE(rig.w().Memo1->toPlainText().contains('\t'));
}

// The name a focus stop is known by: a radio item by its group and index.
QString StopName(QWidget* w) {
    if (!w) return QStringLiteral("(none)");
    if (auto* group = qobject_cast<RadioGroup*>(w->parentWidget())) {
        for (int i = 0; i < group->count(); ++i)
            if (group->item(i) == w)
                return group->objectName() + QLatin1Char('/') + QString::number(i);
    }
    return w->objectName();
}

// Connected in administrator mode: every control that takes focus, in
// reading order, and around again.
TEST(BusyWindow, TabVisitsEveryControlInReadingOrder) {
    BusyRig rig;
    // The bench's device has vibration; the dynamic time shows only for "Dynamisch".
    QStringList expected = {"bbKal",         "edP1",         "edP2",       "edP3",
                            "rgTaster/0",    "rgAusgang/0",  "edOn",       "edOff",
                            "rgVibration/0", "rgReaction/0", "cbDeltaTast"};
    for (int k = 0; k < 8; ++k) {
        for (int c = 1; c <= 3; ++c) expected << QStringLiteral("cbLED%1_%2").arg(c).arg(k);
        for (int g = 1; k < 7 && g <= 2; ++g) expected << QStringLiteral("cb%1_%2on").arg(g).arg(k);
    }
    expected << "edBlink"
             << "tbLED1"
             << "tbLED2"
             << "tbLED3"
             << "cbCom"
             << "bbSearchCom"
             << "bbConnect"
             << "bbDisconnect"
             << "bbReadVersion"
             << "bbUpdate"
             << "edComment"
             << "bbLoad"
             << "bbSave"
             << "bbRead"
             << "sbAbfrage"
             << "bbSend"
             << "bInfo"
             << "bbTest"
             << "Memo1"
             << "bbKal";
    rig.w().bbKal->setFocus();
    QStringList visited = {StopName(QApplication::focusWidget())};
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << StopName(QApplication::focusWidget());
    }
    EXPECT_EQ(visited.join(' ').toStdString(), expected.join(' ').toStdString());
}

TEST(BusyWindow, UpdateModeWithoutAnswerSaysSoAndGoesOn) {
    BusyRig rig;
    rig.device().setSilent(true);
    Click(rig.w().bbUpdate);  // the file dialog is cancelled
    const QStringList lines = rig.lines();
    const int said = lines.indexOf("Keine Antwort auf den Updatemodus-Befehl!");
    const int mode = lines.indexOf("Gerät ist im Updatemodus!");
    EXPECT_GE(said, 0);
    EXPECT_GT(mode, said);
    EXPECT_TRUE(rig.anyLine("ABBRUCH des Updatevorganges!"));
}

TEST(BusyWindow, InfoWithoutALinkSaysTheDeviceIsNotConnected) {
    BusyRig rig(false);
    rig.w().bInfo->setEnabled(true);
    rig.bench.adapter(0).vanishAfterCalls(0);
    Click(rig.w().bInfo);
    EXPECT_EQ(rig.lines(), QStringList{"Gerät ist nicht verbunden!"});
}

// Another INI file chosen by mistake: said in a message box, and the editor
// keeps what it showed, so a following send cannot write values nobody chose.
TEST(BusyWindow, LoadingAFileWithoutSettingsSaysSo) {
    BusyRig rig(false);
    rig.w().edComment->setText("Standardwerte");
    const SettingsRecord before = rig.w().values().settings;
    QTemporaryDir dir;
    QFile file(dir.filePath("other.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[printer]\r\nPort=3\r\n");
    file.close();
    rig.prompts.fileNames = {file.fileName()};
    Click(rig.w().bbLoad);
    EXPECT_EQ(rig.prompts.errors,
              QStringList{QString("%1 enthält keine Einstellungen (kein Abschnitt [settings]).")
                              .arg(file.fileName())});
    EXPECT_EQ(rig.w().edComment->text(), "Standardwerte");
    EXPECT_EQ(rig.w().values().settings, before);
}

}  // namespace

namespace {

// A whole range on a device that has stopped answering: one line per cell
// tried, then the listing gives up instead of taking minutes.
TEST(BusyWindow, EepromRangeWithoutAnswersStopsAfterThreeCells) {
    BusyRig rig;
    rig.device().setSilent(true);
    rig.form2->udAdrStart->setPosition(0);
    rig.form2->udAdrEnd->setPosition(255);
    const std::int64_t start = rig.virtualClock.nowMs();
    Click(rig.form2->bRead);
    EXPECT_LT(rig.virtualClock.nowMs() - start, 15'000);
    const QStringList lines = rig.lines();
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    for (int a = 0; a < 3; ++a) EXPECT_TRUE(lines[a].startsWith(QString("Adr:%1 -> ").arg(a)));
    EXPECT_TRUE(lines[3].startsWith("3 Zellen nacheinander ohne Antwort"));
    EXPECT_TRUE(rig.form2->bRead->isEnabled());
}

// A failed fast measurement names the step, puts the reaction back, and the
// reaction group shows what the device holds.
TEST(BusyWindow, FailedFastMeasurementSaysSoAndPutsTheReactionBack) {
    BusyRig rig;
    const int before = rig.device().cell(15);
    ASSERT_EQ(rig.w().rgReaction->itemIndex(), before);
    rig.device().setMeasureFails(0, true);
    Click(rig.w().bbKal);
    EXPECT_TRUE(rig.anyLine("Abgleich Reaktion [schnell] fehlgeschlagen"));
    EXPECT_TRUE(rig.anyLine("bisherige Reaktion wieder herstellen..."));
    EXPECT_FALSE(rig.anyLine("Datum geschrieben"));
    EXPECT_EQ(rig.device().cell(15), before);
    EXPECT_EQ(rig.w().rgReaction->itemIndex(), before);
    EXPECT_TRUE(rig.w().bbKal->isEnabled());
}

}  // namespace

}  // namespace zaz
