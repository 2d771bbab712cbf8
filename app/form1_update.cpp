// The firmware update from the window: the risk question, the window locked,
// the update-mode command, the file choice, the transfer with its progress,
// and the window unlocked again whatever way the procedure ends.
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/form1.h"
#include "core/text/translate.h"
#include "core/update/firmware_update.h"

namespace zaz {

namespace {

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);

void SetBarColour(QProgressBar* bar, const QColor& colour) {
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Highlight, colour);
    bar->setPalette(palette);
}

void SetBackground(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setAutoFillBackground(true);
    widget->setPalette(palette);
}

// Shows the transfer in the window and lets it repaint once per block.
class WindowTransferObserver final : public TransferObserver {
public:
    explicit WindowTransferObserver(TForm1& form) : form_(form) {}

    void progressStarted(int blockCount) override {
        form_.pbAktiv->setRange(0, blockCount);
        form_.pbAktiv->setValue(0);
        form_.pbAktiv->show();
        SetBarColour(form_.pbAktiv, kRed);
    }
    void blockStarting(int index, BlockColour colour) override {
        form_.pbAktiv->setValue(index);
        form_.busy().pumpNow();
        SetBackground(form_.lblUpdate, QPalette::Window,
                      colour == BlockColour::Lime ? kLime : kYellow);
    }
    void linkColoursReset() override {
        form_.setComColour(ComColour::Window);
        form_.gbDongle->setPalette(QApplication::palette(form_.gbDongle));
    }
    void beep(Beep) override { form_.prompts().beep(); }
    void progressEnded() override {
        form_.pbAktiv->hide();
        SetBarColour(form_.pbAktiv, kBlue);
    }

private:
    TForm1& form_;
};

}  // namespace

void TForm1::bbUpdateClick() {
    if (values_.Warning &&
        prompts().askYesNo(this, QStringLiteral("Info"),
                           QString::fromStdString(UpdateRiskNotice())) != Prompts::Answer::Yes) {
        return;
    }
    for (QWidget* w : deviceButtons()) w->setEnabled(false);
    // A monitoring tick would read over the adapter that the transfer holds.
    Timer1->stop();
    sbAbfrage->setChecked(false);
    bbUpdate->hide();
    // The label and the log stay readable in the disabled window.
    QPalette label = lblUpdate->palette();
    label.setColor(QPalette::Disabled, QPalette::WindowText, kRed);
    lblUpdate->setPalette(label);
    lblUpdate->show();
    // A close request meanwhile is refused with all other input to the
    // window while the operation runs: it would close the link under the
    // transfer.
    setEnabled(false);
    updateDevice();
    lblUpdate->hide();
    bbUpdate->show();
    Memo1->setPalette(QApplication::palette(Memo1));
    setEnabled(true);
}

void TForm1::updateDevice() {
    AnnounceUpdateMode(*log_);
    if (!EnsureLink()) return;
    {
        WindowTransferObserver observer(*this);
        // No device, or one already in its bootloader: the update goes on,
        // and a listening bootloader still gets its handshake.
        if (!SwitchToUpdateMode(link_, values_.LinkHandle, values_.replyBuffer.data(), *log_,
                                observer, true)) {
            return;
        }
    }
    closeLink();  // LinkHandle stays 0 unless a transfer reopens it
    log_->addLine(std::string());
    ReportInUpdateMode(*log_);

    // No parent: a dialog of the disabled window would be disabled with it.
    const QString path = prompts().openFileName(nullptr, dlgOpenHex);
    if (path.isEmpty()) {
        log_->addLine(Tr("ABBRUCH des Updatevorganges!"));
        log_->addLine(StillInUpdateModeLine());
        return;
    }
    log_->addLine(std::string());
    log_->addLine(path.toStdString());
    log_->addLine(std::string());
    QPalette log = Memo1->palette();
    log.setColor(QPalette::Base, kYellow);
    log.setColor(QPalette::Disabled, QPalette::Text, log.color(QPalette::Active, QPalette::Text));
    Memo1->setPalette(log);
    RunFirmwareUpdate(path);
    values_.LinkHandle = ReopenLink(link_, values_.ComPort);
}

void TForm1::RunFirmwareUpdate(const QString& path) {
    WindowTransferObserver observer(*this);
    FirmwareUpdateContext context{link_, *log_, values_.ComPort, observer};
    zaz::RunFirmwareUpdate(context, path.toStdString());
}

}  // namespace zaz
