#pragma once

#include <functional>

#include <QDialog>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace veil::localisation {

// The first-run window: asks for the language at the first start and offers to skip the quick
// introduction. Its texts are English and never localised. Continue, Enter, Esc and a close by
// the window manager all store the chosen language and close the window with result 1; it has
// no close box.
class TfirstForm : public QDialog {
    Q_OBJECT

  public:
    // relocalize applies a newly stored language to the windows localised only when created;
    // openHelp opens the help at its start page.
    TfirstForm(std::function<void()> relocalize, std::function<void()> openHelp);

    void FormShow();
    void Button1Click();  // Continue
    void Button2Click();  // Help

    void reject() override;

    QLabel* Label3 = nullptr;
    QFrame* Bevel1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QCheckBox* cb_skipQI = nullptr;
    QComboBox* ed_lang = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<void()> relocalize_;
    std::function<void()> openHelp_;
    bool closing_ = false;
};

}  // namespace veil::localisation
