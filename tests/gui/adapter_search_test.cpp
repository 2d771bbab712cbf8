// The adapter search and choice in the window, on the simulated bench.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "tests/gui/window_fixture.h"

namespace zaz {

namespace {

// kLarge lies above 2^31, so it checks that the port-ID is handled without a sign.
constexpr std::uint32_t kFirst = 111;
constexpr std::uint32_t kLarge = 4000000001u;

// The bench holds three adapters, and the type-6 one comes first. Only bench entries 1 and 2 are
// listed, so list index 1 is bench adapter 2.
BenchConfig TwoAdaptersBehindAnotherType() {
    BenchConfig bench;
    AdapterConfig other = DefaultAdapter(999);
    other.type = 6;  // not a usable type: skipped
    bench.adapters = {other, DefaultAdapter(kFirst), DefaultAdapter(kLarge)};
    return bench;
}

class AdapterSearch : public ::testing::Test {
protected:
    // Stored preferences are cleared before each test, so a choice stored by one test cannot leak
    // into the next.
    void SetUp() override { ClearPreferences(); }

    std::unique_ptr<TForm1> makeWindow(FtdiApi& api) {
        return std::make_unique<TForm1>(AppServices{api, clock, prompts});
    }

    VirtualClock clock;
    ScriptedPrompts prompts;
};

// Splits the log on newlines, one entry per line the window wrote.
QStringList LogLines(TForm1& w) { return w.Memo1->toPlainText().split('\n'); }

// The stored ComPort of 77 must survive a search that finds nothing. The device buttons are
// disabled, while file, search, log and key-group controls stay usable.
TEST_F(AdapterSearch, NoAdapterDisablesTheDeviceButtonsAndKeepsTheStoredChoice) {
    NoAdaptersApi api;
    auto w = makeWindow(api);
    w->values().ComPort = 77;
    w->FormShow();

    EXPECT_EQ(LogLines(*w), (QStringList{"------ Suche Ports ------", "0 Ports gefunden:",
                                         "-----------------------------------"}));
    EXPECT_EQ(w->cbCom->count(), 0);
    EXPECT_EQ(w->values().ComPort, 77u);
    for (QPushButton* b : {w->bbConnect, w->bbDisconnect, w->bbUpdate, w->bbRead, w->bbSend})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QWidget* c : {static_cast<QWidget*>(w->bbLoad), static_cast<QWidget*>(w->bbSave),
                       static_cast<QWidget*>(w->bbSearchCom), static_cast<QWidget*>(w->Memo1),
                       static_cast<QWidget*>(w->rgTaster)})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
}

// Two adapters attached whose USB devices this user may not open.
class DeniedAdaptersApi : public NoAdaptersApi {
public:
    // This is the only override, so the search lists no port but reports two refused adapters.
    std::uint32_t accessDeniedCount() override { return 2; }
};

TEST_F(AdapterSearch, AdaptersTheSystemRefusesAreCountedWithTheRemedyInTheLog) {
    DeniedAdaptersApi api;
    auto w = makeWindow(api);
    w->FormShow();
    // The log is cleared after FormShow's own search, so only the button's search is checked.
    w->Memo1->clear();

    w->bbSearchCom->click();  // through the button's wiring

    const QStringList lines = LogLines(*w);
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[1], "0 Ports gefunden:");
    EXPECT_EQ(lines[3],
              "2 FTDI-Adapter sind angeschlossen, aber der Zugriff darauf wird verweigert.");
    // The last line names the rules file and the group that gives access.
    EXPECT_TRUE(lines[4].contains("60-zazodur-adapters.rules") && lines[4].contains("plugdev"))
        << lines[4].toStdString();
    EXPECT_FALSE(w->bbConnect->isEnabled());
}

// The type-6 adapter is skipped, and numbering starts at 1 for the first usable adapter. No link
// is open yet, so read and send stay disabled.
TEST_F(AdapterSearch, ListsUsableAdaptersInLibraryOrderAndChoosesTheFirst) {
    VirtualClock benchClock;
    SimFtdi api(TwoAdaptersBehindAnotherType(), benchClock);
    auto w = makeWindow(api);
    w->FormShow();

    EXPECT_EQ(LogLines(*w),
              (QStringList{"------ Suche Ports ------", "2 Ports gefunden:", "1. port-ID: 111",
                           "2. port-ID: 4000000001", "-----------------------------------"}));
    ASSERT_EQ(w->cbCom->count(), 2);
    EXPECT_EQ(w->cbCom->currentIndex(), 0);
    EXPECT_EQ(w->values().ComPort, kFirst);
    for (QPushButton* b : {w->bbConnect, w->bbDisconnect, w->bbUpdate})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    for (QPushButton* b : {w->bbRead, w->bbSend, w->bbKal, w->bbTest, w->bbReadVersion})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // A port-ID above 2^31 is chosen without a sign, and opens its own adapter
    // although an adapter of another type stands ahead of it.
    w->cbCom->setCurrentIndex(1);
    EXPECT_EQ(w->values().ComPort, kLarge);
    EXPECT_TRUE(w->EnsureLink());
    // adapter(2) is the kLarge entry, so the open follows the port-ID and not its position on the
    // bench.
    EXPECT_TRUE(api.adapter(2).isOpen());
}

// The first EnsureLink opens the kFirst adapter, bench index 1. A search closes it and zeroes
// LinkHandle, but bbRead stays enabled. Choosing another entry also closes a reopened link.
TEST_F(AdapterSearch, SearchAndChoiceCloseTheLinkButKeepTheDeviceButtons) {
    VirtualClock benchClock;
    SimFtdi api(TwoAdaptersBehindAnotherType(), benchClock);
    auto w = makeWindow(api);
    w->FormShow();
    ASSERT_TRUE(w->EnsureLink());
    const FtHandle first = w->values().LinkHandle;
    ASSERT_TRUE(w->EnsureLink());  // a second operation reuses the open link
    EXPECT_EQ(w->values().LinkHandle, first);
    w->bbRead->setEnabled(true);  // as after a connect

    w->bbSearchComClick();
    EXPECT_EQ(w->values().LinkHandle, 0u);
    EXPECT_TRUE(w->bbRead->isEnabled());
    EXPECT_FALSE(api.adapter(1).isOpen());

    ASSERT_TRUE(w->EnsureLink());
    w->cbCom->setCurrentIndex(1);
    EXPECT_EQ(w->values().LinkHandle, 0u);
}

TEST_F(AdapterSearch, AnAbsentAdapterTurnsTheListRedAndLeavesTheLinkClosed) {
    VirtualClock benchClock;
    SimFtdi api(DefaultBench(), benchClock);
    auto w = makeWindow(api);
    w->FormShow();
    // 12345 matches no adapter on DefaultBench, so the open fails and the list turns red.
    w->values().ComPort = 12345;  // not attached

    EXPECT_FALSE(w->EnsureLink());
    EXPECT_EQ(w->values().LinkHandle, 0u);
    EXPECT_EQ(w->comColour(), ComColour::Red);

    // cbComChange takes the port-ID from the list's current entry again, so the link opens and the
    // list colour returns to Window.
    w->cbComChange();  // back to the listed adapter
    EXPECT_TRUE(w->EnsureLink());
    EXPECT_EQ(w->comColour(), ComColour::Window);
}

TEST_F(AdapterSearch, IdentityLabels) {
    NoAdaptersApi api;
    auto w = makeWindow(api);
    struct Case {
        std::uint8_t version;
        std::uint16_t id;
        std::uint8_t required;
        const char* versionText;
        const char* idText;
        const char* requiredText;
        bool vibration;
    };
    // The version byte shows as a tenth-step number: 42 gives V4.2. The id shows in decimal:
    // 0x1235 gives ID:4661. The required byte 54 gives V5.4x. In these two cases the vibration
    // group shows only for id 0x1235.
    for (const Case& c : {Case{42, 0x1235, 54, "V4.2", "ID:4661", "V5.4x", true},
                          Case{7, 0x1234, 53, "V0.7", "ID:4660", "V5.3x", false}}) {
        w->ShowDeviceIdentity(c.version, c.id, c.required);
        EXPECT_EQ(w->lblVersion->text(), c.versionText);
        EXPECT_EQ(w->lblID->text(), c.idText);
        EXPECT_EQ(w->lblWVer->text(), c.requiredText);
        EXPECT_EQ(!w->rgVibration->isHidden(), c.vibration);
    }
}

}  // namespace

}  // namespace zaz
