#pragma once

#include <string>

#include <QDialog>

#include "engine/protect.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace veil::app {

class Application;

// The wizard's answers, as New project turns them into a project.
struct NewProjectAnswers {
    std::string projectName;  // as typed, not checked
    std::string siteRoot;     // as typed or browsed, not checked
    engine::CryptType protectionType = engine::CryptType::ctEmailLinks;
    bool protectImages = false;  // right button message and image toolbar switched on
    bool blockOffline = false;   // off-line viewing blocked
    bool addFilesNow = false;    // the site's "*.htm" files added at once
};

// The new-project wizard: four pages (the panels Panel1 to Panel4, direct children of the
// dialog; the visible one is the page) that collect the answers for a new project. It ends with
// 1 (Finish) or 2 (Cancel, Esc or the close box) and does nothing with the answers itself. The
// controls keep the answers from one showing to the next; each showing starts on page 1.
class TnewForm : public QDialog {
    Q_OBJECT

  public:
    explicit TnewForm(Application& app);
    ~TnewForm() override;

    void FormCreate();
    void FormShow();
    void Button2Click();  // Next; Finish on page 4
    void Button1Click();  // Back
    void SpeedButton1Click();
    void bt_EscClick();
    void bt_hlpClick();
    void FormHelp();
    // The wizard's texts from the chosen language file (section "new"); the dialog localiser
    // fills it.
    void formLocalize();

    // What the controls hold now; read after the wizard ended with 1.
    NewProjectAnswers Answers() const;

    // Cancel, Esc and the close box all end the wizard with 2.
    void reject() override;

    QLabel* lb_title = nullptr;
    QLabel* Image1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* lb_1_1 = nullptr;
    QLabel* lb_1_2 = nullptr;
    QLabel* lb_1_prname = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* lb_1_root = nullptr;
    QLineEdit* Edit2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QCheckBox* cb_Again = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* lb_2_ttl = nullptr;
    QRadioButton* rb_nospam = nullptr;
    QRadioButton* rb_nooff = nullptr;
    QRadioButton* rb_whole = nullptr;
    QCheckBox* ch_images = nullptr;
    QCheckBox* ch_bloff = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* lb_3_ttl = nullptr;
    QRadioButton* rb_now = nullptr;
    QRadioButton* rb_later = nullptr;
    QFrame* Panel4 = nullptr;
    QLabel* lb_4_1 = nullptr;
    QLabel* lb_4_2 = nullptr;
    QLabel* lb_4_3 = nullptr;
    QLabel* lb_4_4 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* bt_Esc = nullptr;
    QPushButton* bt_hlp = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildForm();
    void WireEvents();
    // Shows the page to and hides the page from; the focus follows when it was on from.
    void TurnPage(QFrame* from, QFrame* to);
    // Button2's caption looked up under key, the current caption as the default.
    void LookUpNextCaption(const char* key);

    Application& app_;
};

}  // namespace veil::app
