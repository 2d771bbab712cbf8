// The settings record through the editor: record -> SetFormA -> controls ->
// set_var -> record, and the editor's own handlers.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <utility>
#include <vector>

#include "tests/gui/window_fixture.h"

namespace zaz {

namespace {

using Bytes = std::vector<std::pair<int, std::uint8_t>>;

// A record every control can show as it is: it must come back unchanged.
constexpr std::array<std::uint8_t, 16> kBase = {
    0x15,              // Dynamisch, NO, delta digits 5, dynamic key evaluation off
    0x00, 0x96,        // 150 ms
    0x12, 0xA5, 0x81,  // LED colours
    40,   100,         // on 20 %, off 50 %
    1,                 // vibration on
    2,    3,    4,     // brightness
    50,                // blink 0.5 s
    0x15, 0x6A,        // LED rows
    1};                // reaction "Mittel(100ms)"

// One table row: byte overrides applied to kBase, whether gbSensitivity is visible before
// SetFormA, the texts and visibility expected afterwards, and the bytes that set_var may change
// relative to the input record (not kBase). An empty out means the record must come back byte for
// byte.
struct BindingCase {
    const char* name;
    Bytes in;                // bytes that differ from kBase
    bool sensitivityDevice;  // gbSensitivity set visible, as a read leaves it
    std::vector<std::pair<const char*, const char*>> texts;  // after SetFormA
    std::vector<std::pair<const char*, bool>> shown;         // set visible after SetFormA
    Bytes out;  // where set_var's record differs from the input
};

// clang-format off
const BindingCase kCases[] = {
    {"valid record round trips", {}, false,
     {{"edDynamisch", "150ms"}, {"edOn", "20%"}, {"edOff", "50%"}, {"edBlink", "0.5s"},
      {"edDeltaDigits", "48 / 96 / 192"}},
     {{"edDynamisch", true}, {"udDynamisch", true}, {"rgAusgang", true}, {"gbOn", true},
      {"gbOff", true}, {"gbDeltaDigits", false}},
     {}},
    {"on level above off level stops two steps below", {{6, 150}, {7, 140}}, false,
     {{"edOn", "69%"}, {"edOff", "70%"}}, {}, {{6, 138}}},
    {"off level 0 shows 1% and pushes the on level to 0", {{7, 0}}, false,
     {{"edOff", "1%"}, {"edOn", "0%"}}, {}, {{6, 0}, {7, 2}}},
    {"dynamic time truncated to 10 ms steps", {{1, 0}, {2, 155}}, false,
     {{"edDynamisch", "150ms"}}, {}, {{2, 150}}},
    {"dynamic time 0 becomes 10 ms", {{1, 0}, {2, 0}}, false, {{"edDynamisch", "10ms"}}, {},
     {{2, 10}}},
    {"dynamic time 6000 ms clamped to 5000 ms", {{1, 0x17}, {2, 0x70}}, false,
     {{"edDynamisch", "5000ms"}}, {}, {{1, 0x13}, {2, 0x88}}},
    {"blink 5 becomes 0.1 s", {{12, 5}}, false, {{"edBlink", "0.1s"}}, {}, {{12, 10}}},
    {"blink 255 becomes 2.5 s", {{12, 255}}, false, {{"edBlink", "2.5s"}}, {}, {{12, 250}}},
    {"0xC9: Dynamisch, delta digits 2, key evaluation on, NC", {{0, 0xC9}}, false,
     {{"edDeltaDigits", "24 / 48 / 96"}},
     {{"gbDeltaDigits", true}, {"gbOn", false}, {"gbOff", false}, {"edDynamisch", true},
      {"rgAusgang", true}},
     {}},
    {"function 3 shows FlipFlop; the hidden output logic is still gathered", {{0, 0x83}},
     false, {}, {{"rgAusgang", false}, {"edDynamisch", false}, {"udDynamisch", false}},
     {{0, 0x82}}},
    {"Statisch hides the dynamic time but keeps it", {{0, 0x00}}, false, {},
     {{"edDynamisch", false}, {"udDynamisch", false}, {"rgAusgang", true}}, {}},
    {"out-of-range bytes go to the nearest end",
     {{8, 0xFE}, {9, 0}, {10, 9}, {13, 0xFF}, {15, 7}}, false, {}, {},
     {{8, 0}, {9, 1}, {10, 4}, {13, 0x7F}, {15, 2}}},
    {"sensitivity byte 0 is shown as 32", {{6, 0}}, true, {{"lblSensitivity", "32"}}, {}, {}},
    {"sensitivity byte 31 is shown as 1", {{6, 31}}, true, {{"lblSensitivity", "1"}}, {}, {}},
    {"sensitivity byte 60 is shown as 1 and collected as 31", {{6, 60}}, true,
     {{"lblSensitivity", "1"}}, {}, {{6, 31}}},
    {"measuring device collects byte 6 from the on level", {{6, 60}}, false,
     {{"lblSensitivity", "1"}, {"edOn", "30%"}}, {}, {}},
};
// clang-format on

SettingsRecord Record(const Bytes& changes, SettingsRecord rec) {
    // rec is taken by value, so the base record passed in is not modified; if two pairs name the
    // same index, the later one wins.
    for (const auto& [i, v] : changes) rec[i] = v;
    return rec;
}

// Reads the text of a line edit or label. Any other widget yields a marker that no expected text
// matches, so a case naming the wrong kind of control fails instead of passing.
QString ShownText(QWidget* w) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    return QStringLiteral("<not a text field>");
}

class Editor : public ::testing::Test {
protected:
    void SetUp() override { form = NewWindow(); }

    // Preferences are cleared before each window is built, so every window starts from the same
    // empty preferences and not from what an earlier window left.
    std::unique_ptr<TForm1> NewWindow() {
        ClearPreferences();
        return std::make_unique<TForm1>(AppServices{api, clock, prompts});
    }

    NoAdaptersApi api;
    VirtualClock clock;
    ScriptedPrompts prompts;
    // form is declared after the services, so it is destroyed before the api, clock and prompts it
    // was built from.
    std::unique_ptr<TForm1> form;
};

// Each case gets its own window, so visibility and positions left by one case cannot leak into the
// next. SCOPED_TRACE tags every failure with the case name.
TEST_F(Editor, RecordThroughControlsAndBack) {
    SettingsRecord base;
    base.bytes() = kBase;
    for (const BindingCase& c : kCases) {
        SCOPED_TRACE(c.name);
        auto window = NewWindow();
        // This is set before SetFormA because, per the table, this visibility decides whether byte
        // 6 is shown and gathered as sensitivity or as the on level. The last two cases both use
        // byte 6 = 60 and differ only here.
        window->gbSensitivity->setVisible(c.sensitivityDevice);
        const SettingsRecord in = Record(c.in, base);
        window->values().settings = in;

        window->SetFormA();
        for (const auto& [name, text] : c.texts)
            EXPECT_EQ(ShownText(Find<QWidget>(window.get(), name)), QString::fromUtf8(text))
                << name;
        for (const auto& [name, visible] : c.shown)
            EXPECT_EQ(!Find<QWidget>(window.get(), name)->isHidden(), visible) << name;

        // set_var gathers the controls back into values().settings. Every byte not named in out
        // must survive the trip unchanged.
        window->set_var();
        // Example: the 6000 ms case sets bytes 1 and 2 to 0x17 0x70 (0x1770 = 6000) and expects
        // 0x13 0x88 (0x1388 = 5000). This uses the same high-byte-first order as kBase's 0x00 0x96
        // for 150 ms.
        const SettingsRecord expected = Record(c.out, in);
        // Bytes are compared as ints so that failures print numbers, and the byte index shows
        // which one differs.
        for (std::size_t i = 0; i < SettingsRecord::kSize; ++i)
            EXPECT_EQ(int(window->values().settings[i]), int(expected[i])) << "byte " << i;
    }
}

// The texts follow the table's rules for zero bytes: off 0 shows 1%, dynamic time 0 shows 10ms,
// blink 5 or less shows 0.1s, and sensitivity 0 shows 32.
TEST_F(Editor, FirstRunShowsTheZeroRecord) {
    EXPECT_EQ(form->rgTaster->itemIndex(), 0);   // "Statisch"
    EXPECT_EQ(form->rgAusgang->itemIndex(), 0);  // "NO (Schließer)"
    EXPECT_FALSE(form->cbDeltaTast->isChecked());
    EXPECT_EQ(form->edDeltaDigits->text(), "8 / 16 / 32");
    EXPECT_EQ(form->edDynamisch->text(), "10ms");
    EXPECT_EQ(form->edOn->text(), "0%");
    EXPECT_EQ(form->edOff->text(), "1%");
    // The object name in the message pins down which of the nested check boxes was ticked.
    for (const auto& colour : form->cbLED)
        for (QCheckBox* box : colour)
            EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    for (const auto& row : form->cbRowOn)
        for (QCheckBox* box : row)
            EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_EQ(form->rgVibration->itemIndex(), 0);  // "Aus"
    // The brightness sliders read 1, not 0, just as the table collects an out-of-range brightness
    // byte of 0 as 1.
    for (QSlider* bar : {form->tbLED1, form->tbLED2, form->tbLED3}) EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(form->edBlink->text(), "0.1s");
    EXPECT_EQ(form->rgReaction->itemIndex(), 0);  // "Schnell(50ms)"
    EXPECT_EQ(form->lblSensitivity->text(), "32");
}

// udDynamischClick runs after setPosition so the edit shows 300ms before the double click. The
// click must then reset both the text and the value that set_var gathers.
TEST_F(Editor, DoubleClickOnDynamicTimeGoesBackTo150ms) {
    form->udDynamisch->setPosition(300);
    form->udDynamischClick();
    // sendEvent delivers synchronously, so the edit's handler has run before the next line.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->edDynamisch, &click);
    EXPECT_EQ(form->edDynamisch->text(), "150ms");
    form->set_var();
    EXPECT_EQ(form->values().settings.dynTime(), 150);
}

// Each byte step is half a percent (position 8 shows 4%). With off at 10, two steps up from on
// position 7 stop at 8, which is 10 minus 2.
TEST_F(Editor, ArrowsKeepTheOnLevelBelowTheOffLevel) {
    form->udOff->setPosition(10);
    form->udOffClick();
    form->udOn->setPosition(7);
    form->udOnClick();
    form->udOn->stepUp();
    form->udOn->stepUp();
    EXPECT_EQ(form->udOn->position(), 8);
    EXPECT_EQ(form->edOn->text(), "4%");
    // Off drops to 9, shown as 4.5%, and on is pushed down to 7 to keep the two-step gap.
    form->udOff->stepDown();
    EXPECT_EQ(form->udOn->position(), 7);
    EXPECT_EQ(form->edOff->text(), "4.5%");
}

// The texts are captured and the default locale restored before any check, so a failure cannot
// leave German formatting for later tests.
TEST_F(Editor, LevelTextsUseTheLocaleDecimalSeparator) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German));
    // Off is raised to 199 first so on positions 75 and 80 are not capped by the two-step rule. 75
    // gives 37.5 with a comma, and 80 gives a whole 40 with no decimal part.
    form->udOff->setPosition(199);
    form->udOn->setPosition(75);
    form->udOnClick();
    const QString halfStep = form->edOn->text();
    form->udOn->setPosition(80);
    form->udOnClick();
    const QString wholeStep = form->edOn->text();
    QLocale::setDefault(saved);
    EXPECT_EQ(halfStep, "37,5%");
    EXPECT_EQ(wholeStep, "40%");
}

// The table shows that delta digit d gives 8*(d+1) (0 gives 8, 2 gives 24, 5 gives 48). Three
// steps up from 0 therefore give 32 / 64 / 128.
TEST_F(Editor, ClicksUpdateTextsAndVisibility) {
    for (int i = 0; i < 3; ++i) form->udDeltaDigits->stepUp();
    EXPECT_EQ(form->edDeltaDigits->text(), "32 / 64 / 128");

    // Ticking key evaluation shows the delta group and hides both level groups, as in the 0xC9 row
    // of the table.
    form->cbDeltaTast->click();
    EXPECT_FALSE(form->gbDeltaDigits->isHidden());
    EXPECT_TRUE(form->gbOn->isHidden());
    EXPECT_TRUE(form->gbOff->isHidden());

    form->rgTaster->item(2)->click();  // "FlipFlop"
    EXPECT_TRUE(form->rgAusgang->isHidden());
    form->rgTaster->item(1)->click();  // "Dynamisch"
    EXPECT_FALSE(form->rgAusgang->isHidden());
    EXPECT_FALSE(form->edDynamisch->isHidden());

    // One blink step is 0.1 s, matching byte 12 counting in units of 10 ms (50 gives 0.5s).
    form->udBlink->stepUp();
    EXPECT_EQ(form->edBlink->text(), "0.2s");
}

// The slider is set to 0 and then 31 so that valueChanged fires for 31 even if it already held
// that value. Position 31 shows 32 and is gathered as byte 0. Once the group is hidden, byte kOn
// comes from udOn's position 50 instead.
TEST_F(Editor, SensitivityAtItsRightEndGathersByteZero) {
    form->gbSensitivity->setVisible(true);
    form->udOff->setPosition(100);
    form->udOn->setPosition(50);
    form->tbSensitivity->setValue(0);
    form->tbSensitivity->setValue(31);
    EXPECT_EQ(form->lblSensitivity->text(), "32");
    form->set_var();
    EXPECT_EQ(form->values().settings[SettingsRecord::kOn], 0);

    form->gbSensitivity->setVisible(false);  // a measuring device
    form->set_var();
    EXPECT_EQ(form->values().settings[SettingsRecord::kOn], 50);
}

}  // namespace

}  // namespace zaz
