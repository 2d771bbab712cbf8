#pragma once
// Modal questions, file dialogs and beeps, behind one interface so that tests
// can answer them without a person.
#include <QString>

class QWidget;

namespace zaz {

struct FileDialogSpec {
    QString filter;         // "Einstellungen (*.ini)|*.ini" style, translated
    QString defaultSuffix;  // "ini", or empty
};

class Prompts {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Prompts() = default;
    // Caption, Yes and No buttons, exclamation icon, No as default.
    virtual Answer askYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;
    virtual void showError(QWidget* parent, const QString& caption, const QString& text) = 0;
    // Empty when cancelled. The open dialog needs an existing file.
    virtual QString openFileName(QWidget* parent, const FileDialogSpec& spec) = 0;
    // Empty when cancelled. The save dialog needs an existing folder.
    virtual QString saveFileName(QWidget* parent, const FileDialogSpec& spec) = 0;
    virtual void beep() = 0;
};

// The real dialogs.
class QtPrompts final : public Prompts {
public:
    Answer askYesNo(QWidget* parent, const QString& caption, const QString& text) override;
    void showError(QWidget* parent, const QString& caption, const QString& text) override;
    QString openFileName(QWidget* parent, const FileDialogSpec& spec) override;
    QString saveFileName(QWidget* parent, const FileDialogSpec& spec) override;
    void beep() override;
};

}  // namespace zaz
