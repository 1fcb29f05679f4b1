#pragma once

#include <string>

#include <QDialog>

#include "app/singleFile.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QToolButton;

namespace veil::app {

class Application;

// Express protection: the protected copy of one HTML file without a project, with the options
// and tags to skip that the main window shows at the moment of Encrypt. Created once at
// start-up, where a command line "-e" and a file shows it at once; the paths, the state of Undo
// and of cb_clap stay from one showing to the next. exec() answers 2 (Cancel) however it closes.
class TexpressForm : public QDialog {
    Q_OBJECT

  public:
    // The window's height when cb_clap's row is shown; without "-e" the row is cut off.
    static constexpr int kClientWidth = 414;
    static constexpr int kClientHeight = 290;
    static constexpr int kClapRowHeight = 30;

    // Builds the window and runs FormCreate (the command line "-e").
    explicit TexpressForm(Application& app);

    void FormCreate();
    void FormShow();
    void SpeedButton2Click();
    void Edit1Change();
    void Button1Click();
    void Button3Click();
    void SpeedButton1Click();
    void SpeedButton3Click();
    void Button2Click();
    void bt_F1Click();
    void FormHelp();
    // The dialog's texts from the chosen language file (section [express]).
    void formLocalize();

    // The start folder of the file picker, as the settings file gave it at the last showing.
    const std::string& StartFolder() const { return startFolder_; }

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QPushButton* bt_F1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QCheckBox* cb_clap = nullptr;

  public slots:
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildForm();
    void WireEvents();

    Application& app_;
    std::string startFolder_;
    WrittenFile written_;
};

}  // namespace veil::app
