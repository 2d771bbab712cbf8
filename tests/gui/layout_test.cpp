// The main window's and the EEPROM window's controls as they are built:
// names, texts, hints, ranges, first states and places, and the small
// widgets they are made of.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <optional>

#include "app/form2.h"
#include "app/translate_widgets.h"
#include "core/text/translate.h"
#include "tests/gui/window_fixture.h"

namespace zaz {

namespace {

class LayoutTest : public ::testing::Test {
protected:
    // Gives each test cleared preferences. The fixture builds a fresh main window for every test,
    // so no state carries over from one test to the next.
    LayoutTest() { ClearPreferences(); }

    NoAdaptersApi api;
    VirtualClock clock;
    ScriptedPrompts prompts;
    // Members are built in the order they are declared, so form comes after api, clock and
    // prompts. That way the references passed through AppServices point at objects that already
    // exist.
    TForm1 form{AppServices{api, clock, prompts}};
};

// The caption a control shows, whatever kind it is.
QString CaptionOf(QWidget* w) {
    // The four kinds are distinct widget classes, so the order of the casts does not matter.
    // Sliders, combo boxes, memos and spin buttons fall through to an empty string, which is why
    // the table can list "" as their caption.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

// One expected row per control. parent is matched against the objectName of the control's parent
// widget. tip is matched exactly, so "" means the control must have no hint at all.
struct ControlCase {
    const char* name;
    const char* parent;   // the group it sits in, or "Form1"
    const char* caption;  // nullptr where the stored record fills it in
    const char* tip;
    bool enabled;
    bool hidden;
};

// Texts are stored as UTF-8 because several contain umlauts or ß. Rows with a nullptr caption are
// only checked for parent, hint and states.
const ControlCase kControls[] = {
    {"gbPegel", "Form1", "Taster/Schaltpegel", "", true, false},
    {"tbLevel", "gbPegel", "", "", false, false},
    {"lblValues", "gbPegel", "0", "", true, false},
    {"bbKal", "gbPegel", "Kalibrieren (offen)",
     "Bezugswert (100%) für \"Nicht Betätigt\" einlernen", false, true},
    {"gbP", "gbPegel", "Prüfer #", "", true, false},
    {"edP2", "gbP", "0", "Prüfer #", true, false},
    {"rgTaster", "Form1", "Funktion", "Ausgangsfunktion", true, false},
    {"rgAusgang", "Form1", "Ausgang", "Ausgangslogik", true, false},
    {"edBlink", "gbLED", nullptr, "Intervall der Blinkzeit", true, false},
    {"udBlink", "gbLED", "", "Blinkzeit", true, false},
    {"tbLED2", "gbLED", "", "", true, false},
    {"gbOn", "Form1", "Ein", "", true, false},
    {"udOff", "gbOff", "", "", true, false},
    {"gbDeltaDigits", "Form1", "DeltaDigits(50/100/200ms)", "", true, true},
    {"edDeltaDigits", "gbDeltaDigits", nullptr, "", true, false},
    {"rgVibration", "Form1", "Vibration", "Haptische Wahrnehmung", true, true},
    {"rgReaction", "Form1", "Reaktion", "reaktionsgeschwindigkeit bei Betätigung", true, false},
    {"cbDeltaTast", "Form1", "Dynamische Tasterauswertung", "", true, true},
    {"gbSensitivity", "Form1", "Taster Empfindlichkeit", "", true, true},
    {"tbSensitivity", "gbSensitivity", "", "Taster Empfindlichkeit", true, false},
    {"Memo1", "Form1", "", "", true, false},
    {"gbStatus", "Form1", "Status", "", true, false},
    {"gbDongle", "Form1", "Dongle", "", true, false},
    {"cbCom", "gbDongle", "", "", true, false},
    {"bbSearchCom", "gbDongle", "", "Suche Ports...", true, false},
    {"bbConnect", "gbDongle", "&Verbinden", "Verbindung zum Gerät aktivieren", true, false},
    {"bbDisconnect", "gbDongle", "Trennen", "Verbindung zum Gerät trennen Bzw. Power On", false,
     false},
    {"gbVersion", "Form1", "Version", "", true, false},
    {"lblVersion", "gbVersion", "V?.?", "Taster Softwareversion", true, false},
    {"lblID", "gbVersion", "ID:", "Taster Hardware ID", true, false},
    {"lblWVer", "gbVersion", "V?.?", "Benötigte Version des Setup Managers", true, false},
    {"bbReadVersion", "gbVersion", "", "Versionszuordnung auslesen...", false, false},
    {"gbUpdate", "Form1", "Programm", "", true, false},
    {"bbUpdate", "gbUpdate", "&Update", "Prgramm flashen...", false, false},
    {"lblUpdate", "gbUpdate", "NICHT trennen!", "", true, true},
    {"edComment", "Form1", "Standardwerte", "Beschreibung zur Einstellung", true, false},
    {"gbFile", "Form1", "Datei", "", true, false},
    {"bbLoad", "gbFile", "Laden", "Alle Einstellungen aus Datei laden...", true, false},
    {"bbSave", "gbFile", "Speichern", "Alle Einstellungen in Datei speichern...", true, false},
    {"gbDevice", "Form1", "Taster", "", true, false},
    {"bbRead", "gbDevice", "Auslesen", "Alle Daten aus dem Taster auslesen...", false, false},
    {"sbAbfrage", "gbDevice", "", "Gerät dauernd auslesen...", false, false},
    {"bbSend", "gbDevice", "Übertragen", "Alle Einstellungen in den Taster übertragen", false,
     false},
    {"bInfo", "gbDevice", "Info", "", false, true},
    {"bbTest", "Form1", "&Test", "Ausgangstest", false, false},
    {"pbAktiv", "Form1", "", "", false, true},
    {"edCountFF", "Form1", "", "", false, true},
};

TEST_F(LayoutTest, ControlsCarryTheirTextsHintsGroupsAndFirstStates) {
    for (const ControlCase& c : kControls) {
        // Puts the control's name in every failure message from this pass of the loop.
        SCOPED_TRACE(c.name);
        QWidget* w = Find<QWidget>(&form, c.name);
        // An ASSERT inside the loop ends the whole test at the first control that cannot be found.
        // The remaining rows are then not checked.
        ASSERT_NE(w, nullptr);
        // The table's "Form1" only matches if the window itself carries that objectName. The names
        // are plain ASCII, so Latin-1 is enough here.
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(c.parent));
        if (c.caption) {
            EXPECT_EQ(CaptionOf(w), QString::fromUtf8(c.caption));
        }
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(c.tip));
        EXPECT_EQ(w->isEnabled(), c.enabled);
        // The window is never shown in this test, so isVisible would be false for every control.
        // isHidden is true only for controls hidden on purpose, which stay hidden when the window
        // appears.
        EXPECT_EQ(w->isHidden(), c.hidden);
    }
}

struct RangeCase {
    const char* name;
    int minimum;
    int maximum;
    // Left empty for controls whose starting value comes from elsewhere. Minimum and maximum are
    // still compared for those rows.
    std::optional<int> position;  // none where the stored record decides it
};

const RangeCase kRanges[] = {
    {"tbLevel", 14500, 16500, 14500},
    {"udDynamisch", 1, 500, 1},
    {"udBlink", 1, 25, 1},
    {"tbLED1", 1, 4, 1},
    {"tbLED3", 1, 4, 1},
    {"udOn", 0, 197, 0},
    {"udOff", 2, 199, 2},
    {"udDeltaDigits", 0, 15, 0},
    {"tbSensitivity", 0, 31, {}},
    {"pbAktiv", 0, 100, {}},
};

TEST_F(LayoutTest, RangesAndFirstPositions) {
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(c.name);
        QWidget* w = Find<QWidget>(&form, c.name);
        ASSERT_NE(w, nullptr);
        int minimum = 0, maximum = 0, position = 0;
        // Only sliders, UpDown spins and progress bars are read. A widget of any other kind keeps
        // 0, 0 and 0, which fails unless the row expects 0 to 0.
        if (auto* slider = qobject_cast<QSlider*>(w)) {
            minimum = slider->minimum(), maximum = slider->maximum(), position = slider->value();
        } else if (auto* spin = qobject_cast<UpDown*>(w)) {
            minimum = spin->minimum(), maximum = spin->maximum(), position = spin->position();
        } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
            minimum = bar->minimum(), maximum = bar->maximum(), position = bar->value();
        }
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
        if (c.position) {
            EXPECT_EQ(position, *c.position);
        }
    }
    EXPECT_EQ(form.tbLevel->tickInterval(), 2);
    // Brightness 1 is the brightest and stands at the top, where "max" is.
    EXPECT_TRUE(form.tbLED1->invertedAppearance());
    EXPECT_EQ(form.rgReaction->itemIndex(), 0);
    EXPECT_EQ(form.rgVibration->itemIndex(), 0);
    // Items are compared in order, because an item's index is the value the group reports.
    EXPECT_EQ(form.rgTaster->items(), QStringList({"Statisch", "Dynamisch", "FlipFlop"}));
    EXPECT_EQ(form.rgAusgang->items(), QStringList({"NO (Schließer)", "NC (Öffner)"}));
    EXPECT_EQ(form.rgReaction->items(),
              QStringList({"Schnell(50ms)", "Mittel(100ms)", "Langsam(200ms)"}));
    EXPECT_EQ(form.cbCom->count(), 0);
    // The edit takes a single character.
    EXPECT_EQ(form.edP1->maxLength(), 1);
    EXPECT_TRUE(form.edDynamisch->isReadOnly());
    EXPECT_TRUE(form.sbAbfrage->isCheckable());
    EXPECT_FALSE(form.edCountFF->hasFrame());
}

TEST_F(LayoutTest, LedGridHasItsColourAndRowBoxesAligned) {
    const auto boxes = form.gbLED->findChildren<QCheckBox*>();
    // Three colour columns times eight rows gives 24 boxes, and two row groups times seven rows
    // gives 14. findChildren searches the whole subtree, so any extra checkbox anywhere in gbLED
    // changes this count.
    EXPECT_EQ(boxes.size(), 24 + 14);
    for (int k = 0; k < 8; ++k) {
        for (int c = 0; c < 3; ++c) {
            QCheckBox* box = form.cbLED[c][k];
            ASSERT_NE(box, nullptr);
            // Colours are numbered from 1 and rows from 0, so c = 0 with k = 5 must be named
            // "cbLED1_5".
            EXPECT_EQ(box->objectName(), QStringLiteral("cbLED%1_%2").arg(c + 1).arg(k));
            EXPECT_TRUE(box->text().isEmpty());
            // Every box shares its y with the red box of its own row and its x with the row-0 box
            // of its own colour. Together these checks make the boxes form a grid.
            EXPECT_EQ(box->y(), form.cbLED[0][k]->y());
            EXPECT_EQ(box->x(), form.cbLED[c][0]->x());
        }
        // The condition tests k and not only g, so for k = 7 the loop body never runs. Only rows 0
        // to 6 get the two row boxes, which gives the 14 counted above. For g = 1 and k = 3 the
        // expected name is "cb2_3on".
        for (int g = 0; k < 7 && g < 2; ++g) {
            QCheckBox* box = form.cbRowOn[g][k];
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), QStringLiteral("cb%1_%2on").arg(g + 1).arg(k));
            EXPECT_EQ(box->toolTip(), QStringLiteral("LED-Reihe %1 aktiv").arg(g + 1));
            EXPECT_EQ(box->y(), form.cbLED[0][k]->y());
        }
    }
    QStringList labels;
    // Collects the texts of every label in the subtree. The check below only asks that each listed
    // text is present, so extra labels are allowed.
    for (QLabel* l : form.gbLED->findChildren<QLabel*>()) labels << l->text();
    for (const char* text :
         {"Taster Ein->", "Taster Aus->", "Ausgang Ein->", "Ausgang Aus->", "Eingang#1->",
          "Eingang#2->", "EIN->", "<Blink>", "R", "G", "B", "1", "2", "Helligkeit", "max", "min"}) {
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    }
    // "max" is level with the top of the bars.
    for (QLabel* l : form.gbLED->findChildren<QLabel*>()) {
        // If no label reads "max" this loop checks nothing. Its presence is already required by
        // the list above.
        if (l->text() == "max") {
            EXPECT_EQ(l->y(), form.tbLED1->y());
        }
    }
}

TEST_F(LayoutTest, StatusPicturesStartHiddenAndOffPicturesShareTheLampsPlace) {
    const char* names[] = {"imgI1",   "imgI2",   "imgL1",   "imgL2", "imgL3",
                           "imgL1ws", "imgL2ws", "imgL3ws", "imgT",  "imgQ"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The search starts at gbStatus, so each picture must sit somewhere inside the status
        // group.
        auto* image = Find<QLabel>(form.gbStatus, name);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->isHidden());
        // Each picture must already carry its image even though it is hidden.
        EXPECT_FALSE(image->pixmap().isNull());
    }
    // Each "ws" picture takes exactly the rectangle of its lamp, so showing one in place of the
    // other does not move anything.
    EXPECT_EQ(form.imgL1ws->geometry(), form.imgL1->geometry());
    EXPECT_EQ(form.imgL3ws->geometry(), form.imgL3->geometry());
    EXPECT_NE(form.imgL1->geometry(), form.imgL2->geometry());
    // QPixmap has no equality operator, so both pixmaps are converted to images before comparing
    // them.
    EXPECT_NE(form.imgL1->pixmap().toImage(), form.imgL2->pixmap().toImage());
}

// Controls that are on screen together must neither overlap nor stick out of
// their group, with the administrator controls shown or not.
TEST_F(LayoutTest, VisibleControlsFitTheirGroupsWithoutOverlap) {
    for (bool admin : {false, true}) {
        SCOPED_TRACE(admin ? "administrator" : "user");
        // The same checks run once with the administrator controls hidden and once with them
        // shown.
        form.showAdminControls(admin);
        // The search is recursive, so every nested group acts as a parent in turn. The window is
        // appended so that its direct children are checked as well.
        QList<QWidget*> parents = form.findChildren<QWidget*>();
        parents << &form;
        for (QWidget* parent : parents) {
            // The inner parts of radio groups and spin buttons are left out of the check.
            if (qobject_cast<RadioGroup*>(parent) || qobject_cast<UpDown*>(parent)) continue;
            QList<QWidget*> shown;
            for (QObject* o : parent->children()) {
                auto* w = qobject_cast<QWidget*>(o);
                // Controls hidden on purpose and child windows are skipped, because neither is
                // laid out inside the parent.
                if (w && !w->isHidden() && !w->isWindow()) shown << w;
            }
            for (int i = 0; i < shown.size(); ++i) {
                const QWidget* a = shown[i];
                // geometry() is given in the parent's coordinates and rect() starts at 0,0, so
                // both rectangles use the same origin.
                EXPECT_TRUE(parent->rect().contains(a->geometry()))
                    << a->objectName().toStdString() << " sticks out of "
                    << parent->objectName().toStdString();
                // Starting at i + 1 checks each pair once. Rectangles that only touch, such as a
                // spin button placed right after its edit, do not intersect.
                for (int j = i + 1; j < shown.size(); ++j) {
                    EXPECT_FALSE(a->geometry().intersects(shown[j]->geometry()))
                        << a->objectName().toStdString() << " overlaps "
                        << shown[j]->objectName().toStdString();
                }
            }
        }
    }
}

// The width a control needs to show its whole caption; 0 when it has none.
int WidthNeeded(QWidget* w) {
    // The results are rough widths in pixels, taken from the control's own font.
    const QFontMetrics metrics = w->fontMetrics();
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        // The & only marks the keyboard shortcut and is not drawn, so "&Update" is measured as
        // "Update". An icon adds its width plus 4, and 8 more is allowed for the margins.
        return metrics.horizontalAdvance(b->text().remove('&')) + icon + 8;
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        // The size hint of a checkbox or radio button already includes its indicator.
        return w->sizeHint().width();
    }
    if (auto* l = qobject_cast<QLabel*>(w)) return metrics.horizontalAdvance(l->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return metrics.horizontalAdvance(g->title()) + 16;
    // Any other kind of control returns 0, so it always passes the width check.
    return 0;
}

TEST_F(LayoutTest, CaptionsAreNotCutOff) {
    // Radio items get their width from their group's layout.
    for (RadioGroup* group : form.findChildren<RadioGroup*>()) group->layout()->activate();
    // Every widget in the window is checked, hidden ones included, each against its current width.
    for (QWidget* w : form.findChildren<QWidget*>()) {
        EXPECT_LE(WidthNeeded(w), w->width())
            << CaptionOf(w).toStdString() << " in " << w->objectName().toStdString();
    }
}

TEST_F(LayoutTest, WindowIsFixedWithoutMaximiseAndKnowsItsDialogsAndTimer) {
    // Equal minimum and maximum sizes fix the window's size.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);

    ASSERT_NE(form.Timer1, nullptr);
    EXPECT_EQ(form.Timer1->objectName(), "Timer1");
    // The interval is in milliseconds. The timer must not be running before anything starts it.
    EXPECT_EQ(form.Timer1->interval(), 400);
    EXPECT_FALSE(form.Timer1->isActive());

    // Entries are "description|pattern" pairs joined by "|". The open dialog lists the same pair
    // twice.
    EXPECT_EQ(form.dlgOpen.filter, "Einstellungen (*.ini)|*.ini|Einstellungen (*.ini)|*.ini");
    EXPECT_EQ(form.dlgSave.filter, "Einstellungen (*.ini)|*.ini");
    EXPECT_EQ(form.dlgOpen.defaultSuffix, "ini");
    EXPECT_EQ(form.dlgSave.defaultSuffix, "ini");
    EXPECT_EQ(form.dlgOpenHex.filter, "code (*.hex)|*.hex");
}

// Switches the catalog for one test and back to German afterwards.
class LanguageScope {
public:
    // The destructor restores the default language even when an ASSERT leaves the test early,
    // because leaving the test body still destroys the object.
    explicit LanguageScope(const char* language) { UseLanguage(Dir(), language); }
    ~LanguageScope() { UseLanguage(Dir(), kDefaultLanguage); }

private:
    // Catalogs are looked up in the program's own folder. This needs the QApplication that main
    // creates before any test runs.
    static std::string Dir() { return QCoreApplication::applicationDirPath().toStdString(); }
};

// Looks the German source text up in whichever catalog is current.
QString Translated(const char* source) { return QString::fromStdString(Translate(source)); }

TEST_F(LayoutTest, TranslationChangesCaptionsAndHintsButNotDataOrPictures) {
    LanguageScope english("en");
    // Stops the test when the lookup returns the German text unchanged. Without this guard, every
    // comparison below would pass trivially against German texts.
    ASSERT_NE(Translated("&Verbinden"), "&Verbinden") << "English catalog not found";
    // The comment text and the port entry added below are data. Translating the window must leave
    // both of them untouched.
    const QString comment = form.edComment->text();
    form.cbCom->addItem("123");

    TranslateWidgetTree(&form);

    EXPECT_EQ(form.bbConnect->text(), Translated("&Verbinden"));
    EXPECT_EQ(form.bbConnect->toolTip(), Translated("Verbindung zum Gerät aktivieren"));
    EXPECT_EQ(form.gbFile->title(), Translated("Datei"));
    EXPECT_EQ(form.rgTaster->item(1)->text(), Translated("Dynamisch"));
    EXPECT_EQ(form.edComment->text(), comment);
    EXPECT_EQ(form.cbCom->itemText(0), "123");
    EXPECT_FALSE(form.imgL1->pixmap().isNull());

    // Works on a copy, so the form's own open-dialog spec keeps its German filter.
    FileDialogSpec spec = form.dlgOpen;
    TranslateFileDialogSpec(spec);
    const QString entry = Translated("Einstellungen (*.ini)|*.ini");
    EXPECT_EQ(entry, "Settings (*.ini)|*.ini");
    // The filter is translated one pair at a time and joined again with "|". That turns the
    // doubled German pair into "Settings (*.ini)|*.ini|Settings (*.ini)|*.ini".
    EXPECT_EQ(spec.filter, entry + "|" + entry);
}

TEST(UpDownTest, ClampsStepsAndFollowsItsEdit) {
    QLineEdit edit;
    UpDown spin;
    spin.setRange(0, 3);
    spin.setAssociate(&edit);
    int clicks = 0;
    UpDown::Button last = UpDown::Button::Up;
    // Counts every clicked signal and keeps the direction of the most recent one.
    QObject::connect(&spin, &UpDown::clicked, [&](UpDown::Button b) { ++clicks, last = b; });

    // A position outside 0 to 3 is clamped to 3 and written into the edit. Setting it from code
    // sends no clicked signal.
    spin.setPosition(9);
    EXPECT_EQ(spin.position(), 3);
    EXPECT_EQ(edit.text(), "3");
    EXPECT_EQ(clicks, 0);

    spin.stepUp();  // at the end: stays, still reports
    EXPECT_EQ(spin.position(), 3);
    EXPECT_EQ(clicks, 1);

    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Down in the edit acts like the down button: the position goes from 3 to 2, the text follows,
    // and a click is reported.
    QCoreApplication::sendEvent(&edit, &down);
    EXPECT_EQ(spin.position(), 2);
    EXPECT_EQ(edit.text(), "2");
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(last, UpDown::Button::Down);

    // setText does not count as editing, so it clears the field without moving the position.
    // insert then acts as typing.
    edit.setText("");
    edit.insert("1");  // typed: the position follows, the text stays as typed
    EXPECT_EQ(spin.position(), 1);
    edit.setText("");
    // A text that is not a number leaves the position at 1.
    edit.insert("x");
    EXPECT_EQ(spin.position(), 1);
    edit.setText("");
    edit.insert("70");
    EXPECT_EQ(spin.position(), 3);
    // 70 is clamped to 3 for the position, while the edit keeps what was typed. Typing never
    // reports a click.
    EXPECT_EQ(edit.text(), "70");
    EXPECT_EQ(clicks, 2);
}

TEST(RadioGroupTest, ReportsOnlyTheUsersChangeOfItem) {
    RadioGroup group("Gruppe", {"a", "b", "c"});
    int clicks = 0;
    QObject::connect(&group, &RadioGroup::clicked, [&clicks] { ++clicks; });
    // An index past the last of the three items is clamped to 2. Setting it from code is not
    // reported.
    group.setItemIndex(7);
    EXPECT_EQ(group.itemIndex(), 2);
    EXPECT_EQ(clicks, 0);
    group.item(2)->click();  // already chosen
    EXPECT_EQ(clicks, 0);
    group.item(0)->click();
    EXPECT_EQ(group.itemIndex(), 0);
    EXPECT_EQ(clicks, 1);
}

class Form2Test : public LayoutTest {
protected:
    // Built after the base-class members, so the main window it is handed already exists.
    TForm2 form2{form};
};

TEST_F(Form2Test, LayoutRangesAndHiddenStart) {
    EXPECT_EQ(form2.windowTitle(), "EEprom");
    EXPECT_TRUE(form2.isHidden());
    // Closing the EEPROM window must not end the application.
    EXPECT_FALSE(form2.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(form2.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form2.windowFlags() & Qt::WindowMaximizeButtonHint);
    const std::pair<const char*, const char*> captions[] = {
        {"gbWrite", "WriteEEprom"}, {"GroupBox1", "ReadEEprom"},
        {"Label1", "Adress"},       {"Label2", "Data"},
        {"Label3", "from"},         {"Label4", "to"},
        {"bWrite", "Write"},        {"bRead", "Read"},
        {"edAdress", "0"},          {"edData", "0"},
        {"edAdrStart", "0"},        {"edAdrEnd", "0"}};
    for (const auto& [name, caption] : captions) {
        QWidget* w = Find<QWidget>(&form2, name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(CaptionOf(w), caption) << name;
    }
    EXPECT_EQ(form2.bWrite->parentWidget(), form2.gbWrite);
    EXPECT_EQ(form2.edAdrEnd->parentWidget(), form2.GroupBox1);
    // The address spin stops at 253, while the data and range spins cover 0 to 255.
    EXPECT_EQ(form2.udAdress->maximum(), 253);
    for (UpDown* spin : {form2.udData, form2.udAdrStart, form2.udAdrEnd}) {
        EXPECT_EQ(spin->minimum(), 0);
        EXPECT_EQ(spin->maximum(), 255);
    }
    // Spin buttons sit right against their edits.
    EXPECT_EQ(form2.udData->x(), form2.edData->geometry().right() + 1);
    EXPECT_EQ(form2.udData->y(), form2.edData->y());

    form2.show();
    // Closing the window only hides it again.
    form2.close();
    EXPECT_TRUE(form2.isHidden());
}

TEST_F(Form2Test, StartSpinCarriesTheEndAlongButTypingDoesNot) {
    form2.udAdrStart->stepUp();
    // Stepping the start from 0 to 1 moves the end to 1 as well, text included.
    EXPECT_EQ(form2.udAdrEnd->position(), 1);
    EXPECT_EQ(form2.edAdrEnd->text(), "1");

    form2.edAdrStart->setText("");
    form2.edAdrStart->insert("7");
    EXPECT_EQ(form2.udAdrStart->position(), 7);
    // A typed start of 7 does not touch the end, which stays at 1.
    EXPECT_EQ(form2.udAdrEnd->position(), 1);

    form2.udAdrStart->stepDown();
    EXPECT_EQ(form2.udAdrStart->position(), 6);
    EXPECT_EQ(form2.edAdrStart->text(), "6");
    // Stepping the start down from 7 to 6 sets the end to 6. The end takes the start's new value
    // rather than being shifted by one step.
    EXPECT_EQ(form2.udAdrEnd->position(), 6);

    form2.udAdrEnd->stepUp();  // the end alone does not move the start
    EXPECT_EQ(form2.udAdrStart->position(), 6);
}

}  // namespace

namespace {

// Whether `text` shows whole in `label` as laid out (no wrapping of its own).
bool ShowsWhole(const QLabel* label, const QString& text) {
    const QRect room = label->contentsRect();
    // Without a word-wrap flag, each line is laid out whole, so an over-long line gives a
    // rectangle wider than the room. The "\n" in the text still splits it into two lines.
    const QRect needed = label->fontMetrics().boundingRect(room, int(label->alignment()), text);
    return room.contains(needed);
}

}  // namespace

// The administrator's values line with the widest numbers it can hold, and
// the EEPROM window's groups with their contents, in German and English.
TEST(LayoutLanguages, ValuesLineAndEepromGroupsShowWhole) {
    const std::string programDir = QCoreApplication::applicationDirPath().toStdString();
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(language);
        // Both languages must load. Every window below is built after the switch.
        ASSERT_TRUE(UseLanguage(programDir, language));
        // Each language starts from cleared preferences and a fresh pair of windows.
        ClearPreferences();
        NoAdaptersApi api;
        VirtualClock clock;
        ScriptedPrompts prompts;
        TForm1 form{AppServices{api, clock, prompts}};
        TForm2 form2{form};
        form.FormCreate();
        TranslateWidgetTree(&form2);
        const QString widest =
            "T:65535   Temp:65535   TK:65535\nTref:65535   Ton:65535   Toff:65535";
        EXPECT_TRUE(ShowsWhole(form.lblValues, widest));
        EXPECT_FALSE(form.lblValues->geometry().intersects(form.gbP->geometry()));
        EXPECT_FALSE(form.lblValues->geometry().intersects(form.bbKal->geometry()));

        for (QGroupBox* group : {form2.gbWrite, form2.GroupBox1}) {
            EXPECT_TRUE(form2.rect().contains(group->geometry()))
                << group->objectName().toStdString();
            // The frame's bottom line stays below every control of the group.
            const QRect inside = group->rect().adjusted(0, 0, 0, -2);
            // Only the group's direct children are checked. The inner parts of spin buttons and
            // similar widgets are left out.
            for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                EXPECT_TRUE(inside.contains(child->geometry()))
                    << child->objectName().toStdString();
            }
            // Uses the same 16-pixel allowance for the frame as WidthNeeded gives group titles.
            const int titleWidth = group->fontMetrics().horizontalAdvance(group->title()) + 16;
            EXPECT_LE(titleWidth, group->width()) << group->title().toStdString();
        }
    }
    // Puts the German catalog back for the tests that follow, since this test holds no
    // LanguageScope.
    UseLanguage(programDir, "de");
}

}  // namespace zaz
