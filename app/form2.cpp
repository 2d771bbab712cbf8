#include "app/form2.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "app/form1.h"
#include "app/window_signals.h"
#include "core/service/eeprom_cells.h"
#include "core/text/translate.h"

namespace zaz {

namespace {

// The layout's pixel sizes are kept as logical pixels: scaled down, the
// group titles would run into the labels below them.
QRect R(int x, int y, int w, int h) { return QRect(x, y, w, h); }

constexpr int kClientWidth = 409;
constexpr int kClientHeight = 140;
constexpr int kEditWidth = 41;
constexpr int kEditHeight = 24;
constexpr int kSpinWidth = 17;

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int x, int y) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(R(x, y, 70, 16));
    return label;
}

// An edit showing "0" with its spin button attached on the right.
QLineEdit* MakeSpinEdit(QWidget* parent, const char* name, const char* spinName, int x, int y,
                        int maximum, UpDown*& spin) {
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(R(x, y, kEditWidth, kEditHeight));
    spin = new UpDown(parent);
    spin->setObjectName(QString::fromLatin1(spinName));
    spin->setGeometry(edit->geometry().right() + 1, edit->y(), kSpinWidth, edit->height());
    spin->setRange(0, maximum);
    spin->setAssociate(edit);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(R(16, 64, 137, 33));
    return button;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const char* title, QRect geometry) {
    auto* group = new QGroupBox(QString::fromUtf8(title), parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(geometry);
    return group;
}

// True when the field holds a whole number within its spin button's range,
// as typed: the spin button clamps a typed number, and the end of editing
// shows the clamped one. Otherwise one line names the field and its range,
// and the field shows what was typed again.
bool FieldAccepted(Log& log, const QLabel* label, QLineEdit* edit, const UpDown* spin) {
    const QString text = spin->typedText().value_or(edit->text());
    const QString digits = text.trimmed();
    bool ok = !digits.isEmpty() && digits.size() <= 5;
    for (const QChar c : digits) ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int value = ok ? digits.toInt() : -1;
    if (ok && value >= spin->minimum() && value <= spin->maximum()) return true;
    log.addError(Tr("%s: \"%s\" ist keine ganze Zahl von %d bis %d.", label->text().toStdString(),
                    text.toStdString(), spin->minimum(), spin->maximum()));
    edit->setText(text);
    return false;
}

}  // namespace

TForm2::TForm2(TForm1& form1, QWidget* parent) : QWidget(parent, Qt::Window), form1_(form1) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString::fromUtf8(N_("EEprom")));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Closing only hides this window; it must never be what keeps the
    // program running or ends it.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(form1.font());
    buildWriteGroup();
    buildReadGroup();
    resize(kClientWidth, kClientHeight);
    if (QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    hide();
}

void TForm2::buildWriteGroup() {
    gbWrite = MakeGroup(this, "gbWrite", N_("WriteEEprom"), R(24, 16, 177, 105));
    Label1 = MakeLabel(gbWrite, "Label1", N_("Adress"), 16, 16);
    Label2 = MakeLabel(gbWrite, "Label2", N_("Data"), 96, 16);
    edAdress = MakeSpinEdit(gbWrite, "edAdress", "udAdress", 16, 32, 253, udAdress);
    edData = MakeSpinEdit(gbWrite, "edData", "udData", 96, 32, 255, udData);
    bWrite = MakeButton(gbWrite, "bWrite", N_("Write"));
    connect(bWrite, &QPushButton::clicked, this, [this] {
        form1_.busy().run(BusyWindows::Kind::Operation, "bWrite", [this] {
            bWriteClick();
            form1_.dropLostLink();
        });
    });
}

void TForm2::buildReadGroup() {
    GroupBox1 = MakeGroup(this, "GroupBox1", N_("ReadEEprom"), R(216, 16, 169, 105));
    Label3 = MakeLabel(GroupBox1, "Label3", N_("from"), 16, 16);
    Label4 = MakeLabel(GroupBox1, "Label4", N_("to"), 96, 16);
    edAdrStart = MakeSpinEdit(GroupBox1, "edAdrStart", "udAdrStart", 16, 32, 255, udAdrStart);
    edAdrEnd = MakeSpinEdit(GroupBox1, "edAdrEnd", "udAdrEnd", 96, 32, 255, udAdrEnd);
    bRead = MakeButton(GroupBox1, "bRead", N_("Read"));
    connect(bRead, &QPushButton::clicked, this, [this] {
        form1_.busy().run(BusyWindows::Kind::Operation, "bRead", [this] {
            bReadClick();
            form1_.dropLostLink();
        });
    });
    connect(udAdrStart, &UpDown::clicked, this, &TForm2::udAdrStartClick);
}

// Stepping the start address carries the end address along, so a single
// cell is read by default; typing into the start field leaves the end alone.
void TForm2::udAdrStartClick() { udAdrEnd->setPosition(udAdrStart->position()); }

// The fields of the button's group show the positions that are used, so the
// technician sees the cells and the value that go to the device; the other
// group keeps what was typed there for its own button to check.
void TForm2::showPositions(UpDown* first, UpDown* second) {
    for (UpDown* spin : {first, second}) spin->setPosition(spin->position());
}

// Always asked, whatever the Warning flag says, once both fields hold what
// goes to the device. The device does not confirm a write: nothing is logged
// and the cell is not read back, unless the adapter failed on it.
void TForm2::bWriteClick() {
    Log& log = form1_.log();
    if (!FieldAccepted(log, Label1, edAdress, udAdress) ||
        !FieldAccepted(log, Label2, edData, udData)) {
        return;
    }
    showPositions(udAdress, udData);
    const QString question = QString::fromStdString(CellWriteQuestion());
    if (form1_.prompts().askYesNo(this, QStringLiteral("Info"), question) != Prompts::Answer::Yes) {
        return;
    }
    if (!form1_.EnsureLink()) return;
    bWrite->setEnabled(false);
    ClearAdapterLost(form1_.link());
    if (!WriteCell(form1_.link(), form1_.values().LinkHandle,
                   static_cast<std::uint8_t>(udAdress->position()),
                   static_cast<std::uint8_t>(udData->position()))) {
        form1_.log().addError(AdapterLostLine());
    }
    bWrite->setEnabled(true);
}

// A stop signal ends the listing at its next cell, so the window can close:
// what was read so far stays in the log.
void TForm2::bReadClick() {
    Log& log = form1_.log();
    if (!FieldAccepted(log, Label3, edAdrStart, udAdrStart) ||
        !FieldAccepted(log, Label4, edAdrEnd, udAdrEnd)) {
        return;
    }
    showPositions(udAdrStart, udAdrEnd);
    if (!form1_.EnsureLink()) return;
    bRead->setEnabled(false);
    ListCells(
        form1_.link(), form1_.values().LinkHandle, form1_.values().replyBuffer, log,
        udAdrStart->position(), [this] { return udAdrEnd->position(); },
        [] { return StopSignalNoted(); });
    bRead->setEnabled(true);
}

}  // namespace zaz
