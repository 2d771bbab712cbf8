// Texts at start in the chosen language, and console commands that leave
// their confirmation whole whatever key fired them.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "core/text/translate.h"
#include "tests/gui/window_fixture.h"

namespace zaz {

namespace {

class StartTexts : public ::testing::Test {
protected:
    void SetUp() override { ClearPreferences(); }
    // German is restored after each test so that later tests, which expect German by default, are
    // not affected by a case's language.
    void TearDown() override { UseLanguage(programDir, "de"); }

    // FormCreate is called here because the start texts checked below are expected only after it.
    std::unique_ptr<TForm1> NewWindow() {
        auto form = std::make_unique<TForm1>(AppServices{api, clock, prompts});
        form->FormCreate();
        return form;
    }

    const std::string programDir = QCoreApplication::applicationDirPath().toStdString();
    NoAdaptersApi api;
    VirtualClock clock;
    ScriptedPrompts prompts;
};

TEST_F(StartTexts, TheCommentsStartTextFollowsTheLanguageInAnyCase) {
    const struct {
        const char* language;
        const char* comment;
    } cases[] = {{"de", "Standardwerte"}, {"en", "Default values"}, {"EN", "Default values"}};
    for (const auto& c : cases) {
        UseLanguage(programDir, c.language);
        EXPECT_EQ(NewWindow()->edComment->text().toStdString(), c.comment) << c.language;
    }
}

// The memo holds a command with the cursor at its end, and each key press fires it. A printable
// key's character must land on a new line after the confirmation, while Backspace and Shift add
// nothing and must not erase any of it.
TEST_F(StartTexts, TheKeyThatFiresACommandGoesToANewLine) {
    const QString confirmation = QStringLiteral("Warnhinweise wurden deaktiviert !");
    const struct {
        Qt::Key key;
        const char* text;
        QString after;
    } cases[] = {
        {Qt::Key_X, "x", confirmation + QStringLiteral("\nx")},
        {Qt::Key_Backspace, "\b", confirmation},
        {Qt::Key_Shift, "", confirmation},
    };
    for (const auto& c : cases) {
        auto form = NewWindow();
        form->Memo1->setPlainText(QStringLiteral("quibble no"));
        form->Memo1->moveCursor(QTextCursor::End);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromLatin1(c.text));
        QCoreApplication::sendEvent(form->Memo1, &press);
        EXPECT_EQ(form->Memo1->toPlainText().toStdString(), c.after.toStdString()) << c.text;
    }
}

}  // namespace

}  // namespace zaz
