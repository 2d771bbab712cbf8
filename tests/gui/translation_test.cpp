// Messages come out in the chosen language, German unless told otherwise,
// whatever the environment says.
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <cstdlib>

#include "core/text/translate.h"
#include "tests/gui/window_fixture.h"

namespace zaz {

namespace {

const QString kGerman = QString::fromUtf8("Warnhinweise wurden deaktiviert !");

class Translation : public ::testing::Test {
protected:
    // The locale variables are removed so the default language cannot come from the environment.
    void SetUp() override {
        for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "ZAZODUR_LANG"})
            unsetenv(name);
        ClearPreferences();
        form = std::make_unique<TForm1>(AppServices{api, clock, prompts});
    }
    void TearDown() override { UseLanguage(programDir, "de"); }

    // The console's answer to a command that turns the questions off.
    QString Answer() {
        // A Shift press fires the command without adding a character, so the memo holds only the
        // answer.
        form->Memo1->setPlainText("quibble no");
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(form->Memo1, &press);
        return form->Memo1->toPlainText();
    }

    const std::string programDir = QCoreApplication::applicationDirPath().toStdString();
    NoAdaptersApi api;
    VirtualClock clock;
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> form;
};

TEST_F(Translation, GermanByDefaultEnglishOnRequest) {
    EXPECT_EQ(Answer(), kGerman);

    // With no language argument, LanguageFromArguments must still lead to German; only an explicit
    // "en" switches.
    char program[] = "zazodur";
    char* argv[] = {program, nullptr};
    ASSERT_TRUE(UseLanguage(programDir, LanguageFromArguments(1, argv)));
    EXPECT_EQ(Answer(), kGerman);

    ASSERT_TRUE(UseLanguage(programDir, "en"));
    EXPECT_EQ(Answer(), "Warnings have been disabled!");
}

TEST_F(Translation, CaptionCarriesTheUntranslatedVersion) {
    // The caption is compared whole after show(), independent of the chosen language.
    form->show();
    EXPECT_EQ(form->windowTitle(), "ZI-Zazodur V5.40");
}

}  // namespace

}  // namespace zaz
