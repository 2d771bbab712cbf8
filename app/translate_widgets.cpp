#include "app/translate_widgets.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include "app/prompts.h"
#include "core/text/translate.h"

namespace zaz {

namespace {

// An empty text is never looked up: gettext would answer with the catalog
// header. Nothing is set back when there is no text, so a picture label
// keeps its picture.
template <class Setter>
void TranslateText(const QString& text, Setter set) {
    if (text.isEmpty()) return;
    set(QString::fromStdString(Translate(text.toUtf8().constData())));
}

void TranslateOne(QWidget* w) {
    TranslateText(w->toolTip(), [w](const QString& t) { w->setToolTip(t); });
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        TranslateText(group->title(), [group](const QString& t) { group->setTitle(t); });
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        TranslateText(label->text(), [label](const QString& t) { label->setText(t); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        TranslateText(button->text(), [button](const QString& t) { button->setText(t); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        TranslateText(edit->placeholderText(),
                      [edit](const QString& t) { edit->setPlaceholderText(t); });
    }
}

}  // namespace

void TranslateWidgetTree(QWidget* root) {
    if (!root) return;
    TranslateText(root->windowTitle(), [root](const QString& t) { root->setWindowTitle(t); });
    TranslateOne(root);
    for (QWidget* w : root->findChildren<QWidget*>()) TranslateOne(w);
}

// A filter is a list of "description|pattern" pairs; each pair is one
// catalog entry, so a translation may also adapt the pattern.
void TranslateFileDialogSpec(FileDialogSpec& spec) {
    const QStringList parts = spec.filter.split(QLatin1Char('|'));
    QStringList translated;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pair = parts[i] + QLatin1Char('|') + parts[i + 1];
        TranslateText(pair, [&pair](const QString& t) { pair = t; });
        translated << pair;
    }
    spec.filter = translated.join(QLatin1Char('|'));
}

}  // namespace zaz
