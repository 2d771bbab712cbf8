#pragma once
// A titled group of radio buttons addressed by item index, -1 when none.
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace zaz {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const;
    // Out-of-range indices select the nearest end; emits no signal.
    void setItemIndex(int index);
    int count() const;
    QRadioButton* item(int index) const;
    QStringList items() const;
    void setItemText(int index, const QString& text);

signals:
    // The user chose an item.
    void clicked();

private:
    QButtonGroup* group_ = nullptr;
    int last_ = -1;  // the item chosen last, by the user or setItemIndex
};

}  // namespace zaz
