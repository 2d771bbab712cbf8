/*
 * Builds a group box with one radio button per item, registered in a QButtonGroup with ids equal
 * to item indices. last_ tracks the chosen item so that clicked fires only on a change.
 * setItemIndex updates last_ without emitting anything.
 */
#include "app/widgets/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zaz {

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 2, 6, 4);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // The id equals the index, so checkedId gives itemIndex directly, or -1 while nothing is
        // checked.
        group_->addButton(button, i);
        layout->addWidget(button);
    }
    // Only a change of the chosen item counts as a click, as with the native group.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        // Clicking the item that is already chosen emits nothing.
        if (id == last_) return;
        last_ = id;
        emit clicked();
    });
}

int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    // An empty group returns early; otherwise the clamp below would get an upper bound of -1.
    if (count() == 0) return;
    // With three items, index 7 selects 2. Setting last_ here means a user click on the same item
    // afterwards is not reported.
    last_ = std::clamp(index, 0, count() - 1);
    group_->button(last_)->setChecked(true);
}

int RadioGroup::count() const { return static_cast<int>(group_->buttons().size()); }

QRadioButton* RadioGroup::item(int index) const {
    return qobject_cast<QRadioButton*>(group_->button(index));
}

QStringList RadioGroup::items() const {
    QStringList texts;
    // Assumes ids run from 0 to count-1 with no gaps, as the constructor assigns them.
    for (int i = 0; i < count(); ++i) texts << item(i)->text();
    return texts;
}

void RadioGroup::setItemText(int index, const QString& text) {
    if (QRadioButton* b = item(index)) b->setText(text);
}

}  // namespace zaz
