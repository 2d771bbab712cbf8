// The settings read (`bbReadClick`), the one read of the window that connect,
// sending, calibration and monitoring shape through QuietRead and
// VerifyOnly, and sending the settings with its read-back (`bbSendClick`).
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include "app/form1.h"
#include "core/settings/settings_exchange.h"
#include "core/text/translate.h"

namespace zaz {

namespace {

namespace sb = status_block;

QString Text(const std::string& s) { return QString::fromStdString(s); }

// The status byte's images: bit set shows the lit picture, clear the unlit one.
void ShowStatusByte(TForm1& f, std::uint8_t status) {
    f.imgI1->setVisible(status & sb::kInput1);
    f.imgI2->setVisible(status & sb::kInput2);
    const struct {
        QLabel* lit;
        QLabel* unlit;
        std::uint8_t bit;
    } leds[] = {{f.imgL1, f.imgL1ws, sb::kLedRed},
                {f.imgL2, f.imgL2ws, sb::kLedGreen},
                {f.imgL3, f.imgL3ws, sb::kLedBlue}};
    for (const auto& led : leds) {
        led.lit->setVisible(status & led.bit);
        led.unlit->setVisible(!(status & led.bit));
    }
    f.imgT->setVisible(status & sb::kButton);
    f.imgQ->setVisible(status & sb::kOutput);
}

// A track bar adjusts one bound to the other when they cross, so the range
// is set twice: the second pass settles what the first one moved.
void ShowLevelBar(LevelBar& bar, const LevelBarValues& v) {
    for (int pass = 0; pass < 2; ++pass) {
        bar.setMaximum(v.maximum);
        bar.setMinimum(v.minimum);
        bar.setValue(v.position);
        bar.setSelection(v.selStart, v.selEnd);
    }
}

// The values line is wider than the space beside the tester group: the
// reference and the switching levels go on a second line.
QString ValuesOnTwoLines(QString line) {
    const int second = line.indexOf(QLatin1String("   Tref:"));
    if (second >= 0) line.replace(second, 3, QLatin1Char('\n'));
    return line;
}

}  // namespace

void TForm1::applyStatusBlock(const StatusBlock& block) {
    ShowDeviceIdentity(block.identity.firmwareVersion, block.identity.deviceId,
                       block.identity.requiredVersion);
    if (values_.Admin) {
        lblValues->setText(ValuesOnTwoLines(Text(ValuesLine(block))));
        edCountFF->setVisible(true);
        edCountFF->setText(QString::number(block.counter));
    }
    ShowStatusByte(*this, block.status);
    // cbDeltaTast still shows the state from before this read here.
    ShowLevelBar(*tbLevel, LevelBarValuesFor(block, cbDeltaTast->isChecked()));
    values_.settings = block.settings;
    SetFormA();
    editorUnsent_ = false;
    const bool sensitivity = block.sensitivityDevice();
    if (sensitivity) {
        for (QWidget* w : {static_cast<QWidget*>(gbDeltaDigits), static_cast<QWidget*>(gbOn),
                           static_cast<QWidget*>(gbOff), static_cast<QWidget*>(rgReaction),
                           static_cast<QWidget*>(gbPegel), static_cast<QWidget*>(cbDeltaTast)}) {
            w->setVisible(false);
        }
    } else {
        for (QWidget* w : {static_cast<QWidget*>(rgReaction), static_cast<QWidget*>(gbPegel),
                           static_cast<QWidget*>(cbDeltaTast)}) {
            w->setVisible(true);
        }
    }
    gbSensitivity->setVisible(sensitivity);
    if (!Timer1->isActive() && !values_.QuietRead) {
        log_->addLine(Tr("Gerät wurde ausgelesen!"));
        if (block.needsCalibration()) log_->addLine(Tr("Gerät muss kalibriert werden !!!"));
        edComment->setText(Text(Translate("Ausgelesene Werte Nr.")) +
                           QString::number(values_.ReadCount));
        ++values_.ReadCount;
    }
    if (!sbAbfrage->isChecked()) bbSend->setEnabled(true);
}

void TForm1::bbReadClick() {
    bbRead->setEnabled(false);
    values_.ReplyOk = false;
    // The windows repaint before the link is touched; input waiting for them
    // is dropped while an operation runs.
    busy().pumpNow();
    EnsureLink();
    const ReadResult result =
        ReadSettings(link_, values_.LinkHandle, values_.replyBuffer, *log_, values_.DataOutput,
                     [this](int, bool) { bbRead->setEnabled(true); });
    if (result.ok) {
        setComColour(ComColour::Green);
        if (!values_.VerifyOnly) applyStatusBlock(result.block);
        values_.ReplyOk = true;
    } else {
        lblVersion->setText(QStringLiteral("V?.?"));
        lblID->setText(QStringLiteral("ID:?"));
        prompts().beep();
        Timer1->stop();
        QSignalBlocker block(sbAbfrage);
        sbAbfrage->setChecked(false);
    }
    // Each applies to the one read for which its caller set it.
    values_.QuietRead = false;
    values_.VerifyOnly = false;
}

void TForm1::bbSendClick() {
    if (values_.Warning && prompts().askYesNo(this, QStringLiteral("Info"), Text(SendQuestion())) !=
                               Prompts::Answer::Yes) {
        return;
    }
    if (EnsureLink()) {
        bbSend->setEnabled(false);
        pbAktiv->setMaximum(static_cast<int>(SettingsRecord::kSize) - 1);
        pbAktiv->setValue(0);
        pbAktiv->setVisible(true);
        set_var();
        // The read-back is the window's own read, which leaves the window as
        // it is apart from the adapter list's colour.
        const auto readBack = [this] {
            values_.QuietRead = true;
            values_.VerifyOnly = true;
            bbReadClick();
            ReadResult read;
            read.ok = values_.ReplyOk;
            if (read.ok) read.block = DecodeStatusBlock(values_.replyBuffer.data());
            return read;
        };
        const SendResult sent = SendSettings(link_, values_.LinkHandle, values_.settings, *log_,
                                             readBack, [this](int i) { pbAktiv->setValue(i); });
        if (sent.ok()) editorUnsent_ = false;
    }
    pbAktiv->setVisible(false);
    bbSend->setEnabled(true);
}

}  // namespace zaz
