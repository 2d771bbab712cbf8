// Loading and saving settings files through the window's buttons, with the
// file dialogs answered by the test.
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "core/settings/settings_file.h"
#include "tests/common/test_files.h"
#include "tests/gui/window_fixture.h"

namespace {

namespace fs = std::filesystem;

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
        zaz::test::WriteWholeFile(file.toStdString(), text);
    }
    static std::string read(const QString& file) {
        return zaz::test::ReadWholeFile(file.toStdString());
    }
    void load(const QString& file) {
        prompts.fileNames.push_back(file);
        form->bbLoad->click();
    }
    void save(const QString& file) {
        prompts.fileNames.push_back(file);
        form->bbSave->click();
    }

    NoAdaptersApi api;
    zaz::VirtualClock clock;
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> form;
    fs::path folder;
};

TEST_F(SettingsFiles, SaveThenLoadGivesTheSameRecordAndComment) {
    write(path("start.ini"),
          "[settings]\nOutput=0x81\nOn=40\nOff=100\nDynTime=1500\nLED1Logic=18\nLED2Logic=165\n"
          "LED3Logic=129\nVibration=1\nLED1Bright=2\nLED2Bright=3\nLED3Bright=4\nFlashTime=50\n"
          "LG1=21\nLG2=106\nReaction=1\nLegend=Tür 3, Öffner\n");
    load(path("start.ini"));
    ASSERT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
    EXPECT_EQ(form->edComment->text(), QStringLiteral("Tür 3, Öffner"));
    EXPECT_EQ(form->edDynamisch->text(), QStringLiteral("1500ms"));
    form->set_var();
    const zaz::SettingsRecord shown = form->values().settings;
    EXPECT_EQ(shown[0], 0x81);

    save(path("saved.ini"));
    form->edComment->setText(QStringLiteral("anders"));
    form->values().settings = zaz::SettingsRecord{};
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
    EXPECT_EQ(form->values().settings[zaz::SettingsRecord::kReaction], 7);
    EXPECT_EQ(form->edComment->text(), QString());  // no Legend: the comment empties
    save(path("odd.ini"));
    zaz::SettingsFileData saved;
    std::string error;
    ASSERT_TRUE(zaz::LoadSettingsFile(path("odd.ini").toStdString(), saved, error)) << error;
    EXPECT_EQ(saved.record[zaz::SettingsRecord::kReaction], 2);
}

TEST_F(SettingsFiles, CancelledDialogsLoadAndWriteNothing) {
    form->edComment->setText(QStringLiteral("bleibt"));
    form->values().settings[zaz::SettingsRecord::kReaction] = 7;
    form->bbLoad->click();  // no file name: cancelled
    form->bbSave->click();
    EXPECT_EQ(form->edComment->text(), QStringLiteral("bleibt"));
    // The save gathered the controls before its dialog, as the window always did.
    EXPECT_NE(form->values().settings[zaz::SettingsRecord::kReaction], 7);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(SettingsFiles, FailuresAreShownWithTheFileNameAndChangeNothing) {
    write(path("plain"), "kein Ordner");
    save(path("plain") + QStringLiteral("/x.ini"));
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("nach ") + path("plain") +
                                           QStringLiteral("/x.ini kann nicht geschrieben werden")))
        << prompts.errors[0].toStdString();
    EXPECT_EQ(read(path("plain")), "kein Ordner");

    form->edComment->setText(QStringLiteral("bleibt"));
    const zaz::SettingsRecord before = form->values().settings;
    load(path("fehlt.ini"));
    ASSERT_EQ(prompts.errors.size(), 2);
    EXPECT_TRUE(prompts.errors[1].contains(path("fehlt.ini"))) << prompts.errors[1].toStdString();
    EXPECT_EQ(form->values().settings, before);
    EXPECT_EQ(form->edComment->text(), QStringLiteral("bleibt"));
}

}  // namespace
