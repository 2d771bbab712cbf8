// The settings record put into the controls and gathered back from them, and
// the small handlers that keep the editor's texts and visibility in step.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>
#include <algorithm>

#include "app/form1.h"
#include "core/settings/editor_rules.h"

namespace zaz {

namespace {

using Rec = SettingsRecord;

// The editor's rules, shared with the command line's send.
using editor::kDynTimeStepMs;
using editor::kFlashTimeStep;
using editor::kMinLevelGap;     // half-percent steps between on and off level
using editor::kSensitivityTop;  // sensitivity step s is stored as 31 - s
constexpr int kDeltaDigitsFactor = 1 << Rec::kDeltaDigitsShift;
constexpr std::uint8_t kVibrationOnBit = 0x01;
constexpr int kRowBits = 7;  // LED row bytes use bits 0..6; bit 7 stays 0

// Half-percent steps as the shortest decimal with the user's separator: 75 -> "37,5%".
QString LevelText(int steps) {
    QString text = QString::number(steps / 2);
    if (steps % 2 != 0) text += QLocale().decimalPoint() + QLatin1Char('5');
    return text + QLatin1Char('%');
}

// Tenths of a second: 7 -> "0.7s".
QString BlinkText(int position) {
    return QStringLiteral("%1.%2s").arg(position / 10).arg(position % 10);
}

// Thresholds of dynamic key evaluation for the 50, 100 and 200 ms reactions.
QString DeltaDigitsText(int n) {
    return QStringLiteral("%1 / %2 / %3").arg((n + 1) * 8).arg((n + 1) * 16).arg((n + 1) * 32);
}

int SelectedItem(const RadioGroup* group) { return std::max(0, group->itemIndex()); }

std::uint8_t BitsFromBoxes(const QCheckBox* const* boxes, int count) {
    std::uint8_t bits = 0;
    for (int r = 0; r < count; ++r)
        if (boxes[r]->isChecked()) bits |= static_cast<std::uint8_t>(1u << r);
    return bits;
}

void BoxesFromBits(QCheckBox* const* boxes, int count, std::uint8_t bits) {
    for (int r = 0; r < count; ++r) boxes[r]->setChecked((bits >> r) & 1u);
}

}  // namespace

void TForm1::SetFormA() {
    const Rec& rec = values_.settings;
    const std::uint8_t output = rec[Rec::kOutput];

    rgTaster->setItemIndex(output & Rec::kFunctionMask);
    rgAusgang->setItemIndex((output & Rec::kOutputNcBit) ? 1 : 0);
    cbDeltaTast->setChecked(output & Rec::kDeltaTastBit);
    cbDeltaTastClick();
    udDeltaDigits->setPosition((output & Rec::kDeltaDigitsMask) >> Rec::kDeltaDigitsShift);
    udDeltaDigitsClick();
    rgTasterClick();
    udOff->setPosition(rec[Rec::kOff]);
    udOffClick();
    udOn->setPosition(rec[Rec::kOn]);
    udOnClick();
    udDynamisch->setPosition(rec.dynTime() / kDynTimeStepMs);
    udDynamischClick();
    for (int c = 0; c < 3; ++c) BoxesFromBits(cbLED[c].data(), 8, rec[Rec::kLed1Logic + c]);
    rgVibration->setItemIndex(rec[Rec::kVibration] & kVibrationOnBit);
    tbLED1->setValue(rec[Rec::kLed1Bright]);
    tbLED2->setValue(rec[Rec::kLed2Bright]);
    tbLED3->setValue(rec[Rec::kLed3Bright]);
    udBlink->setPosition(rec[Rec::kFlashTime] / kFlashTimeStep);
    udBlinkClick();
    for (int g = 0; g < 2; ++g) BoxesFromBits(cbRowOn[g].data(), kRowBits, rec[Rec::kLg1 + g]);
    rgReaction->setItemIndex(rec[Rec::kReaction]);
    // Signed, so that any byte above 31 lands on 0; the label follows even
    // when the position did not move.
    tbSensitivity->setValue(kSensitivityTop - static_cast<int>(rec[Rec::kOn]));
    tbSensitivityChange();
}

void TForm1::set_var() {
    Rec rec;  // every byte is rewritten
    rec[Rec::kOutput] =
        static_cast<std::uint8_t>((SelectedItem(rgTaster) & Rec::kFunctionMask) |
                                  (cbDeltaTast->isChecked() ? Rec::kDeltaTastBit : 0) |
                                  udDeltaDigits->position() * kDeltaDigitsFactor |
                                  (rgAusgang->itemIndex() > 0 ? Rec::kOutputNcBit : 0));
    rec[Rec::kOn] = static_cast<std::uint8_t>(udOn->position());
    rec[Rec::kOff] = static_cast<std::uint8_t>(udOff->position());
    rec.setDynTime(static_cast<std::uint16_t>(udDynamisch->position() * kDynTimeStepMs));
    for (int c = 0; c < 3; ++c) rec[Rec::kLed1Logic + c] = BitsFromBoxes(cbLED[c].data(), 8);
    rec[Rec::kVibration] = rgVibration->itemIndex() == 1 ? 1 : 0;
    rec[Rec::kLed1Bright] = static_cast<std::uint8_t>(tbLED1->value());
    rec[Rec::kLed2Bright] = static_cast<std::uint8_t>(tbLED2->value());
    rec[Rec::kLed3Bright] = static_cast<std::uint8_t>(tbLED3->value());
    rec[Rec::kFlashTime] = static_cast<std::uint8_t>(udBlink->position() * kFlashTimeStep);
    for (int g = 0; g < 2; ++g) rec[Rec::kLg1 + g] = BitsFromBoxes(cbRowOn[g].data(), kRowBits);
    rec[Rec::kReaction] = static_cast<std::uint8_t>(SelectedItem(rgReaction));
    // isHidden, not isVisible: the window itself may not be on screen.
    if (!gbSensitivity->isHidden())
        rec[Rec::kOn] = static_cast<std::uint8_t>(kSensitivityTop - tbSensitivity->value());
    values_.settings = rec;
}

void TForm1::udDynamischClick() {
    edDynamisch->setText(QString::number(udDynamisch->position()) + QStringLiteral("0ms"));
}

void TForm1::edDynamischDblClick() {
    udDynamisch->setPosition(15);
    udDynamischClick();
    editorUnsent_ = true;
}

// Signals that only the user's input raises: the window's own setting of the
// controls (SetFormA) does not mark the editor.
void TForm1::watchEditorEdits() {
    const auto edited = [this] { editorUnsent_ = true; };
    for (UpDown* spin : {udDynamisch, udBlink, udOn, udOff, udDeltaDigits})
        connect(spin, &UpDown::clicked, this, edited);
    for (RadioGroup* group : {rgTaster, rgAusgang, rgVibration, rgReaction})
        connect(group, &RadioGroup::clicked, this, edited);
    connect(cbDeltaTast, &QCheckBox::clicked, this, edited);
    for (const auto& row : cbLED)
        for (QCheckBox* box : row) connect(box, &QCheckBox::clicked, this, edited);
    for (const auto& row : cbRowOn)
        for (QCheckBox* box : row) connect(box, &QCheckBox::clicked, this, edited);
    for (QSlider* slider : {tbLED1, tbLED2, tbLED3, tbSensitivity})
        connect(slider, &QSlider::actionTriggered, this, edited);
}

void TForm1::rgTasterClick() {
    const int function = rgTaster->itemIndex();
    edDynamisch->setVisible(function == 1);
    udDynamisch->setVisible(function == 1);
    rgAusgang->setVisible(function != 2);
}

void TForm1::udBlinkClick() { edBlink->setText(BlinkText(udBlink->position())); }

namespace {
// Raising the on level stops it below the off level; lowering the off level
// pushes the on level down with it.
void ApplyLevelRule(UpDown* on, const UpDown* off) {
    if (on->position() > off->position() - (kMinLevelGap + 1))
        on->setPosition(off->position() - kMinLevelGap);
}
}  // namespace

void TForm1::udOffClick() {
    ApplyLevelRule(udOn, udOff);
    edOff->setText(LevelText(udOff->position()));
    udOnClick();
}

void TForm1::udOnClick() {
    ApplyLevelRule(udOn, udOff);
    edOn->setText(LevelText(udOn->position()));
}

void TForm1::cbDeltaTastClick() {
    const bool delta = cbDeltaTast->isChecked();
    gbOn->setVisible(!delta);
    gbOff->setVisible(!delta);
    gbDeltaDigits->setVisible(delta);
}

void TForm1::udDeltaDigitsClick() {
    edDeltaDigits->setText(DeltaDigitsText(udDeltaDigits->position()));
}

void TForm1::tbSensitivityChange() {
    lblSensitivity->setText(QString::number(tbSensitivity->value() + 1));
}

}  // namespace zaz
