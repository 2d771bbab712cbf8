// Loading and saving settings files through the window's buttons, with the
// file dialogs answered by the test.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>

#include "core/settings/settings_file.h"
#include "tests/common/test_files.h"
#include "tests/gui/window_fixture.h"

namespace zaz {

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh window and a temporary folder named after the process id, so concurrent
// test processes use separate folders. The folder is removed before and after each test.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ClearPreferences();
        form = std::make_unique<TForm1>(AppServices{api, clock, prompts});
        folder = fs::temp_directory_path() / ("zaz_gui_files_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    QString path(const char* name) const {
        return QString::fromStdString((folder / name).string());
    }
    static void write(const QString& file, const std::string& text) {
        test::WriteWholeFile(file.toStdString(), text);
    }
    static std::string read(const QString& file) { return test::ReadWholeFile(file.toStdString()); }
    // The queued name is what the scripted prompts hand to the next file dialog. With nothing
    // queued the dialog counts as cancelled, which CancelledDialogsLoadAndWriteNothing relies on.
    void load(const QString& file) {
        prompts.fileNames.push_back(file);
        form->bbLoad->click();
    }
    void save(const QString& file) {
        prompts.fileNames.push_back(file);
        form->bbSave->click();
    }

    NoAdaptersApi api;
    VirtualClock clock;
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> form;
    fs::path folder;
};

// A hand-written file is loaded, the controls are gathered, the result is saved, comment and
// record are scrambled, and the file is reloaded. Record and non-ASCII comment must both come back
// exactly.
TEST_F(SettingsFiles, SaveThenLoadGivesTheSameRecordAndComment) {
    write(path("start.ini"),
          "[settings]\nOutput=0x81\nOn=40\nOff=100\nDynTime=1500\nLED1Logic=18\nLED2Logic=165\n"
          "LED3Logic=129\nVibration=1\nLED1Bright=2\nLED2Bright=3\nLED3Bright=4\nFlashTime=50\n"
          "LG1=21\nLG2=106\nReaction=1\nLegend=Tür 3, Öffner\n");
    load(path("start.ini"));
    ASSERT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
    EXPECT_EQ(form->edComment->text(), QStringLiteral("Tür 3, Öffner"));
    EXPECT_EQ(form->edDynamisch->text(), QStringLiteral("1500ms"));
    // The reference record is what the controls hold after gathering, not the bytes the file
    // named.
    form->set_var();
    const SettingsRecord shown = form->values().settings;
    EXPECT_EQ(shown[0], 0x81);

    save(path("saved.ini"));
    form->edComment->setText(QStringLiteral("anders"));
    // The zero record plus SetFormA moves the controls elsewhere, so the reload must set every
    // value rather than leave old ones standing.
    form->values().settings = SettingsRecord{};
    form->SetFormA();
    load(path("saved.ini"));
    EXPECT_EQ(form->values().settings, shown);
    EXPECT_EQ(form->edComment->text(), QStringLiteral("Tür 3, Öffner"));
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

TEST_F(SettingsFiles, TheEditorsRulesApplyWhenALoadedRecordIsSaved) {
    // Reaction 7 shows as the slowest speed, so a later save writes 2.
    write(path("odd.ini"), "[settings]\nReaction=7\nOff=140\nOn=120\nFlashTime=50\nDynTime=150\n");
    load(path("odd.ini"));
    // Right after the load the record still holds 7. Only the save, which gathers the controls,
    // turns it into 2, and LoadSettingsFile reads the written file back without the window.
    EXPECT_EQ(form->values().settings[SettingsRecord::kReaction], 7);
    EXPECT_EQ(form->edComment->text(), QString());  // no Legend: the comment empties
    save(path("odd.ini"));
    SettingsFileData saved;
    std::string error;
    ASSERT_TRUE(LoadSettingsFile(path("odd.ini").toStdString(), saved, error)) << error;
    EXPECT_EQ(saved.record[SettingsRecord::kReaction], 2);
}

TEST_F(SettingsFiles, AFileWithSomeKeysLoadsTheEditorsValuesForTheOthersAndSaysWhich) {
    write(path("part.ini"), "[settings]\nOff=100\nFlashTime=100\nLED2Bright=5\n");
    load(path("part.ini"));
    ASSERT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
    // Only three keys are given. LED2Bright 5 is pulled to 4, the top end the binding table also
    // uses for byte 10.
    const QStringList lines = form->Memo1->toPlainText().split('\n');
    // The file's own value that the editor changes keeps its line; the keys
    // the file lacks are named once, with what the editor took.
    EXPECT_TRUE(lines.contains("LED2Bright: 5 aus der Datei wird als 4 übernommen."))
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("aus der Datei").size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("Nicht in der Datei").size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(
        "Nicht in der Datei, der Editor nimmt: Output=0, DynTime=10, LED1Logic=0, LED2Logic=0, "
        "LED3Logic=0, On=0, Vibration=0, LED1Bright=1, LED3Bright=1, LG1=0, LG2=0, Reaction=0"))
        << lines.join('\n').toStdString();
    // The line tells what the editor holds.
    form->set_var();
    // The missing DynTime and LED1Bright take the editor's lowest values 10 and 1, while Off keeps
    // the file's 100.
    EXPECT_EQ(form->values().settings.dynTime(), 10);
    EXPECT_EQ(form->values().settings[SettingsRecord::kLed1Bright], 1);
    EXPECT_EQ(form->values().settings[SettingsRecord::kOff], 100);

    // A file with every key gets no such line.
    save(path("full.ini"));
    // The memo is cleared so that only the second load's lines are checked.
    form->Memo1->clear();
    load(path("full.ini"));
    EXPECT_FALSE(form->Memo1->toPlainText().contains("Nicht in der Datei"))
        << form->Memo1->toPlainText().toStdString();
}

// No file names are queued, so both dialogs cancel.
TEST_F(SettingsFiles, CancelledDialogsLoadAndWriteNothing) {
    form->edComment->setText(QStringLiteral("bleibt"));
    form->values().settings[SettingsRecord::kReaction] = 7;
    form->bbLoad->click();  // no file name: cancelled
    form->bbSave->click();
    EXPECT_EQ(form->edComment->text(), QStringLiteral("bleibt"));
    // The save gathered the controls before its dialog, as the window always did.
    EXPECT_NE(form->values().settings[SettingsRecord::kReaction], 7);
    // An empty folder shows that the cancelled save created no file.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(SettingsFiles, FailuresAreShownWithTheFileNameAndChangeNothing) {
    // plain is a file, so plain/x.ini cannot be written. The error must name the full path, and
    // the existing file must stay as it was.
    write(path("plain"), "kein Ordner");
    save(path("plain") + QStringLiteral("/x.ini"));
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("nach ") + path("plain") +
                                           QStringLiteral("/x.ini kann nicht geschrieben werden")))
        << prompts.errors[0].toStdString();
    EXPECT_EQ(read(path("plain")), "kein Ordner");

    form->edComment->setText(QStringLiteral("bleibt"));
    // Loading a missing file must leave record and comment as they were. Its error is the second
    // prompt and must name the path.
    const SettingsRecord before = form->values().settings;
    load(path("fehlt.ini"));
    ASSERT_EQ(prompts.errors.size(), 2);
    EXPECT_TRUE(prompts.errors[1].contains(path("fehlt.ini"))) << prompts.errors[1].toStdString();
    EXPECT_EQ(form->values().settings, before);
    EXPECT_EQ(form->edComment->text(), QStringLiteral("bleibt"));
}

}  // namespace

}  // namespace zaz
