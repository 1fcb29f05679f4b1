#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace veil::app {

class TDirectoryListBox;
class TDriveComboBox;

// The folder browser: a bare folder for the output folder and the wizard's site root. Each caller
// writes its purpose line into Label3 before showing it. It ends with modal result 1 (Ok) or 2
// (Cancel, Esc, the close box) and keeps its last folder between showings.
class TfolderBrowser : public QDialog {
    Q_OBJECT

  public:
    TfolderBrowser();
    ~TfolderBrowser() override;

    void FormCreate();
    void Button1Click();
    void Button2Click();
    // The texts from the chosen language file (section fbrow); only at creation.
    void formLocalize();

    void reject() override;

    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    TDirectoryListBox* DirectoryListBox1 = nullptr;
    QLabel* Label2 = nullptr;
    TDriveComboBox* DriveComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

}  // namespace veil::app
