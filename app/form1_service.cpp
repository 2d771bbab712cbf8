// Service operations of the main window: calibration, monitoring and the
// output test, the version check and the device information. The
// procedures live in core/service; these handlers read the controls, run
// them and set the control states.
#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "app/form1.h"
#include "core/service/calibration.h"
#include "core/service/output_test.h"
#include "core/service/version_info.h"
#include "core/text/translate.h"

namespace {

std::uint8_t MarkByte(const QLineEdit* field) {
    return zaz::TesterMarkByte(field->text().toStdString());
}

void SetGroupColour(QGroupBox* group, const QColor& colour) {
    QPalette palette = group->palette();
    palette.setColor(QPalette::Window, colour);
    group->setPalette(palette);
    group->setAutoFillBackground(true);
}

}  // namespace

void TForm1::bbKalClick() {
    if (values_.Warning && prompts().askYesNo(this, QStringLiteral("Info"),
                                              QString::fromStdString(zaz::CalibrationQuestion())) !=
                               Prompts::Answer::Yes) {
        return;
    }
    busy().pumpNow();
    bbKal->setEnabled(false);
    zaz::CalibrationHooks hooks;
    // The window's own read: the previous reaction is what rgReaction shows.
    hooks.readSettings = [this]() -> std::optional<int> {
        values_.QuietRead = true;
        bbReadClick();
        if (!values_.ReplyOk) return std::nullopt;
        return rgReaction->itemIndex();
    };
    hooks.ensureLink = [this] {
        EnsureLink();
        return values_.LinkHandle;
    };
    const zaz::TesterMark mark{MarkByte(edP1), MarkByte(edP2), MarkByte(edP3)};
    const zaz::CalibrationResult result =
        zaz::Calibrate(link_, values_.replyBuffer, *log_, hooks, mark);
    // The reaction group shows what the device holds, also when the run
    // ended early and its last read did not answer.
    if (result.reaction && *result.reaction != rgReaction->itemIndex()) {
        rgReaction->setItemIndex(*result.reaction);
        values_.settings[zaz::SettingsRecord::kReaction] =
            static_cast<std::uint8_t>(*result.reaction);
    }
    bbKal->setEnabled(true);
}

void TForm1::sbAbfrageClick() {
    zaz::OutputTest test(values_);
    if (sbAbfrage->isChecked()) {
        values_.QuietRead = true;
        bbReadClick();
        // Three failed attempts released the toggle: monitoring does not start.
        if (!values_.ReplyOk) {
            endMonitoringAfterFault();
            return;
        }
        // During a test bbTest stays enabled, so that it can end the test.
        if (!test.running()) bbTest->setEnabled(false);
        for (QWidget* w : monitoringControls()) w->setEnabled(false);
        Timer1->start();
        return;
    }
    test.abandon();
    Timer1->stop();
    for (QWidget* w : monitoringControls()) w->setEnabled(true);
    bbTest->setEnabled(true);
    bbSend->setEnabled(values_.ReplyOk);
}

// The read has written its error lines, stopped the timer and released the
// toggle; the window must not stay locked in monitoring's state.
void TForm1::endMonitoringAfterFault() {
    zaz::OutputTest test(values_);
    if (test.running()) test.finish(*log_);
    sbAbfrage->setChecked(false);
    sbAbfrageClick();
}

void TForm1::Timer1Timer() {
    bbRead->setEnabled(true);
    bbReadClick();
    bbRead->setEnabled(false);
    // Three failed attempts stopped the timer and released the toggle.
    if (!values_.ReplyOk && !Timer1->isActive()) {
        endMonitoringAfterFault();
        return;
    }
    const zaz::TestTick tick = zaz::OutputTest(values_).tick(*log_);
    if (tick == zaz::TestTick::Switched || tick == zaz::TestTick::TimedOut) bbTestClick();
}

void TForm1::bbTestClick() {
    zaz::OutputTest test(values_);
    if (test.running()) {
        test.finish(*log_);
        sbAbfrage->setChecked(false);
    } else {
        test.start(*log_);
        sbAbfrage->setChecked(true);
    }
    sbAbfrageClick();
}

void TForm1::bbReadVersionClick() {
    bbReadVersion->setEnabled(false);
    busy().pumpNow();
    // Without a link there is nothing to ask; the button is usable again
    // (cbCom's colour tells why nothing happened).
    if (!EnsureLink()) {
        bbReadVersion->setEnabled(true);
        return;
    }
    const zaz::VersionResult result =
        zaz::CheckVersion(link_, values_.LinkHandle, values_.replyBuffer, *log_);
    switch (result.outcome) {
        case zaz::VersionOutcome::Compatible:
        case zaz::VersionOutcome::Incompatible: {
            const zaz::IdentityBlock& id = result.identity;
            ShowDeviceIdentity(id.firmwareVersion, id.deviceId, id.requiredVersion);
            const bool compatible = result.outcome == zaz::VersionOutcome::Compatible;
            SetGroupColour(gbVersion, compatible ? QApplication::palette().color(QPalette::Button)
                                                 : QColor(Qt::yellow));
            break;
        }
        case zaz::VersionOutcome::BadCheck:
        case zaz::VersionOutcome::NoReply:
        case zaz::VersionOutcome::AdapterLost:
            lblVersion->setText(QStringLiteral("V?.?"));
            lblWVer->setText(QStringLiteral("V?.?"));
            lblID->setText(QStringLiteral("ID:?"));
            if (result.outcome == zaz::VersionOutcome::BadCheck) prompts().beep();
            break;
    }
    bbReadVersion->setEnabled(true);
}

// The link is opened first, as for the other operations; a closed link would
// otherwise read every cell into a time-out.
void TForm1::bInfoClick() {
    if (!EnsureLink()) {
        log_->addLine(zaz::Tr("Gerät ist nicht verbunden!"));
        return;
    }
    zaz::ReadDeviceInfo(link_, values_.LinkHandle, values_.replyBuffer, *log_);
}
