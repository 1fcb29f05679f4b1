#pragma once

#include <QDialog>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;

namespace veil::app {

// The re-protection prompt: the run asks through it before it protects a page that already bears
// the signature of a protected page. It answers 6 Yes, 7 No, 8 Yes for all and 5 No for all, and
// nothing else: it has no close box, a close asked for by the window manager is refused, and Esc
// does nothing. Enter presses the focused button; Yes has the focus when the prompt opens.
class TreprForm : public QDialog {
    Q_OBJECT

  public:
    TreprForm();
    ~TreprForm() override;

    void FormCreate();
    // The window's texts from the chosen language file (section "repr"): at creation and after
    // a change of language.
    void formLocalize();

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

    QWidget* Shape1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;  // the page in question, filled by the caller
    QLabel* Label5 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace veil::app
