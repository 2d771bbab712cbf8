// The firmware update from the window, on the simulated bench in virtual
// time: every way out leaves the window unlocked with the seven device
// buttons disabled, and the link and the device as they should be.
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "core/link/connect.h"
#include "tests/core/update_bench.h"
#include "tests/gui/window_fixture.h"

namespace zaz {

// Readable failures for texts of the window.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace {

using Answer = Prompts::Answer;
using Mode = SimDevice::Mode;

// Writes 02 33 7A at 0x30 and 40 at 0xBF: three blocks.
const QByteArray kThreeBlocks = ":0300300002337A1E\r\n:0100BF004000\r\n:00000001FF\r\n";
const QByteArray kNotHex = ":0300300002337A1E\r\nhello\r\n";

// A window on its own bench, the device woken for the manager over the
// window's link as after a connect, the seven device buttons enabled.
struct UpdateWindow {
    UpdateWindow() {
        ClearPreferences();
        form = std::make_unique<TForm1>(AppServices{wire, clock, prompts});
        form->FormShow();
        form->EnsureLink();
        PowerUpForService(form->link(), form->values().LinkHandle);
        for (QPushButton* b : sevenButtons()) b->setEnabled(true);
    }
    std::vector<QPushButton*> sevenButtons() const {
        return {form->bbRead,    form->bbSend,        form->bbKal, form->bbTest,
                form->sbAbfrage, form->bbReadVersion, form->bInfo};
    }
    QString file(const char* name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    QStringList logLines() const { return form->Memo1->toPlainText().split('\n'); }
    SimDevice& device() { return *bench.device(); }

    // The window after any way out past the risk question.
    void expectUnlocked() {
        EXPECT_TRUE(form->isEnabled());
        EXPECT_FALSE(form->bbUpdate->isHidden());
        EXPECT_TRUE(form->lblUpdate->isHidden());
        EXPECT_EQ(form->Memo1->palette().color(QPalette::Base),
                  QApplication::palette(form->Memo1).color(QPalette::Base));
        for (QPushButton* b : sevenButtons())
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }

    VirtualClock clock;
    SimFtdi bench{DefaultBench(), clock};
    test::WireRecorder wire{bench};
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
};

TEST(WindowUpdate, NoToTheRiskQuestionChangesNothing) {
    UpdateWindow w;
    const FtHandle handle = w.form->values().LinkHandle;
    w.form->Memo1->clear();
    w.wire.writes.clear();
    w.prompts.answers = {Answer::No};

    w.form->bbUpdate->click();

    ASSERT_EQ(w.prompts.questions.size(), 1);
    EXPECT_TRUE(w.prompts.questions[0].startsWith("ACHTUNG:\nDas Update wird auf eigene Gefahr"));
    EXPECT_TRUE(w.form->Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(w.wire.writes.empty());
    EXPECT_EQ(w.form->values().LinkHandle, handle);
    for (QPushButton* b : w.sevenButtons()) EXPECT_TRUE(b->isEnabled());
    EXPECT_FALSE(w.form->bbUpdate->isHidden());
    EXPECT_EQ(w.device().mode(), Mode::Manager);
}

TEST(WindowUpdate, CompletedTransferReopensTheLinkAndLeavesOnlyTheOutcome) {
    UpdateWindow w;
    const FtHandle before = w.form->values().LinkHandle;
    w.form->values().Warning = false;  // no question at all
    w.prompts.fileNames = {w.file("fw.hex", kThreeBlocks)};

    w.form->bbUpdate->click();

    EXPECT_TRUE(w.prompts.questions.isEmpty());
    EXPECT_EQ(w.logLines(), (QStringList{"Programmierung erfolgreich!", "Bitte neu verbinden!"}));
    EXPECT_NE(w.form->values().LinkHandle, 0u);
    EXPECT_NE(w.form->values().LinkHandle, before);
    EXPECT_TRUE(w.bench.adapter(0).isOpen());
    EXPECT_EQ(w.device().flash()[0x31], 0x33);
    EXPECT_EQ(w.device().flash()[0xBF], 0x40);
    EXPECT_EQ(w.device().bootloader().blocksProgrammed(), 3);
    EXPECT_TRUE(w.form->pbAktiv->isHidden());
    EXPECT_EQ(w.form->pbAktiv->maximum(), 3);
    EXPECT_EQ(w.form->pbAktiv->palette().color(QPalette::Highlight), QColor(0, 0, 255));
    EXPECT_EQ(w.form->comColour(), ComColour::Window);
    EXPECT_EQ(w.prompts.beeps, 1);
    w.expectUnlocked();
}

TEST(WindowUpdate, EachOtherWayOutLeavesTheWindowAsItShould) {
    struct Case {
        const char* name;
        std::function<void(UpdateWindow&)> arrange;
        const char* lastLine;
        bool linkOpen;
        bool comRed;
        Mode mode;
        bool progressVisible;
    };
    const std::vector<Case> cases = {
        {"link cannot be opened",
         [](UpdateWindow& w) {
             w.form->bbSearchCom->click();  // closes the link
             w.form->values().ComPort = 12345;
         },
         "-> schalte Gerät in den Updatemodus !", false, true, Mode::Manager, false},
        // The adapter counts as gone: its link is closed, not kept dead.
        {"read error after the command",
         [](UpdateWindow& w) { w.wire.failReadsFrom = w.wire.reads + 1; },
         "Der Adapter antwortet nicht mehr: Vorgang abgebrochen, Adapter prüfen und neu "
         "verbinden !",
         false, false, Mode::Bootloader, false},
        {"dialog cancelled", [](UpdateWindow&) {},
         "Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!", false, false,
         Mode::Bootloader, false},
        {"file is not Intel HEX",
         [](UpdateWindow& w) { w.prompts.fileNames = {w.file("bad.hex", kNotHex)}; },
         "Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!", true, false,
         Mode::Bootloader, false},
        {"transfer aborted",
         [](UpdateWindow& w) {
             w.device().bootloader().faults().oddAnswerBlock = 1;
             w.prompts.fileNames = {w.file("fw.hex", kThreeBlocks)};
         },
         "Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!", true, false,
         Mode::Bootloader, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateWindow w;
        w.prompts.answers = {Answer::Yes};
        c.arrange(w);

        w.form->bbUpdate->click();

        EXPECT_EQ(w.logLines().last(), c.lastLine);
        EXPECT_EQ(w.form->values().LinkHandle != 0, c.linkOpen);
        EXPECT_EQ(w.form->comColour() == ComColour::Red, c.comRed);
        EXPECT_EQ(w.device().mode(), c.mode);
        EXPECT_EQ(w.form->pbAktiv->isVisibleTo(w.form.get()), c.progressVisible);
        EXPECT_EQ(w.device().bootloader().blocksProgrammed(), c.progressVisible ? 1 : 0);
        w.expectUnlocked();
    }
}

TEST(WindowUpdate, CancelledUpdateCanBeStartedAgain) {
    UpdateWindow w;
    w.form->values().Warning = false;
    w.form->bbUpdate->click();  // dialog cancelled: device stays in its bootloader
    EXPECT_EQ(w.form->values().LinkHandle, 0u);
    ASSERT_EQ(w.device().mode(), Mode::Bootloader);

    // The bootloader ignores the update-mode command, whose answer then
    // times out: still counts as in update mode, and the file goes out.
    w.prompts.fileNames = {w.file("fw.hex", kThreeBlocks)};
    w.form->bbUpdate->click();
    EXPECT_EQ(w.logLines(), (QStringList{"Programmierung erfolgreich!", "Bitte neu verbinden!"}));
    EXPECT_EQ(w.device().flash()[0x30], 0x02);
}

TEST(WindowUpdate, CloseRequestDuringTheTransferIsRefused) {
    UpdateWindow w;
    CloseCounter counter;
    w.form->installEventFilter(&counter);
    w.form->values().Warning = false;
    w.prompts.fileNames = {w.file("fw.hex", kThreeBlocks)};
    // Delivered when the transfer lets pending events run before a block.
    QCoreApplication::postEvent(w.form.get(), new QCloseEvent);

    w.form->bbUpdate->click();

    EXPECT_EQ(counter.closes, 0);
    EXPECT_EQ(w.logLines(), (QStringList{"Programmierung erfolgreich!", "Bitte neu verbinden!"}));
    // Afterwards the window can be closed again.
    QCoreApplication::postEvent(w.form.get(), new QCloseEvent);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.closes, 1);
    w.form->removeEventFilter(&counter);
}

}  // namespace

}  // namespace zaz
