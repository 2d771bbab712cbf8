// Commands typed into the log console, driven by real key presses.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/form2.h"
#include "tests/gui/window_fixture.h"

namespace zaz {

namespace {

// One typed console command and what it must leave behind: the Admin preference stored before the
// window is built, the flags the window's values then hold, the preferences written, the console
// text, and whether Form2 is on show.
struct ConsoleCase {
    const char* typed;
    bool adminBefore;
    bool warning;
    bool admin;
    bool dataOutput;
    const char* storedWarning;  // nullptr: not written
    const char* storedAdmin;    // nullptr: as before
    const char* consoleAfter;   // nullptr: the typed text stays
    bool form2Shown;
};

// Matching ignores case and reads across a line break, as "LoTuS\nYES" shows. "lotus nothing" with
// Admin stored beforehand switches admin off and stores "0". "cedar" shows Form2 and leaves the
// typed text in place.
const ConsoleCase kCases[] = {
    {"quibble no", false, false, false, false, "0", nullptr, "Warnhinweise wurden deaktiviert !",
     false},
    {"quibble yes no", false, true, false, false, "1", nullptr, "Warnhinweise wurden aktiviert !",
     false},
    {"LoTuS\nYES", false, true, true, false, nullptr, "1", "...wurde aktiviert !", false},
    {"lotus yes no", false, true, false, false, nullptr, "0", "...wurde deaktiviert !", false},
    {"lotus nothing", true, true, false, false, nullptr, "0", "...wurde deaktiviert !", false},
    {"mango", false, true, false, true, nullptr, nullptr, "Datenausgabe wurde temporär aktiviert !",
     false},
    {"wisp", false, true, false, true, nullptr, nullptr, "Datenausgabe wurde temporär aktiviert !",
     false},
    {"cedar", false, true, false, false, nullptr, nullptr, nullptr, true},
    {"hello world", false, true, false, false, nullptr, nullptr, nullptr, false},
};

class Console : public ::testing::Test {
protected:
    // Admin is stored before TForm1 is built so that the window reads it. form2 is reset before
    // form is replaced, because form2 works on the old form.
    void Build(bool admin) {
        ClearPreferences();
        if (admin) QSettings("vandrel-electronic", "RO5").setValue("Admin", 1);
        form2.reset();
        form = std::make_unique<TForm1>(AppServices{api, clock, prompts});
        form2 = std::make_unique<TForm2>(*form);
        form->setForm2(form2.get());
    }

    // The default is Shift with no text, so the press types nothing and only triggers the command
    // check. sendEvent delivers the press synchronously, so its effects are visible on the next
    // line.
    void Press(int key = Qt::Key_Shift, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(form->Memo1, &press);
    }

    static QVariant Stored(const char* key) {
        return QSettings("vandrel-electronic", "RO5").value(key);
    }

    NoAdaptersApi api;
    VirtualClock clock;
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TForm2> form2;  // goes first: it works on form
};

// Setting the text alone runs nothing; the command fires on the next key press in the console.
TEST_F(Console, CommandsFireOnTheNextKey) {
    for (const ConsoleCase& c : kCases) {
        SCOPED_TRACE(c.typed);
        Build(c.adminBefore);
        form->Memo1->setPlainText(QString::fromUtf8(c.typed));
        Press();

        const ProgramValues& v = form->values();
        EXPECT_EQ(v.Warning, c.warning);
        EXPECT_EQ(v.Admin, c.admin);
        EXPECT_EQ(v.DataOutput, c.dataOutput);
        // A null storedWarning becomes an empty string, which equals toString() of an unset
        // setting, so "not written" is checked too.
        EXPECT_EQ(Stored("Warning").toString(), QString::fromUtf8(c.storedWarning));
        if (c.storedAdmin) {
            EXPECT_EQ(Stored("Admin").toString(), c.storedAdmin);
        }
        // Rows without an expected console text expect the typed text to stay unchanged.
        const char* after = c.consoleAfter ? c.consoleAfter : c.typed;
        EXPECT_EQ(form->Memo1->toPlainText(), QString::fromUtf8(after));
        EXPECT_EQ(form2->isVisible(), c.form2Shown);
        // These admin-only controls are visible exactly when admin is on.
        for (QWidget* w : {static_cast<QWidget*>(form->bbKal), static_cast<QWidget*>(form->bInfo),
                           static_cast<QWidget*>(form->cbDeltaTast)})
            EXPECT_EQ(!w->isHidden(), c.admin) << w->objectName().toStdString();
        // lblValues is checked only in rows that write Admin.
        if (c.storedAdmin) {
            EXPECT_EQ(!form->lblValues->isHidden(), c.admin);
        }
    }
}

// A key that types text still runs the command first, and the typed character then lands after the
// confirmation.
TEST_F(Console, TheKeyStillReachesTheConsole) {
    Build(false);
    form->Memo1->setPlainText("quibble no");
    Press(Qt::Key_X, "x");
    EXPECT_FALSE(form->values().Warning);
    // On a line of its own: the confirmation stays whole.
    EXPECT_EQ(form->Memo1->toPlainText(), "Warnhinweise wurden deaktiviert !\nx");
}

// A double-click empties the console without running its commands and writes no preferences.
TEST_F(Console, DoubleClickOnlyClears) {
    Build(false);
    form->Memo1->setPlainText("quibble no\nlotus yes");
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->Memo1->viewport(), &click);
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(form->values().Warning);
    EXPECT_FALSE(form->values().Admin);
    EXPECT_FALSE(Stored("Warning").isValid());
    EXPECT_FALSE(Stored("Admin").isValid());
}

// Each added line goes after the previous ones, separated by a newline.
TEST_F(Console, LogLinesGoToTheEnd) {
    Build(false);
    form->log().addLine("eins");
    form->log().addLine("zwei");
    EXPECT_EQ(form->Memo1->toPlainText(), "eins\nzwei");
}

}  // namespace

}  // namespace zaz
