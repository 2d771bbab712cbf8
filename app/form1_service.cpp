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

namespace zaz {

namespace {

std::uint8_t MarkByte(const QLineEdit* field) {
    return TesterMarkByte(field->text().toStdString());
}

void SetGroupColour(QGroupBox* group, const QColor& colour) {
    QPalette palette = group->palette();
    palette.setColor(QPalette::Window, colour);
    group->setPalette(palette);
    group->setAutoFillBackground(true);
}

}  // namespace

void TForm1::bbKalClick() {
    if (values_.Warning &&
        prompts().askYesNo(this, QStringLiteral("Info"),
                           QString::fromStdString(CalibrationQuestion())) != Prompts::Answer::Yes) {
        return;
    }
    busy().pumpNow();
    bbKal->setEnabled(false);
    CalibrationHooks hooks;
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
    const TesterMark mark{MarkByte(edP1), MarkByte(edP2), MarkByte(edP3)};
    const CalibrationResult result = Calibrate(link_, values_.replyBuffer, *log_, hooks, mark);
    // The reaction group shows what the device holds, also when the run
    // ended early and its last read did not answer.
    if (result.reaction && *result.reaction != rgReaction->itemIndex()) {
        rgReaction->setItemIndex(*result.reaction);
        values_.settings[SettingsRecord::kReaction] = static_cast<std::uint8_t>(*result.reaction);
    }
    bbKal->setEnabled(true);
}

void TForm1::sbAbfrageClick() {
    OutputTest test(values_);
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
    OutputTest test(values_);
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
    const TestTick tick = OutputTest(values_).tick(*log_);
    if (tick == TestTick::Switched || tick == TestTick::TimedOut) bbTestClick();
}

void TForm1::bbTestClick() {
    OutputTest test(values_);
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
    const VersionResult result =
        CheckVersion(link_, values_.LinkHandle, values_.replyBuffer, *log_);
    switch (result.outcome) {
        case VersionOutcome::Compatible:
        case VersionOutcome::Incompatible: {
            const IdentityBlock& id = result.identity;
            ShowDeviceIdentity(id.firmwareVersion, id.deviceId, id.requiredVersion);
            const bool compatible = result.outcome == VersionOutcome::Compatible;
            SetGroupColour(gbVersion, compatible ? QApplication::palette().color(QPalette::Button)
                                                 : QColor(Qt::yellow));
            break;
        }
        case VersionOutcome::BadCheck:
        case VersionOutcome::NoReply:
        case VersionOutcome::AdapterLost:
            lblVersion->setText(QStringLiteral("V?.?"));
            lblWVer->setText(QStringLiteral("V?.?"));
            lblID->setText(QStringLiteral("ID:?"));
            if (result.outcome == VersionOutcome::BadCheck) prompts().beep();
            break;
    }
    bbReadVersion->setEnabled(true);
}

// The link is opened first, as for the other operations; a closed link would
// otherwise read every cell into a time-out.
void TForm1::bInfoClick() {
    if (!EnsureLink()) {
        log_->addLine(Tr("Gerät ist nicht verbunden!"));
        return;
    }
    ReadDeviceInfo(link_, values_.LinkHandle, values_.replyBuffer, *log_);
}

}  // namespace zaz
