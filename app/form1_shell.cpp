// Start, show and close of the main window, the stored preferences and the
// log console with its typed commands.
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTimer>
#include <QtGlobal>
#include <exception>

#include "app/form1.h"
#include "app/form2.h"
#include "app/guarded.h"
#include "app/memo_log.h"
#include "app/preferences.h"
#include "app/run_end.h"
#include "app/translate_widgets.h"
#include "app/window_clock.h"
#include "core/text/translate.h"

namespace zaz {

namespace {

constexpr char kVersionDigits[] = ZAZODUR_VERSION_TEXT;  // "5.40", never translated

// Names of the stored values.
constexpr char kComPortKey[] = "ComPort";
constexpr char kComPortIndexKey[] = "ComPortIndex";
constexpr char kWarningKey[] = "Warning";
constexpr char kAdminKey[] = "Admin";
constexpr std::uint32_t kDefaultComPort = 1;
constexpr std::int32_t kDefaultComPortIndex = 0;
constexpr char kDefaultInspectorDigit[] = "0";

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

void PaintBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

TForm1::TForm1(AppServices services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      link_{services.api, services.clock},
      busy_(std::make_unique<BusyWindows>()) {
    buildControls();
    wireEvents();
    auto memoLog = std::make_unique<MemoLog>(Memo1);
    memoLog_ = memoLog.get();
    log_ = std::move(memoLog);
    // The waits of every exchange let the windows repaint.
    if (auto* clock = dynamic_cast<WindowClock*>(&services.clock)) {
        clock->setPump([busy = busy_.get()](std::int64_t nowUs) { busy->pumpAt(nowUs); });
    }
    LoadPreferences();
    SetFormA();
    if (values_.Admin) showAdminControls(true);
}

TForm1::~TForm1() {
    // Normally closed by FormClose; a window torn down without a close event
    // must not leave the adapter open.
    RunGuarded("~TForm1", [this] { closeLink(); });
    if (auto* clock = dynamic_cast<WindowClock*>(&services_.clock)) clock->setPump({});
}

void TForm1::setForm2(TForm2* form2) {
    Form2 = form2;
    if (form2) busy_->addWindow(form2);
}

void TForm1::FormCreate() {
    TranslateWidgetTree(this);
    // The comment's start text is a window text; the tree leaves edit texts alone.
    edComment->setText(Text(Translate(edComment->text().toUtf8().constData())));
    for (FileDialogSpec* dialog : {&dlgOpen, &dlgSave, &dlgOpenHex})
        TranslateFileDialogSpec(*dialog);
}

void TForm1::FormShow() {
    setWindowTitle(Text(Translate("ZI-Zazodur V")) + QString::fromLatin1(kVersionDigits));
    bbSearchComClick();
    PaintBackground(tbLED1, Qt::red);
    PaintBackground(tbLED2, QColor(0, 128, 0));
    PaintBackground(tbLED3, Qt::blue);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded("FormShow", [this] { FormShow(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    RunGuarded("FormClose", [this] { FormClose(); });
    // The EEPROM window must not keep the program alive.
    if (Form2) Form2->hide();
    event->accept();
}

void TForm1::FormClose() {
    // A monitoring tick after this point would open the link again.
    if (Timer1) Timer1->stop();
    values_.ComPortIndex = cbCom->currentIndex();
    SavePreferences();
    closeLink();
    // While the window still stands, so that a failure is said in a box.
    if (services_.runEnd) services_.runEnd->finish(this, prompts());
}

void TForm1::LoadPreferences() {
    const QSettings store(kPreferencesOrganisation, kPreferencesApplication);
    values_.ComPort = StoredBits32(store, kComPortKey).value_or(kDefaultComPort);
    values_.ComPortIndex = static_cast<std::int32_t>(
        StoredBits32(store, kComPortIndexKey).value_or(kDefaultComPortIndex));
    const auto warning = StoredBits32(store, kWarningKey);
    values_.Warning = warning ? *warning != 0 : true;
    const auto admin = StoredBits32(store, kAdminKey);
    values_.Admin = admin ? *admin != 0 : false;
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        if (const auto stored = StoredBits32(store, QString::number(i)))
            values_.settings[i] = static_cast<std::uint8_t>(*stored & 0xFF);
    }
    for (QLineEdit* field : {edP1, edP2, edP3})
        field->setText(StoredText(store, field->objectName()).value_or(kDefaultInspectorDigit));
}

void TForm1::SavePreferences() {
    QSettings store(kPreferencesOrganisation, kPreferencesApplication);
    // The port-ID's 32 bits as a signed 32-bit integer, as the store keeps it.
    store.setValue(kComPortKey, static_cast<int>(static_cast<std::int32_t>(values_.ComPort)));
    store.setValue(kComPortIndexKey, static_cast<int>(values_.ComPortIndex));
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i)
        store.setValue(QString::number(i), static_cast<int>(values_.settings[i]));
    for (QLineEdit* field : {edP1, edP2, edP3}) store.setValue(field->objectName(), field->text());
    store.sync();  // a store that cannot be written is left as it is
}

void TForm1::showAdminControls(bool visible) {
    for (QWidget* w : {static_cast<QWidget*>(lblValues), static_cast<QWidget*>(bbKal),
                       static_cast<QWidget*>(bInfo), static_cast<QWidget*>(cbDeltaTast)})
        w->setVisible(visible);
}

namespace {

// Whether a key press changes the text of an edit field (a character,
// Backspace, Delete, Enter, Tab), as opposed to Shift, arrows and the like.
bool EditsText(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            return true;
        default:
            return !key.text().isEmpty() && key.text().at(0).isPrint();
    }
}

}  // namespace

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (Memo1 && watched == Memo1 && type == QEvent::KeyPress) {
        const QString before = Memo1->toPlainText();
        RunGuarded("Memo1KeyDown", [this] { Memo1KeyDown(); });
        // The key itself still goes to the console; after a command's
        // confirmation it goes to a new line, so the confirmation stays whole.
        if (Memo1->toPlainText() != before && EditsText(*static_cast<QKeyEvent*>(event))) {
            memoLog_->programEdit([this] {
                Memo1->appendPlainText(QString());
                Memo1->moveCursor(QTextCursor::End);
            });
        }
        return false;
    }
    if (Memo1 && watched == Memo1->viewport() && type == QEvent::MouseButtonDblClick) {
        RunGuarded("Memo1DblClick", [this] { Memo1DblClick(); });
        return true;
    }
    if (edDynamisch && watched == edDynamisch && type == QEvent::MouseButtonDblClick) {
        RunGuarded("edDynamischDblClick", [this] { edDynamischDblClick(); });
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

// Hidden commands typed into the console. One lower-cased snapshot of what
// the user typed since the program last wrote there is tested step by step,
// so a single key press can fire several commands, and the program's own
// lines (messages, file names, device texts) never fire one.
void TForm1::Memo1KeyDown() {
    const QString text = memoLog_->typedText().toLower();
    const auto has = [&text](const char* word) { return text.contains(QLatin1String(word)); };

    if (has("quibble") && has("no")) {
        log_->clear();
        log_->addLine(Tr("Warnhinweise wurden deaktiviert !"));
        StoreInteger(kWarningKey, 0);
        values_.Warning = false;
    }
    if (has("quibble") && has("yes")) {
        log_->clear();
        log_->addLine(Tr("Warnhinweise wurden aktiviert !"));
        StoreInteger(kWarningKey, 1);
        values_.Warning = true;
    }
    if (has("lotus") && has("yes")) {
        log_->clear();
        log_->addLine(Tr("...wurde aktiviert !"));
        StoreInteger(kAdminKey, 1);
        values_.Admin = true;
        showAdminControls(true);
    }
    if (has("lotus") && has("no")) {
        log_->clear();
        log_->addLine(Tr("...wurde deaktiviert !"));
        StoreInteger(kAdminKey, 0);
        values_.Admin = false;
        showAdminControls(false);
    }
    if (has("cedar") && Form2) {
        Form2->show();
        Form2->raise();
    }
    if (has("wisp") || has("mango")) {
        log_->clear();
        log_->addLine(Tr("Datenausgabe wurde temporär aktiviert !"));
        values_.DataOutput = true;
    }
}

void TForm1::Memo1DblClick() { log_->clear(); }

}  // namespace zaz
