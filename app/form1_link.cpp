// Adapter search and choice, the link colour of the adapter list, the
// identity labels, and connecting to and disconnecting from the device.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/form1.h"
#include "core/link/adapter_search.h"
#include "core/link/connect.h"
#include "core/text/translate.h"

namespace zaz {

namespace {

const QColor kLinkFailed(255, 0, 0);
const QColor kReplyValid(0, 255, 0);

}  // namespace

void TForm1::bbSearchComClick() {
    closeLink();
    const std::vector<AdapterEntry> entries = SearchAdapters(link_.api, *log_);
    {
        // Filled without signals: the first item is chosen below, once.
        QSignalBlocker block(cbCom);
        cbCom->clear();
        for (const AdapterEntry& e : entries) cbCom->addItem(QString::number(e.portId));
        cbCom->setCurrentIndex(-1);
    }
    if (cbCom->count() == 0) {
        for (QWidget* w : deviceButtons()) w->setEnabled(false);
        for (QPushButton* b : {bbUpdate, bbDisconnect, bbConnect}) b->setEnabled(false);
        setComColour(ComColour::Window);
        return;
    }
    cbCom->setCurrentIndex(0);  // raises cbComChange through the wiring
    for (QPushButton* b : {bbUpdate, bbConnect, bbDisconnect}) b->setEnabled(true);
}

void TForm1::cbComChange() {
    closeLink();
    if (cbCom->currentIndex() < 0) return;
    bool ok = false;
    const uint portId = cbCom->currentText().toUInt(&ok);
    if (ok) values_.ComPort = portId;
}

void TForm1::closeLink() {
    if (values_.LinkHandle == 0) return;
    CloseAdapter(link_, values_.LinkHandle);
    values_.LinkHandle = 0;
}

void TForm1::dropLostLink() {
    if (!link_.adapterLost) return;
    closeLink();
    ClearAdapterLost(link_);
}

bool TForm1::EnsureLink() {
    const bool open = zaz::EnsureLink(link_.api, values_.LinkHandle, values_.ComPort, kLinkBaud);
    setComColour(open ? ComColour::Window : ComColour::Red);
    return open;
}

void TForm1::setComColour(ComColour colour) {
    comColour_ = colour;
    QPalette palette = QApplication::palette(cbCom);
    if (colour != ComColour::Window) {
        const QColor c = colour == ComColour::Red ? kLinkFailed : kReplyValid;
        palette.setColor(QPalette::Base, c);
        palette.setColor(QPalette::Button, c);
    }
    cbCom->setPalette(palette);
}

void TForm1::ShowDeviceIdentity(std::uint8_t version, std::uint16_t deviceId,
                                std::uint8_t required) {
    const IdentityTexts texts = IdentityLabelTexts({version, deviceId, required});
    lblVersion->setText(QString::fromStdString(texts.version));
    lblWVer->setText(QString::fromStdString(texts.required));
    lblID->setText(QString::fromStdString(texts.id));
    rgVibration->setVisible(texts.vibration);
}

// A failed pin change ends the operation with its message; a link whose
// adapter has gone is closed, so the next operation opens it afresh.
bool TForm1::pinsSwitched(PinResult result) {
    if (result == PinResult::Ok) return true;
    ReportPinFailure(*log_, result);
    if (result == PinResult::AdapterGone) {
        closeLink();
        setComColour(ComColour::Red);
    }
    return false;
}

void TForm1::bbConnectClick() {
    if (!EnsureLink()) return;
    // No other operation may start while the device is being restarted.
    setEnabled(false);
    const PinResult pins = PowerUpForService(link_, values_.LinkHandle);
    setEnabled(true);
    if (!pinsSwitched(pins)) return;
    const IdentifyOutcome outcome =
        IdentifyDevice(link_, values_.LinkHandle, *log_, values_.DataOutput);
    if (outcome.result != IdentifyResult::Connected) return;
    ShowDeviceIdentity(outcome.identity.firmwareVersion, outcome.identity.deviceId,
                       outcome.identity.requiredVersion);
    // bbSend is left to the read; bbKal and bInfo stay hidden unless Admin showed them.
    for (QWidget* w : deviceButtons()) {
        if (w != bbSend) w->setEnabled(true);
    }
    for (QPushButton* b : {bbUpdate, bbConnect, bbDisconnect}) b->setEnabled(true);
    link_.clock.sleepMs(kReadAfterConnectMs);
    // The quiet read says nothing; it is said when it replaces what the
    // user loaded or changed and has not sent.
    const bool unsent = editorUnsent_;
    values_.QuietRead = true;
    bbReadClick();
    if (unsent && values_.ReplyOk) {
        log_->addLine(
            Tr("Die Werte des Geräts ersetzen die geladenen oder geänderten Werte im Editor."));
    }
}

void TForm1::bbDisconnectClick() {
    if (!EnsureLink()) return;
    setEnabled(false);
    const PinResult pins = PowerUpForOperation(link_, values_.LinkHandle, *log_);
    if (pins == PinResult::Ok) {
        gbDongle->setTitle(QStringLiteral("Dongle"));
        for (QWidget* w : deviceButtons()) w->setEnabled(false);
    } else if (pins == PinResult::AdapterGone) {
        // The message is written; the buttons keep their state.
        closeLink();
        setComColour(ComColour::Red);
    }
    setEnabled(true);
}

}  // namespace zaz
