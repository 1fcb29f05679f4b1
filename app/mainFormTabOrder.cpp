// The keyboard's way through the main window. The controls are created in the order in which
// the language file's localiser visits them, which is not the order in which they are laid out;
// Tab follows the layout: the page tabs, the controls of the page shown from top to bottom and
// left to right, then the buttons below the pages.

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include "app/mainForm.h"
#include "app/stringGrid.h"
#include "platform/error_box.h"

namespace veil::app {

namespace {

// Of the three protection types, Tab stops at the one that is checked; the arrow keys move
// between them. Qt itself gives the stop to the one that last had the focus.
void TabStopOnChecked(std::initializer_list<QRadioButton*> group) {
    for (QRadioButton* radio : group) {
        radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

}  // namespace

void TmainForm::BuildTabOrder() {
    TabStopOnChecked({radio_emailsonly, radio_hrefs, radio_hole});
    for (QRadioButton* radio : {radio_emailsonly, radio_hrefs, radio_hole}) {
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                platform::Guarded([this] {
                    TabStopOnChecked({radio_emailsonly, radio_hrefs, radio_hole});
                });
            }
        });
    }
    // The hint memos are notes to read, not controls to work: Tab passes them by.
    for (QPlainTextEdit* memo : {Memo1, Memo2, Memo3}) {
        memo->setFocusPolicy(Qt::ClickFocus);
        memo->setTabChangesFocus(true);
    }
    QWidget* const order[] = {
        PageControl1->tabBar(),
        // Files
        edit_SiteRoot, fileList, Button3, Button13, Button4, Button5, Button6, edit_FolderToSave,
        SpeedButton2,
        // Encryption type
        radio_emailsonly, radio_hrefs, radio_hole, check_encHEAD, check_passw, edit_passw,
        // Meta tags
        check_DisCache, check_DisRobots, check_Revisit, check_Expired,
        // Misc options I
        check_DisRMouse, edit_RMouse, check_DisOff, edit_DisOff, check_Copy, edit_Copy, check_200,
        edit_200,
        // Misc options II
        check_KillFrames, check_sign, check_skip128, check_IE6IT, check_disSelect, check_disPrint,
        // Tags to skip
        tagsList, Button11,
        // Effects
        check_status, edit_status, check_scr, edit_speed, edit_width,
        // Results
        resList, Button7, Button9, Button8, Button12, Button15, Button10, check_SaveOptions,
        // Below the pages, and the run's panel over them
        aboutButton, Button1, Button2, Button14};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

}  // namespace veil::app
