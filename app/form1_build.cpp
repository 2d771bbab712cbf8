// Builds the main window's controls: names, German source texts, hints,
// ranges, initial states and places, and connects their events to the
// handlers. The texts are translated later, at start, as a whole window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include "app/form1.h"
#include "app/guarded.h"
#include "app/status_pictures.h"
#include "core/text/translate.h"

namespace zaz {

namespace {

// Window size in logical pixels; every place below is laid out inside it.
constexpr int kWindowWidth = 948;
// Every place below fits inside 948 by 612. The right-hand column starts at x 676 and its groups
// are 264 wide, so they end at 940, 8 pixels short of the width.
constexpr int kWindowHeight = 612;
// Both WindowFont and ConsoleFont use this point size, so the console text matches the size of the
// rest of the window.
constexpr int kFontPointSize = 9;
constexpr int kEditHeight = 22;
// MakeUpDown and BuildLevelGroup both use this width. Each spin control is placed right of its
// edit, and BuildLevelGroup takes it out of the edit's width.
constexpr int kSpinWidth = 17;
constexpr int kButtonHeight = 28;
// Timer1 gets this interval but is not started here. Each timeout later runs Timer1Timer as a Tick
// of the busy mechanism, about two and a half times a second.
constexpr int kTimerIntervalMs = 400;

// Maroon marks the version and ID labels. Red marks bbKal, bbDisconnect, bbSend and lblUpdate.
// Green marks bbConnect and bbRead. Blue marks bbUpdate.
const QColor kMaroon(128, 0, 0);
const QColor kRed(Qt::red);
const QColor kGreen(0, 128, 0);
const QColor kBlue(Qt::blue);

// The N_ source texts are German and contain umlauts and ß, so they are decoded as UTF-8 rather
// than Latin-1.
QString Text(const char* source) { return QString::fromUtf8(source); }

template <class W>
W* Named(W* widget, const char* name, QRect geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const char* title, QRect geometry) {
    return Named(new QGroupBox(Text(title), parent), name, geometry);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, QRect geometry,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = Named(new QLabel(Text(text), parent), name, geometry);
    label->setAlignment(align);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, QRect geometry,
                    bool readOnly) {
    auto* edit = Named(new QLineEdit(Text(text), parent), name, geometry);
    edit->setReadOnly(readOnly);
    return edit;
}

// A spin control sitting right against the edit that shows its value.
UpDown* MakeUpDown(QLineEdit* beside, const char* name, int minimum, int maximum) {
    // QRect::right() is left + width - 1, so the +1 puts the spin on the first pixel after the
    // edit. For edDynamisch at (130, 162, 78, 22) the spin lands at x 208, y 162, 17 by 22. It is
    // a sibling of the edit, not a child.
    QRect place(beside->geometry().right() + 1, beside->y(), kSpinWidth, beside->height());
    auto* spin = Named(new UpDown(beside->parentWidget()), name, place);
    spin->setRange(minimum, maximum);
    // Each spin starts at its minimum. For example, udOff starts at 2 and udDynamisch at 1,
    // whatever its edit shows at this point.
    spin->setPosition(minimum);
    return spin;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const char* tip,
                        QRect geometry) {
    auto* button = Named(new QPushButton(Text(text), parent), name, geometry);
    button->setToolTip(Text(tip));
    return button;
}

QPushButton* MakeGlyphButton(QWidget* parent, const char* name, const char* text, const char* tip,
                             QRect geometry, Glyph glyph) {
    QPushButton* button = MakeButton(parent, name, text, tip, geometry);
    button->setIcon(DrawGlyph(glyph));
    return button;
}

RadioGroup* MakeRadioGroup(QWidget* parent, const char* name, const char* title,
                           std::initializer_list<const char*> items, const char* tip,
                           QRect geometry) {
    QStringList texts;
    // Each item becomes one radio button of the group, in the order given; setItemIndex and
    // item(i) count from 0 in this order.
    for (const char* item : items) texts << Text(item);
    auto* group = Named(new RadioGroup(Text(title), texts, parent), name, geometry);
    group->setToolTip(Text(tip));
    return group;
}

void SetBold(QWidget* w) {
    QFont font = w->font();
    font.setBold(true);
    w->setFont(font);
}

void SetTextColour(QWidget* w, const QColor& colour, bool bold) {
    QPalette palette = w->palette();
    // Only the Active and Inactive groups are set, so the colour stays when the window loses
    // focus. The Disabled group is left as it was, so a disabled button still shows the palette's
    // greyed text.
    palette.setColor(QPalette::Active, QPalette::WindowText, colour);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    // WindowText colours labels and ButtonText colours push buttons. Setting both lets one helper
    // serve bbKal, bbConnect, lblVersion, lblUpdate and the rest.
    palette.setColor(QPalette::Active, QPalette::ButtonText, colour);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, colour);
    w->setPalette(palette);
    if (bold) SetBold(w);
}

void SetInitialState(QWidget* w, bool enabled, bool visible) {
    w->setEnabled(enabled);
    // Only hiding is done here. A visible child needs no show() call, because it appears when its
    // parent window is shown.
    if (!visible) w->hide();
}

QLabel* MakePicture(QWidget* parent, const char* name, int slot, StatusPicture picture) {
    constexpr int kLeft = 8, kTop = 20, kPitch = 35;
    // The slots are 35 pixels apart from x 8. For example, slot 3 starts at 8 + 105 = 113.
    QRect place(kLeft + slot * kPitch, kTop, kStatusPictureSize, kStatusPictureSize);
    auto* image = Named(new QLabel(parent), name, place);
    // Every picture starts hidden. Slots 2, 3 and 4 each hold two labels, the coloured LED and its
    // LedOff picture, one on top of the other.
    image->setPixmap(DrawStatusPicture(picture));
    image->hide();
    return image;
}

// The platform's sans-serif user-interface font at the small size the
// window is laid out for.
QFont WindowFont() {
    // The platform's general font is taken first. The style hint and the fixed point size then
    // keep the laid-out pixel places usable across systems.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(kFontPointSize);
    return font;
}

QFont ConsoleFont() {
    // The console uses the platform's fixed-pitch font, so columns of logged values line up.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(kFontPointSize);
    return font;
}

void BuildPegel(TForm1& f) {
    // gbPegel and gbSensitivity have the same rectangle (8, 8, 380, 112). BuildSensitivity hides
    // its group, so at start gbPegel is the one that shows.
    f.gbPegel = MakeGroup(&f, "gbPegel", N_("Taster/Schaltpegel"), QRect(8, 8, 380, 112));
    f.tbLevel = Named(new LevelBar(f.gbPegel), "tbLevel", QRect(8, 18, 364, 26));
    // The level bar starts disabled, so the user cannot move it at start.
    f.tbLevel->setEnabled(false);
    // The administrator's six values take two lines beside the tester group.
    f.lblValues = MakeLabel(f.gbPegel, "lblValues", "0", QRect(10, 44, 254, 32),
                            Qt::AlignLeft | Qt::AlignTop);
    f.bbKal = MakeGlyphButton(f.gbPegel, "bbKal", N_("Kalibrieren (offen)"),
                              N_("Bezugswert (100%) für \"Nicht Betätigt\" einlernen"),
                              QRect(8, 78, 196, kButtonHeight), Glyph::Calibrate);
    SetTextColour(f.bbKal, kRed, true);
    // The calibration button is both disabled and hidden at start. It is also in deviceButtons and
    // monitoringControls.
    SetInitialState(f.bbKal, false, false);

    f.gbP = MakeGroup(f.gbPegel, "gbP", N_("Prüfer #"), QRect(268, 46, 104, 60));
    // Pointers to the three members let one loop create the edits and store each into its own
    // field.
    QLineEdit** fields[] = {&f.edP1, &f.edP2, &f.edP3};
    const char* names[] = {"edP1", "edP2", "edP3"};
    for (int i = 0; i < 3; ++i) {
        QLineEdit* edit =
            MakeEdit(f.gbP, names[i], "0", QRect(8 + i * 32, 26, 26, kEditHeight), false);
        // Each tester field holds one character.
        edit->setMaxLength(1);
        edit->setAlignment(Qt::AlignCenter);
        edit->setToolTip(Text(N_("Prüfer #")));
        QPalette palette = edit->palette();
        // The field's background takes the tooltip base colour, which sets the three tester fields
        // apart from ordinary edits.
        palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
        edit->setPalette(palette);
        SetBold(edit);
        *fields[i] = edit;
    }
}

// Shown instead of the switching levels for a sensitivity device, in the same place.
void BuildSensitivity(TForm1& f) {
    f.gbSensitivity =
        MakeGroup(&f, "gbSensitivity", N_("Taster Empfindlichkeit"), QRect(8, 8, 380, 112));
    f.lblSensitivity =
        MakeLabel(f.gbSensitivity, "lblSensitivity", "25", QRect(8, 22, 364, 18), Qt::AlignCenter);
    SetBold(f.lblSensitivity);
    f.tbSensitivity =
        Named(new QSlider(Qt::Horizontal, f.gbSensitivity), "tbSensitivity", QRect(8, 44, 364, 30));
    // The slider has 32 positions, 0 to 31, and starts in the middle at 16.
    f.tbSensitivity->setRange(0, 31);
    f.tbSensitivity->setValue(16);
    f.tbSensitivity->setTickPosition(QSlider::TicksBelow);
    f.tbSensitivity->setToolTip(Text(N_("Taster Empfindlichkeit")));
    MakeLabel(f.gbSensitivity, "lblSensitivityMin", N_("Min"), QRect(10, 78, 60, 18));
    MakeLabel(f.gbSensitivity, "lblSensitivityMax", N_("Max"), QRect(310, 78, 60, 18),
              Qt::AlignRight | Qt::AlignVCenter);
    // The whole group starts hidden.
    f.gbSensitivity->hide();
}

void BuildFunction(TForm1& f) {
    f.rgTaster = MakeRadioGroup(&f, "rgTaster", N_("Funktion"),
                                {N_("Statisch"), N_("Dynamisch"), N_("FlipFlop")},
                                N_("Ausgangsfunktion"), QRect(8, 126, 116, 92));
    // The field is read-only, so its value is changed through udDynamisch, which covers 1 to 500.
    // Double clicks reach edDynamischDblClick through the event filter installed in wireEvents.
    f.edDynamisch = MakeEdit(&f, "edDynamisch", "", QRect(130, 162, 78, kEditHeight), true);
    f.udDynamisch = MakeUpDown(f.edDynamisch, "udDynamisch", 1, 500);
    // The rgAusgang group is 156 wide from x 232, so it ends at 388 with the same right edge as
    // gbPegel.
    f.rgAusgang =
        MakeRadioGroup(&f, "rgAusgang", N_("Ausgang"), {N_("NO (Schließer)"), N_("NC (Öffner)")},
                       N_("Ausgangslogik"), QRect(232, 126, 156, 92));
}

// One group with an edit and its spin control, as the on, off and delta levels use.
QLineEdit* BuildLevelGroup(QWidget* parent, QGroupBox*& group, const char* groupName,
                           const char* title, QRect geometry, const char* editName,
                           const char* spinName, int minimum, int maximum, UpDown*& spin) {
    group = MakeGroup(parent, groupName, title, geometry);
    // The edit takes what is left after two 8-pixel margins, the spin and a gap. For gbOn, 116 -
    // 16 - 17 - 8 = 75, so the edit runs from 8 to 82 and the spin from 83 to 99. For
    // gbDeltaDigits the edit is 197 wide.
    const int editWidth = geometry.width() - 2 * 8 - kSpinWidth - 8;
    // The edit is read-only; its spin control is the way its value changes.
    QLineEdit* edit = MakeEdit(group, editName, "0", QRect(8, 22, editWidth, kEditHeight), true);
    spin = MakeUpDown(edit, spinName, minimum, maximum);
    return edit;
}

void BuildLevels(TForm1& f) {
    // udOn covers 0 to 197 and udOff covers 2 to 199. The off range lies two steps above the on
    // range at both ends.
    f.edOn = BuildLevelGroup(&f, f.gbOn, "gbOn", N_("Ein"), QRect(8, 224, 116, 56), "edOn", "udOn",
                             0, 197, f.udOn);
    f.edOff = BuildLevelGroup(&f, f.gbOff, "gbOff", N_("Aus"), QRect(130, 224, 116, 56), "edOff",
                              "udOff", 2, 199, f.udOff);
    // Offered instead of the on and off levels, in their place.
    f.edDeltaDigits = BuildLevelGroup(&f, f.gbDeltaDigits, "gbDeltaDigits",
                                      N_("DeltaDigits(50/100/200ms)"), QRect(8, 224, 238, 56),
                                      "edDeltaDigits", "udDeltaDigits", 0, 15, f.udDeltaDigits);
    f.gbDeltaDigits->hide();

    f.rgVibration = MakeRadioGroup(&f, "rgVibration", N_("Vibration"), {N_("Aus"), N_("Ein")},
                                   N_("Haptische Wahrnehmung"), QRect(252, 224, 136, 68));
    // "Aus" is chosen before the group is hidden, so the group has a defined choice even while it
    // is not shown.
    f.rgVibration->setItemIndex(0);
    f.rgVibration->hide();
    f.rgReaction =
        MakeRadioGroup(&f, "rgReaction", N_("Reaktion"),
                       {N_("Schnell(50ms)"), N_("Mittel(100ms)"), N_("Langsam(200ms)")},
                       N_("reaktionsgeschwindigkeit bei Betätigung"), QRect(8, 298, 156, 92));
    // Reaction starts at "Schnell(50ms)", its first item.
    f.rgReaction->setItemIndex(0);
    f.cbDeltaTast = Named(new QCheckBox(Text(N_("Dynamische Tasterauswertung")), &f), "cbDeltaTast",
                          QRect(170, 304, 218, 22));
    // The checkbox starts hidden, like gbDeltaDigits and rgVibration.
    f.cbDeltaTast->hide();
}

// LED grid geometry inside gbLED.
constexpr int kLedRowTop = 40;
constexpr int kLedRowPitch = 21;
// The first three columns are the colour checkboxes, 26 apart. The row columns 1 and 2 start after
// a wider gap at 204.
constexpr int kLedColumnX[5] = {114, 140, 166, 204, 230};  // R, G, B, 1, 2
constexpr int kLedBoxSize = 18;

// Row -1 is allowed and gives the header line. For example, LedCell(3, 2) is at x 204, y 40 + 42 =
// 82, and LedCell(0, -1) is at y 19.
QRect LedCell(int column, int row) {
    return QRect(kLedColumnX[column], kLedRowTop + row * kLedRowPitch, kLedBoxSize, kLedBoxSize);
}

QCheckBox* MakeLedBox(QWidget* parent, const QString& name, int column, int row) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    box->setGeometry(LedCell(column, row));
    return box;
}

void BuildLedGrid(TForm1& f) {
    const char* rows[] = {N_("Taster Ein->"),  N_("Taster Aus->"), N_("Ausgang Ein->"),
                          N_("Ausgang Aus->"), N_("Eingang#1->"),  N_("Eingang#2->"),
                          N_("EIN->"),         N_("<Blink>")};
    const char* heads[] = {N_("R"), N_("G"), N_("B"), N_("1"), N_("2")};
    const char* rowTips[] = {N_("LED-Reihe 1 aktiv"), N_("LED-Reihe 2 aktiv")};
    for (int c = 0; c < 5; ++c) {
        // Each header cell is the box cell one row up, widened by 4 pixels on each side. For
        // column 0 that gives x 110 and width 26, room for a centred letter.
        QRect cell = LedCell(c, -1).adjusted(-4, 0, 4, 0);
        QLabel* head = MakeLabel(f.gbLED, "", heads[c], cell, Qt::AlignCenter);
        // Only the row-column heads "1" and "2" get a tooltip, the same texts that their
        // checkboxes below get.
        if (c >= 3) head->setToolTip(Text(rowTips[c - 3]));
    }
    for (int k = 0; k < 8; ++k) {
        // Row labels run from x 8 for 104 pixels and end at 112, just before the R column at 114.
        QRect label(8, kLedRowTop + k * kLedRowPitch, 104, kLedBoxSize);
        MakeLabel(f.gbLED, "", rows[k], label);
        for (int c = 0; c < 3; ++c) {
            // The object names number the colour from 1 but the row from 0. For example,
            // cbLED[2][5] is named "cbLED3_5".
            f.cbLED[c][k] =
                MakeLedBox(f.gbLED, QStringLiteral("cbLED%1_%2").arg(c + 1).arg(k), c, k);
        }
        // The k < 7 test sits in the loop condition, so the "<Blink>" row (k = 7) gets no row
        // checkboxes. That keeps cbRowOn at seven rows and frees those columns for the blink edit.
        for (int g = 0; k < 7 && g < 2; ++g) {
            f.cbRowOn[g][k] =
                MakeLedBox(f.gbLED, QStringLiteral("cb%1_%2on").arg(g + 1).arg(k), 3 + g, k);
            f.cbRowOn[g][k]->setToolTip(Text(rowTips[g]));
        }
    }
    // The blink interval sits in the "<Blink>" row, where the row columns are free.
    QRect blink(kLedColumnX[3] - 4, kLedRowTop + 7 * kLedRowPitch - 2, 46, kEditHeight);
    f.edBlink = MakeEdit(f.gbLED, "edBlink", "", blink, true);
    f.edBlink->setToolTip(Text(N_("Intervall der Blinkzeit")));
    // udBlink covers 1 to 25, and the read-only edBlink shows its value.
    f.udBlink = MakeUpDown(f.edBlink, "udBlink", 1, 25);
    f.udBlink->setToolTip(Text(N_("Blinkzeit")));
}

// Brightness step 1 is the brightest and sits at the top, at "max".
void BuildBrightness(TForm1& f) {
    // The bars start under the eight grid rows: 40 + 8 × 21 + 24 = 232. With a height of 112 they
    // end at 344, inside gbLED's height of 382.
    constexpr int kTop = kLedRowTop + 8 * kLedRowPitch + 24;
    constexpr int kHeight = 112;
    QSlider** bars[] = {&f.tbLED1, &f.tbLED2, &f.tbLED3};
    const char* names[] = {"tbLED1", "tbLED2", "tbLED3"};
    for (int c = 0; c < 3; ++c) {
        auto* bar = Named(new QSlider(Qt::Vertical, f.gbLED), names[c],
                          QRect(kLedColumnX[c] - 2, kTop, 22, kHeight));
        // Each bar has four steps and starts at 1.
        bar->setRange(1, 4);
        bar->setValue(1);
        // A vertical slider normally has its minimum at the bottom. Inverted appearance puts step
        // 1 at the top, next to the "max" label.
        bar->setInvertedAppearance(true);
        // Keys and the wheel are inverted too, matching the flipped appearance.
        bar->setInvertedControls(true);
        // A page step of 1 makes a click on the groove move the handle one step at a time, the
        // same as the arrow keys.
        bar->setPageStep(1);
        bar->setTickPosition(QSlider::NoTicks);
        *bars[c] = bar;
    }
    // The labels go 26 pixels right of the blue column: 166 + 26 = 192, just past the third bar,
    // which ends at 186.
    const int right = kLedColumnX[2] + 26;
    MakeLabel(f.gbLED, "", N_("max"), QRect(right, kTop, 40, 18));
    MakeLabel(f.gbLED, "", N_("min"), QRect(right, kTop + kHeight - 18, 40, 18));
    // The label is centred on the bars: 232 + 56 - 9 = 279.
    MakeLabel(f.gbLED, "", N_("Helligkeit"), QRect(8, kTop + kHeight / 2 - 9, 100, 18));
}

void BuildLed(TForm1& f) {
    f.gbLED = MakeGroup(&f, "gbLED", N_("LED"), QRect(396, 8, 272, 382));
    BuildLedGrid(f);
    BuildBrightness(f);
}

void BuildStatus(TForm1& f) {
    // The group holds seven picture slots, 0 to 6, and ten pictures. The three LED slots each
    // carry a coloured picture and an LedOff picture.
    f.gbStatus = MakeGroup(&f, "gbStatus", N_("Status"), QRect(676, 242, 264, 60));
    f.imgI1 = MakePicture(f.gbStatus, "imgI1", 0, StatusPicture::Input1);
    f.imgI2 = MakePicture(f.gbStatus, "imgI2", 1, StatusPicture::Input2);
    f.imgL1 = MakePicture(f.gbStatus, "imgL1", 2, StatusPicture::LedRed);
    f.imgL1ws = MakePicture(f.gbStatus, "imgL1ws", 2, StatusPicture::LedOff);
    f.imgL2 = MakePicture(f.gbStatus, "imgL2", 3, StatusPicture::LedGreen);
    f.imgL2ws = MakePicture(f.gbStatus, "imgL2ws", 3, StatusPicture::LedOff);
    f.imgL3 = MakePicture(f.gbStatus, "imgL3", 4, StatusPicture::LedBlue);
    f.imgL3ws = MakePicture(f.gbStatus, "imgL3ws", 4, StatusPicture::LedOff);
    f.imgT = MakePicture(f.gbStatus, "imgT", 5, StatusPicture::Button);
    f.imgQ = MakePicture(f.gbStatus, "imgQ", 6, StatusPicture::Bulb);
}

void BuildDongle(TForm1& f) {
    f.gbDongle = MakeGroup(&f, "gbDongle", N_("Dongle"), QRect(676, 8, 264, 92));
    f.cbCom = Named(new QComboBox(f.gbDongle), "cbCom", QRect(8, 22, 196, 26));
    f.bbSearchCom = MakeGlyphButton(f.gbDongle, "bbSearchCom", "", N_("Suche Ports..."),
                                    QRect(210, 21, 46, kButtonHeight), Glyph::Search);
    f.bbConnect = MakeGlyphButton(f.gbDongle, "bbConnect", N_("&Verbinden"),
                                  N_("Verbindung zum Gerät aktivieren"),
                                  QRect(8, 56, 120, kButtonHeight), Glyph::Connect);
    SetTextColour(f.bbConnect, kGreen, true);
    f.bbDisconnect = MakeGlyphButton(f.gbDongle, "bbDisconnect", N_("Trennen"),
                                     N_("Verbindung zum Gerät trennen Bzw. Power On"),
                                     QRect(136, 56, 120, kButtonHeight), Glyph::Disconnect);
    SetTextColour(f.bbDisconnect, kRed, true);
    // Disconnect starts disabled; connect is the only dongle button besides the search that starts
    // enabled.
    f.bbDisconnect->setEnabled(false);
}

void BuildVersion(TForm1& f) {
    f.gbVersion = MakeGroup(&f, "gbVersion", N_("Version"), QRect(676, 104, 264, 72));
    // The group fills its background with the palette's window colour.
    f.gbVersion->setAutoFillBackground(true);
    f.lblVersion = MakeLabel(f.gbVersion, "lblVersion", N_("V?.?"), QRect(10, 22, 88, 18));
    f.lblVersion->setToolTip(Text(N_("Taster Softwareversion")));
    SetTextColour(f.lblVersion, kMaroon, false);
    f.lblWVer = MakeLabel(f.gbVersion, "lblWVer", N_("V?.?"), QRect(104, 22, 88, 18));
    f.lblWVer->setToolTip(Text(N_("Benötigte Version des Setup Managers")));
    f.lblID = MakeLabel(f.gbVersion, "lblID", N_("ID:"), QRect(10, 44, 182, 18));
    f.lblID->setToolTip(Text(N_("Taster Hardware ID")));
    SetTextColour(f.lblID, kMaroon, false);
    f.bbReadVersion =
        MakeGlyphButton(f.gbVersion, "bbReadVersion", "", N_("Versionszuordnung auslesen..."),
                        QRect(210, 24, 46, 38), Glyph::Version);
    // The version read starts disabled; it is one of the seven deviceButtons.
    f.bbReadVersion->setEnabled(false);
}

void BuildUpdate(TForm1& f) {
    f.gbUpdate = MakeGroup(&f, "gbUpdate", N_("Programm"), QRect(676, 180, 264, 58));
    f.bbUpdate = MakeGlyphButton(f.gbUpdate, "bbUpdate", N_("&Update"), N_("Prgramm flashen..."),
                                 QRect(8, 22, 120, kButtonHeight), Glyph::Update);
    SetTextColour(f.bbUpdate, kBlue, false);
    f.bbUpdate->setEnabled(false);
    f.lblUpdate = MakeLabel(f.gbUpdate, "lblUpdate", N_("NICHT trennen!"),
                            QRect(136, 22, 120, kButtonHeight));
    SetTextColour(f.lblUpdate, kRed, false);
    // The warning label starts hidden next to the disabled update button.
    f.lblUpdate->hide();
}

void BuildFile(TForm1& f) {
    // The comment field starts with the text "Standardwerte" and, unlike most edits here, can be
    // typed into.
    f.edComment = MakeEdit(&f, "edComment", N_("Standardwerte"), QRect(676, 310, 264, 24), false);
    f.edComment->setToolTip(Text(N_("Beschreibung zur Einstellung")));
    f.gbFile = MakeGroup(&f, "gbFile", N_("Datei"), QRect(676, 338, 264, 56));
    f.bbLoad = MakeGlyphButton(f.gbFile, "bbLoad", N_("Laden"),
                               N_("Alle Einstellungen aus Datei laden..."),
                               QRect(8, 20, 120, kButtonHeight), Glyph::Load);
    f.bbSave = MakeGlyphButton(f.gbFile, "bbSave", N_("Speichern"),
                               N_("Alle Einstellungen in Datei speichern..."),
                               QRect(136, 20, 120, kButtonHeight), Glyph::Save);
}

void BuildDevice(TForm1& f) {
    f.gbDevice = MakeGroup(&f, "gbDevice", N_("Taster"), QRect(676, 398, 264, 92));
    f.bbRead = MakeGlyphButton(f.gbDevice, "bbRead", N_("Auslesen"),
                               N_("Alle Daten aus dem Taster auslesen..."),
                               QRect(8, 22, 120, kButtonHeight), Glyph::Read);
    SetTextColour(f.bbRead, kGreen, false);
    f.sbAbfrage = MakeGlyphButton(f.gbDevice, "sbAbfrage", "", N_("Gerät dauernd auslesen..."),
                                  QRect(136, 22, 46, kButtonHeight), Glyph::Poll);
    // The button is checkable, so a click toggles its checked state before the click handler in
    // wireEvents runs. That handler compares the checked state with Timer1.
    f.sbAbfrage->setCheckable(true);
    f.bbSend = MakeGlyphButton(f.gbDevice, "bbSend", N_("Übertragen"),
                               N_("Alle Einstellungen in den Taster übertragen"),
                               QRect(8, 56, 120, kButtonHeight), Glyph::Send);
    SetTextColour(f.bbSend, kRed, false);
    f.bInfo = MakeButton(f.gbDevice, "bInfo", N_("Info"), "", QRect(136, 56, 60, kButtonHeight));
    for (QWidget* w : {static_cast<QWidget*>(f.bbRead), static_cast<QWidget*>(f.sbAbfrage),
                       static_cast<QWidget*>(f.bbSend)}) {
        w->setEnabled(false);
    }
    // bInfo starts disabled and hidden.
    SetInitialState(f.bInfo, false, false);
}

void BuildTest(TForm1& f) {
    f.bbTest = MakeGlyphButton(&f, "bbTest", N_("&Test"), N_("Ausgangstest"),
                               QRect(676, 498, 120, kButtonHeight), Glyph::Test);
    f.bbTest->setEnabled(false);
    f.pbAktiv = Named(new QProgressBar(&f), "pbAktiv", QRect(804, 502, 136, 20));
    // The activity bar runs from 0 to 100 without a percentage text, and starts at 0, hidden and
    // disabled.
    f.pbAktiv->setRange(0, 100);
    f.pbAktiv->setValue(0);
    f.pbAktiv->setTextVisible(false);
    SetInitialState(f.pbAktiv, false, false);
    f.edCountFF = MakeEdit(&f, "edCountFF", "", QRect(676, 534, 264, kEditHeight), true);
    // The frameless read-only edit shows its text like a label. It starts hidden and disabled.
    f.edCountFF->setFrame(false);
    SetInitialState(f.edCountFF, false, false);
}

void BuildConsole(TForm1& f) {
    f.Memo1 = Named(new QPlainTextEdit(&f), "Memo1", QRect(8, 398, 660, 206));
    // The vertical scroll bar always shows, so the text width stays the same as the log grows.
    f.Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    f.Memo1->setFont(ConsoleFont());
}

void BuildNonVisual(TForm1& f) {
    // The timer has the window as its parent, so it is destroyed with the window.
    f.Timer1 = new QTimer(&f);
    f.Timer1->setObjectName(QStringLiteral("Timer1"));
    f.Timer1->setInterval(kTimerIntervalMs);
    // Filters are written as description and pattern pairs separated by '|'.
    const QString settings = Text(N_("Einstellungen (*.ini)|*.ini"));
    // The open dialog has always offered the settings entry twice.
    f.dlgOpen = FileDialogSpec{settings + QLatin1Char('|') + settings, QStringLiteral("ini")};
    f.dlgSave = FileDialogSpec{settings, QStringLiteral("ini")};
    // The hex dialog has an empty default extension, unlike the two .ini dialogs.
    f.dlgOpenHex = FileDialogSpec{Text(N_("code (*.hex)|*.hex")), QString()};
}

// Fixed size with a single border: minimise, no maximise; centred on the screen.
void SetUpWindow(TForm1& f) {
    f.setObjectName(QStringLiteral("Form1"));
    // There is no maximise hint, so the title bar offers minimise and close only. setFixedSize
    // below keeps the border from resizing.
    f.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    f.setFont(WindowFont());
    f.setFixedSize(kWindowWidth, kWindowHeight);
    // primaryScreen() returns null when no screen is present; the window then keeps its default
    // position.
    if (QScreen* screen = QApplication::primaryScreen()) {
        // Centre minus centre gives the top-left corner. For example, on an available area of 1920
        // × 1040 at (0, 0): (959, 519) - (473, 305) = (486, 214).
        f.move(screen->availableGeometry().center() - f.rect().center());
    }
}

}  // namespace

void TForm1::buildControls() {
    // Window flags and font are set first, so every later child starts with the 9-point window
    // font.
    SetUpWindow(*this);
    BuildPegel(*this);
    BuildSensitivity(*this);
    BuildFunction(*this);
    BuildLevels(*this);
    BuildLed(*this);
    // The console is built before the right-hand column. BuildFunction and BuildLevels come before
    // setTabChain, and each MakeUpDown needs its edit already placed.
    BuildConsole(*this);
    BuildDongle(*this);
    BuildVersion(*this);
    BuildUpdate(*this);
    BuildStatus(*this);
    BuildFile(*this);
    BuildDevice(*this);
    BuildTest(*this);
    BuildNonVisual(*this);
    // The tab chain dereferences every control, so it must run after all the Build steps.
    setTabChain();
}

std::vector<QWidget*> TForm1::deviceButtons() const {
    // Seven buttons. All of them, except bbKal and bInfo, which also start hidden, start disabled
    // and visible.
    return {bbRead, bbSend, bbKal, bbTest, sbAbfrage, bbReadVersion, bInfo};
}

std::vector<QWidget*> TForm1::monitoringControls() const {
    // Twenty entries, for monitoring to disable in this order. Group boxes such as gbLED, gbOn and
    // gbDongle disable all their child controls with them.
    return {bbRead,   bbSend,    bbLoad,      bbSave,      bbUpdate,   bbConnect, bbDisconnect,
            bInfo,    gbVersion, gbOff,       gbOn,        rgTaster,   rgAusgang, gbLED,
            gbDongle, bbKal,     udDynamisch, rgVibration, rgReaction, Memo1};
}

// Every event handler runs guarded; every device operation runs through the
// busy mechanism, one at a time, with the windows refusing input meanwhile.
void TForm1::wireEvents() {
    using Handler = void (TForm1::*)();
    // The wrapper keeps the name so that RunGuarded can tell which handler raised an exception.
    const auto guarded = [this](Handler handler, const char* name) {
        return [this, handler, name] { RunGuarded(name, [&] { (this->*handler)(); }); };
    };
    const auto operation = [this](Handler handler, const char* name) {
        // The handler and dropLostLink run inside the same busy run, so a link whose adapter went
        // is closed before the windows take input again. A click during another operation is
        // refused by busy_->run.
        return [this, handler, name] {
            busy_->run(BusyWindows::Kind::Operation, name, [&] {
                (this->*handler)();
                dropLostLink();
            });
        };
    };
    connect(udDynamisch, &UpDown::clicked, this, guarded(&TForm1::udDynamischClick, "udDynamisch"));
    connect(udBlink, &UpDown::clicked, this, guarded(&TForm1::udBlinkClick, "udBlink"));
    connect(udOn, &UpDown::clicked, this, guarded(&TForm1::udOnClick, "udOn"));
    connect(udOff, &UpDown::clicked, this, guarded(&TForm1::udOffClick, "udOff"));
    connect(udDeltaDigits, &UpDown::clicked, this,
            guarded(&TForm1::udDeltaDigitsClick, "udDeltaDigits"));
    connect(rgTaster, &RadioGroup::clicked, this, guarded(&TForm1::rgTasterClick, "rgTaster"));
    // Both radio groups share rgTasterClick, each under its own name.
    connect(rgAusgang, &RadioGroup::clicked, this, guarded(&TForm1::rgTasterClick, "rgAusgang"));
    connect(cbDeltaTast, &QCheckBox::clicked, this,
            guarded(&TForm1::cbDeltaTastClick, "cbDeltaTast"));
    // valueChanged also fires when the value is set in code, not only when the user drags, so
    // tbSensitivityChange runs for both.
    connect(tbSensitivity, &QSlider::valueChanged, this,
            guarded(&TForm1::tbSensitivityChange, "tbSensitivity"));
    watchEditorEdits();
    // The search chooses the first adapter itself, inside its own operation.
    connect(cbCom, &QComboBox::currentIndexChanged, this,
            [this, change = operation(&TForm1::cbComChange, "cbCom")] {
                if (busy_->busy()) {
                    RunGuarded("cbCom", [this] { cbComChange(); });
                } else {
                    change();
                }
            });
    connect(Timer1, &QTimer::timeout, this, [this] {
        // Ticks are their own kind of busy run, and each is followed by dropLostLink, as
        // operations are.
        busy_->run(BusyWindows::Kind::Tick, "Timer1", [this] {
            Timer1Timer();
            dropLostLink();
        });
    });

    const std::pair<QPushButton*, Handler> operations[] = {
        {bbKal, &TForm1::bbKalClick},
        {bbSearchCom, &TForm1::bbSearchComClick},
        {bbConnect, &TForm1::bbConnectClick},
        {bbDisconnect, &TForm1::bbDisconnectClick},
        {bbReadVersion, &TForm1::bbReadVersionClick},
        {bbUpdate, &TForm1::bbUpdateClick},
        {bbRead, &TForm1::bbReadClick},
        {bbSend, &TForm1::bbSendClick},
        {bInfo, &TForm1::bInfoClick}};
    for (const auto& [button, handler] : operations) {
        // Every button in the table runs as a busy operation under the same name, "button".
        connect(button, &QPushButton::clicked, this, operation(handler, "button"));
    }
    // Loading and saving touch files only. They run guarded but not through busy_, so they add no
    // busy state and call no dropLostLink.
    connect(bbLoad, &QPushButton::clicked, this, guarded(&TForm1::bbLoadClick, "bbLoad"));
    connect(bbSave, &QPushButton::clicked, this, guarded(&TForm1::bbSaveClick, "bbSave"));

    // The two stop controls of monitoring. A click during a tick stops once
    // the tick has ended; by then the tick may have ended the test or
    // monitoring itself, and the click must not start them again.
    // Starting either one reads from the device: a link whose adapter went
    // is closed afterwards, as after every operation.
    busy_->setTickStoppers({sbAbfrage, bbTest});
    connect(sbAbfrage, &QPushButton::clicked, this, [this] {
        // The first function is for a click that arrives during a tick. If monitoring still runs,
        // it stops it. If the tick already stopped it, the click has toggled the button down while
        // Timer1 is inactive, so the button is only released. The second function starts or stops
        // as a normal click.
        busy_->runStopper(
            "sbAbfrage",
            [this] {
                if (Timer1->isActive()) {
                    sbAbfrageClick();
                } else if (sbAbfrage->isChecked() != Timer1->isActive()) {
                    sbAbfrage->setChecked(false);
                }
            },
            [this] {
                sbAbfrageClick();
                dropLostLink();
            });
    });
    connect(bbTest, &QPushButton::clicked, this, [this] {
        busy_->runStopper(
            "bbTest",
            [this] {
                // During a tick the test is only ended, and only while TestState is non-zero. A
                // test already ended by the tick is not restarted.
                if (values_.TestState != 0) bbTestClick();
            },
            [this] {
                bbTestClick();
                dropLostLink();
            });
    });

    // Keys and double clicks in the console and the dynamic-time field reach
    // their handlers through the window's event filter.
    Memo1->installEventFilter(this);
    // Mouse double clicks in a QPlainTextEdit arrive at its viewport rather than the widget
    // itself, so both need the filter. Keys arrive at Memo1.
    Memo1->viewport()->installEventFilter(this);
    edDynamisch->installEventFilter(this);
    // The main window joins the busy mechanism, so it repaints but refuses input while an
    // operation or tick runs.
    busy_->addWindow(this);
}

// Tab walks the window in reading order: the left column top to bottom,
// the LED grid row by row, the right-hand column, then the console.
void TForm1::setTabChain() {
    // The chain starts with the tester fields and the sensitivity slider. Only one of the two
    // groups shows, so Tab passes only through the visible one.
    std::vector<QWidget*> chain = {edP1, edP2, edP3, tbSensitivity};
    // Radio groups add each button, so Tab visits every option in turn.
    for (int i = 0; i < rgTaster->count(); ++i) chain.push_back(rgTaster->item(i));
    chain.push_back(edDynamisch);
    for (int i = 0; i < rgAusgang->count(); ++i) chain.push_back(rgAusgang->item(i));
    chain.insert(chain.end(), {edOn, edOff, edDeltaDigits});
    for (int i = 0; i < rgVibration->count(); ++i) chain.push_back(rgVibration->item(i));
    for (int i = 0; i < rgReaction->count(); ++i) chain.push_back(rgReaction->item(i));
    chain.push_back(cbDeltaTast);
    // bbKal is put at the very front, before the tester fields, although it was added to the list
    // after them.
    chain.insert(chain.begin(), bbKal);
    for (int k = 0; k < 8; ++k) {
        for (int c = 0; c < 3; ++c) chain.push_back(cbLED[c][k]);
        // The same k < 7 test as in BuildLedGrid skips the missing row checkboxes of the "<Blink>"
        // row.
        for (int g = 0; k < 7 && g < 2; ++g) chain.push_back(cbRowOn[g][k]);
    }
    chain.insert(chain.end(), {edBlink, tbLED1, tbLED2, tbLED3});
    chain.insert(chain.end(),
                 {cbCom, bbSearchCom, bbConnect, bbDisconnect, bbReadVersion, bbUpdate, edComment,
                  bbLoad, bbSave, bbRead, sbAbfrage, bbSend, bInfo, bbTest, Memo1});
    // Each pair links one control to the next. For n controls that is n - 1 calls, and the order
    // of the vector becomes the Tab order.
    for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
    // In the console Tab moves on instead of typing a tab.
    Memo1->setTabChangesFocus(true);
}

}  // namespace zaz
