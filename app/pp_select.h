#pragma once

#include <string>

#include <QDialog>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;
class QShowEvent;

namespace veil::app {

// The password file picker: the files protected by the current run, each with a check box; the
// user ticks those that get a password page. OK answers 1, Cancel and the close box 2; Esc does
// nothing, Enter presses OK (or the focused button).
class TppForm : public QDialog {
    Q_OBJECT

  public:
    TppForm();
    ~TppForm() override;

    // Every showing localises the window again, so it follows a language change.
    void FormShow();
    // The window's texts from the chosen language file (section "pp").
    void formLocalize();

    void bt_OKClick();
    void bt_EscClick();
    void bt_saClick();
    void bt_daClick();

    // The candidates: lines are appended unchecked.
    void ClearFiles();
    void AddFile(const std::string& entry);
    int FileCount() const;
    std::string File(int index) const;
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);

    QLabel* lb_title = nullptr;
    QListWidget* lb_files = nullptr;
    QPushButton* bt_OK = nullptr;
    QPushButton* bt_Esc = nullptr;
    QPushButton* bt_Help = nullptr;
    QPushButton* bt_sa = nullptr;
    QPushButton* bt_da = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace veil::app
