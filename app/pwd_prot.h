#pragma once

#include <string>

#include <QDialog>

#include "app/singleFile.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QToolButton;

namespace veil::app {

// The password page tool: writes the password page of one HTML file, outside any project.
// Created once at start-up; the password, both paths, Hide chars and the state of Undo stay from
// one showing to the next. exec() answers 2 (Cancel) however it is closed.
class TPwdProtForm : public QDialog {
    Q_OBJECT

  public:
    explicit TPwdProtForm(QWidget* parent = nullptr);

    void FormShow();
    void SpeedButton2Click();
    void ed_inChange();
    void cb_hideClick();
    void b1Click();
    void b3Click();
    void SpeedButton1Click();
    void SpeedButton3Click();
    // The dialog's texts from the chosen language file (section [ppform]).
    void formLocalize();

    // The start folder of the file picker, as the settings file gave it at the last showing.
    const std::string& StartFolder() const { return startFolder_; }

    QLabel* title = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* l1 = nullptr;
    QLabel* l2 = nullptr;
    QLineEdit* ed_pwd = nullptr;
    QCheckBox* cb_hide = nullptr;
    QLabel* l3 = nullptr;
    QLineEdit* ed_in = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* l4 = nullptr;
    QLineEdit* ed_out = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QPushButton* b1 = nullptr;
    QPushButton* b2 = nullptr;
    QPushButton* b3 = nullptr;
    QPushButton* bt_F1 = nullptr;

  public slots:
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildForm();
    void WireEvents();

    std::string startFolder_;
    WrittenFile written_;
};

}  // namespace veil::app
