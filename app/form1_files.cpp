// Settings files: loading one into the record and the controls, and saving
// the controls into one. Neither talks to the device.
#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include "app/form1.h"
#include "core/settings/settings_file.h"

namespace {

// File names travel as the bytes the file system knows them by.
std::string LocalPath(const QString& name) { return QFile::encodeName(name).toStdString(); }

}  // namespace

void TForm1::bbLoadClick() {
    const QString name = prompts().openFileName(this, dlgOpen);
    if (name.isEmpty()) return;
    zaz::SettingsFileData data;
    std::string error;
    const zaz::SettingsFileRead read = zaz::ReadSettingsFile(LocalPath(name), data, nullptr, error);
    if (read == zaz::SettingsFileRead::kUnreadable) {
        prompts().showError(this, QApplication::applicationName(), QString::fromStdString(error));
        return;
    }
    // Such a file still loads (a zeroed record), but the log says why the
    // controls now show defaults.
    if (read == zaz::SettingsFileRead::kNoSettings) log_->addLine(error);
    values_.settings = data.record;
    edComment->setText(QString::fromStdString(data.legend));
    SetFormA();
}

void TForm1::bbSaveClick() {
    set_var();  // before the dialog: a cancelled save has gathered the controls too
    const QString name = prompts().saveFileName(this, dlgSave);
    if (name.isEmpty()) return;
    const zaz::SettingsFileData data{values_.settings, edComment->text().toStdString()};
    std::string error;
    if (!zaz::SaveSettingsFile(LocalPath(name), data, error)) {
        prompts().showError(this, QApplication::applicationName(), QString::fromStdString(error));
    }
}
