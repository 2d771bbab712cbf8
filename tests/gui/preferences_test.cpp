// The stored preferences: what a start loads and what a close writes back.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include "tests/gui/window_fixture.h"

namespace zaz {

namespace {

// Each test starts with ClearPreferences, so nothing stored by an earlier test can reach a start.
// Store and Stored both open QSettings with the same organisation and application names, so
// whatever a test writes is exactly what the window reads.
class Preferences : public ::testing::Test {
protected:
    void SetUp() override { ClearPreferences(); }

    // sync puts the value into the store before NewWindow builds a window that reads it.
    void Store(const QString& key, const QVariant& value) {
        QSettings store("vandrel-electronic", "RO5");
        store.setValue(key, value);
        store.sync();
    }
    static QVariant Stored(const QString& key) {
        return QSettings("vandrel-electronic", "RO5").value(key);
    }
    // The tests check values() right after this call, before any show. So the window has already
    // loaded the stored preferences by the time its constructor returns.
    std::unique_ptr<TForm1> NewWindow() {
        return std::make_unique<TForm1>(AppServices{api, clock, prompts});
    }

    NoAdaptersApi api;
    VirtualClock clock;
    ScriptedPrompts prompts;
};

// On a first run the store is empty: ComPort is 1, ComPortIndex is 0, Warning is on, Admin is off,
// the settings record is zero and the three edits show "0". After a close, ComPortIndex is -1
// because no adapter was found. The 16 setting bytes are stored under the keys "0" to "15". The
// flags Warning and Admin are never written.
TEST_F(Preferences, FirstRunTakesDefaultsAndCloseWritesAllButTheFlags) {
    auto form = NewWindow();
    const ProgramValues& v = form->values();
    EXPECT_EQ(v.ComPort, 1u);
    EXPECT_EQ(v.ComPortIndex, 0);
    EXPECT_TRUE(v.Warning);
    EXPECT_FALSE(v.Admin);
    EXPECT_EQ(v.settings, SettingsRecord{});
    for (QLineEdit* p : {form->edP1, form->edP2, form->edP3}) EXPECT_EQ(p->text(), "0");

    form->edP2->setText("7");
    form->values().settings[3] = 0x12;
    form->show();  // the search finds no adapter: nothing is selected
    form->close();

    EXPECT_EQ(Stored("ComPort").toInt(), 1);
    EXPECT_EQ(Stored("ComPortIndex").toInt(), -1);
    // Only byte 3 was edited, so only key "3" holds 0x12. Every other key holds 0.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Stored(QString::number(i)).toInt(), i == 3 ? 0x12 : 0) << "byte " << i;
    EXPECT_EQ(Stored("edP1").toString(), "0");
    EXPECT_EQ(Stored("edP2").toString(), "7");
    EXPECT_FALSE(Stored("Warning").isValid());
    EXPECT_FALSE(Stored("Admin").isValid());
}

TEST_F(Preferences, StoredValuesAreLoaded) {
    Store("Admin", 1);
    Store("Warning", 0);
    Store("ComPortIndex", 2);
    // 0x1A5 is 421. Its low 8 bits are 0xA5, which is the value checked for byte 3 below.
    Store("3", 0x1A5);  // only the low 8 bits count
    Store("6", 15);     // sensitivity position 16, where the layout left it
    Store("7", 100);
    Store("edP1", "A");
    auto form = NewWindow();

    const ProgramValues& v = form->values();
    EXPECT_TRUE(v.Admin);
    EXPECT_FALSE(v.Warning);
    EXPECT_EQ(v.ComPortIndex, 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(int(v.settings[i]), i == 3   ? 0xA5
                                      : i == 6 ? 15
                                      : i == 7 ? 100
                                               : 0)
            << "byte " << i;
    EXPECT_EQ(form->edP1->text(), "A");
    EXPECT_EQ(form->edP2->text(), "0");
    // Byte 6 was loaded as 15 and the label shows "17". So the label is set from the loaded value,
    // not only from a move of the bar.
    EXPECT_EQ(form->lblSensitivity->text(), "17");  // written even though the bar did not move
    // With Admin stored as 1, none of these four controls is hidden after a start.
    for (QWidget* w :
         {static_cast<QWidget*>(form->lblValues), static_cast<QWidget*>(form->bbKal),
          static_cast<QWidget*>(form->bInfo), static_cast<QWidget*>(form->cbDeltaTast)})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
}

// Each value has the wrong kind: a string where a number belongs, a 64-bit number outside int
// range, the strings "true" and "yes" for the flags, and a list for a text. Every one of them
// gives the same result as an empty store.
TEST_F(Preferences, ValuesOfTheWrongKindCountAsAbsent) {
    Store("ComPort", "abc");
    Store("ComPortIndex", qint64(5000000000));  // beyond 32 bits
    Store("Warning", "true");
    Store("Admin", "yes");
    Store("3", "x");
    Store("edP1", QStringList{"a", "b"});
    auto form = NewWindow();

    const ProgramValues& v = form->values();
    EXPECT_EQ(v.ComPort, 1u);
    EXPECT_EQ(v.ComPortIndex, 0);
    EXPECT_TRUE(v.Warning);
    EXPECT_FALSE(v.Admin);
    EXPECT_EQ(v.settings[3], 0);
    EXPECT_EQ(form->edP1->text(), "0");
}

// 4000000000 is above 2147483647, the largest signed 32-bit value. The test checks that the value
// loads, that a show and close with no adapter keeps it, and that a new window loads it again.
TEST_F(Preferences, PortIdAboveTheSignedRangeSurvivesARunWithoutAdapters) {
    Store("ComPort", 4000000000u);
    auto form = NewWindow();
    EXPECT_EQ(form->values().ComPort, 4000000000u);
    form->show();
    form->close();
    // reset destroys the first window before the second one reads the store.
    form.reset();

    EXPECT_EQ(NewWindow()->values().ComPort, 4000000000u);
}

}  // namespace

}  // namespace zaz
