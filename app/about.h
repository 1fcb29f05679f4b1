#pragma once

#include <QDialog>

class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace veil::app {

class TURLLink;

// The about box: the product's name and version, the addresses of the maker and of support as
// links, and a legal warning. Close, Enter, Esc or a click on a line of the warning closes it.
// Its texts are never localised.
class TForm2 : public QDialog {
    Q_OBJECT

  public:
    // icon: the program's icon, shown as the heading's picture.
    explicit TForm2(const QIcon& icon);
    ~TForm2() override;

    void Button1Click();
    // A click on one of the four lines of the warning.
    void ButtonClick();

    QLabel* Image1 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label10 = nullptr;
    TURLLink* URLLink1 = nullptr;
    TURLLink* URLLink3 = nullptr;
    QLabel* Label11 = nullptr;
    TURLLink* URLLink2 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* Button1 = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace veil::app
