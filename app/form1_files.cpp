// Settings files: loading one into the record and the controls, and saving
// the controls into one. Neither talks to the device.
#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include "app/form1.h"
#include "core/settings/settings_fields.h"
#include "core/settings/settings_file.h"
#include "core/text/translate.h"

namespace zaz {

namespace {

// File names travel as the bytes the file system knows them by.
std::string LocalPath(const QString& name) { return QFile::encodeName(name).toStdString(); }

// The editor takes its own values for the keys a file does not name; one
// line says which keys and values, since a later send writes them.
void LogMissingKeys(Log& log, const SettingsFileNumbers& numbers, const SettingsRecord& taken) {
    std::string list;
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        if (!StartsField(i) || numbers.named[i]) continue;
        list += (list.empty() ? "" : ", ") + std::string(SettingsRecord::kFieldNames[i]) + "=" +
                std::to_string(FieldValue(taken, i));
    }
    if (!list.empty()) log.addLine(Tr("Nicht in der Datei, der Editor nimmt: %s", list));
}

}  // namespace

void TForm1::bbLoadClick() {
    const QString name = prompts().openFileName(this, dlgOpen);
    if (name.isEmpty()) return;
    SettingsFileData data;
    SettingsFileNumbers numbers;
    std::string error;
    const SettingsFileRead read = ReadSettingsFile(LocalPath(name), data, &numbers, error);
    // A file without settings (another INI file chosen by mistake) would put
    // values nobody chose into the editor, and a following send into the
    // device: the editor stays as it is.
    if (read != SettingsFileRead::kOk) {
        prompts().showError(this, QApplication::applicationName(), QString::fromStdString(error));
        return;
    }
    values_.settings = data.record;
    edComment->setText(QString::fromStdString(data.legend));
    SetFormA();
    // The editor's rules as set_var applies them: the device kind is the one
    // the last read showed.
    const bool sensitivity = !gbSensitivity->isHidden();
    const EditedFileRecord edited = EditFileRecord(data, numbers, sensitivity);
    for (const ChangedValue& changed : edited.changed) {
        if (!changed.named) continue;  // said below with the other missing keys
        log_->addLine(ChangedValueLine(changed, ChangedValueUse::Loaded));
    }
    LogMissingKeys(*log_, numbers, edited.record);
    editorUnsent_ = true;
}

void TForm1::bbSaveClick() {
    set_var();  // before the dialog: a cancelled save has gathered the controls too
    const QString name = prompts().saveFileName(this, dlgSave);
    if (name.isEmpty()) return;
    const SettingsFileData data{values_.settings, edComment->text().toStdString()};
    std::string error;
    if (!SaveSettingsFile(LocalPath(name), data, error)) {
        prompts().showError(this, QApplication::applicationName(), QString::fromStdString(error));
    }
}

}  // namespace zaz
