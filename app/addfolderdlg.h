#pragma once

#include <QDialog>

class QCheckBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace veil::app {

class TDirectoryListBox;

// The add-folder dialog of Add a folder: the folder, the mask of the files to add and whether
// the subfolders' files are added too. It decides nothing: it ends with modal result 1 (Add) or
// 2 (Cancel, Esc, the close box), and the caller reads its controls. The mask and the switch keep
// what the user left between showings; the caller sets the folder each time.
class TaddFolder : public QDialog {
    Q_OBJECT

  public:
    TaddFolder();
    ~TaddFolder() override;

    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    // The texts from the chosen language file (section addFolder).
    void formLocalize();

    // Ends with modal result 2, as Cancel does (Esc and the close box come here).
    void reject() override;

    QLabel* Label2 = nullptr;
    TDirectoryListBox* DirectoryListBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
};

}  // namespace veil::app
