#pragma once
// The EEPROM window: writes one device memory cell and lists a range of
// cells in the main window's log. Created hidden at start; closing hides it.
#include <QWidget>

#include "app/widgets/up_down.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zaz {

class TForm1;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(TForm1& form1, QWidget* parent = nullptr);

    TForm1& form1() { return form1_; }

    QGroupBox* gbWrite = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edAdress = nullptr;
    UpDown* udAdress = nullptr;
    QLineEdit* edData = nullptr;
    UpDown* udData = nullptr;
    QPushButton* bWrite = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* edAdrStart = nullptr;
    UpDown* udAdrStart = nullptr;
    QLineEdit* edAdrEnd = nullptr;
    UpDown* udAdrEnd = nullptr;
    QPushButton* bRead = nullptr;

public slots:
    void bWriteClick();
    void bReadClick();
    void udAdrStartClick();

private:
    void showPositions(UpDown* first, UpDown* second);
    void buildWriteGroup();
    void buildReadGroup();

    TForm1& form1_;
};

}  // namespace zaz
