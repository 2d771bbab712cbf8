#include "app/form2.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "app/form1.h"
#include "core/service/eeprom_cells.h"
#include "core/text/translate.h"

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
        form1_.busy().run(BusyWindows::Kind::Operation, "bWrite", [this] { bWriteClick(); });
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
        form1_.busy().run(BusyWindows::Kind::Operation, "bRead", [this] { bReadClick(); });
    });
    connect(udAdrStart, &UpDown::clicked, this, &TForm2::udAdrStartClick);
}

// Stepping the start address carries the end address along, so a single
// cell is read by default; typing into the start field leaves the end alone.
void TForm2::udAdrStartClick() { udAdrEnd->setPosition(udAdrStart->position()); }

// A field may still show text its spin button did not take (999, "abc", an
// empty field); it shows the position again before the position is used,
// so the technician sees the cell and value that go to the device.
void TForm2::showPositions() {
    for (UpDown* spin : {udAdress, udData, udAdrStart, udAdrEnd}) {
        spin->setPosition(spin->position());
    }
}

// Always asked, whatever the Warning flag says. The device does not confirm a
// write: nothing is logged and the cell is not read back, unless the adapter
// failed on it.
void TForm2::bWriteClick() {
    showPositions();
    const QString question = QString::fromStdString(zaz::CellWriteQuestion());
    if (form1_.prompts().askYesNo(this, QStringLiteral("Info"), question) != Prompts::Answer::Yes) {
        return;
    }
    if (!form1_.EnsureLink()) return;
    bWrite->setEnabled(false);
    zaz::ClearAdapterLost(form1_.link());
    if (!zaz::WriteCell(form1_.link(), form1_.values().LinkHandle,
                        static_cast<std::uint8_t>(udAdress->position()),
                        static_cast<std::uint8_t>(udData->position()))) {
        form1_.log().addError(zaz::AdapterLostLine());
    }
    bWrite->setEnabled(true);
}

void TForm2::bReadClick() {
    showPositions();
    if (!form1_.EnsureLink()) return;
    bRead->setEnabled(false);
    zaz::ListCells(form1_.link(), form1_.values().LinkHandle, form1_.values().replyBuffer,
                   form1_.log(), udAdrStart->position(), [this] { return udAdrEnd->position(); });
    bRead->setEnabled(true);
}
