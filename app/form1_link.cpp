// Adapter search and choice, the link colour of the adapter list, and the
// identity labels.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/form1.h"
#include "core/link/adapter_search.h"

namespace {

const QColor kLinkFailed(255, 0, 0);
const QColor kReplyValid(0, 255, 0);

}  // namespace

void TForm1::bbSearchComClick() {
    closeLink();
    const std::vector<zaz::AdapterEntry> entries = zaz::SearchAdapters(link_.api, *log_);
    {
        // Filled without signals: the first item is chosen below, once.
        QSignalBlocker block(cbCom);
        cbCom->clear();
        for (const zaz::AdapterEntry& e : entries) cbCom->addItem(QString::number(e.portId));
        cbCom->setCurrentIndex(-1);
    }
    if (cbCom->count() == 0) {
        for (QPushButton* b : {bbRead, bbSend, bbUpdate, bbKal, bbTest, sbAbfrage, bbReadVersion,
                               bbDisconnect, bbConnect, bInfo}) {
            b->setEnabled(false);
        }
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
    zaz::CloseAdapter(link_, values_.LinkHandle);
    values_.LinkHandle = 0;
}

bool TForm1::EnsureLink() {
    const bool open = zaz::EnsureLink(link_.api, values_.LinkHandle, values_.ComPort, zaz::kLinkBaud);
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
    const zaz::IdentityTexts texts = zaz::IdentityLabelTexts({version, deviceId, required});
    lblVersion->setText(QString::fromStdString(texts.version));
    lblWVer->setText(QString::fromStdString(texts.required));
    lblID->setText(QString::fromStdString(texts.id));
    rgVibration->setVisible(texts.vibration);
}
