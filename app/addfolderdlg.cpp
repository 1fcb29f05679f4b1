/*
 * Builds the dialog that asks for a folder, a file mask and whether to include subfolders. The
 * constructor creates the controls with English texts, lays them out, connects the buttons and
 * then runs FormCreate, which localises the texts. Add ends with mrOk; Cancel and reject() end
 * with mrCancel; the choices stay in the public controls for the caller to read.
 */
#include "app/addfolderdlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/directoryList.h"
#include "app/formParts.h"
#include "app/toolParts.h"
#include "localisation/dialog_texts.h"
#include "localisation/text_lookup.h"
#include "platform/code_page.h"
#include "platform/error_box.h"
#include "platform/message_boxes.h"

namespace veil::app {

using platform::Guarded;
using platform::ToScreen;

TaddFolder::TaddFolder() : QDialog(nullptr) {
    setObjectName(QStringLiteral("addFolder"));
    setWindowTitle(ToScreen("Add a folder"));
    setFixedSize(359, 386);
    // In tab order: the folder list, the switch, the mask, Add, Cancel, Help.
    Label2 = form::Label(this, "Label2", "Add a folder to the project:");
    DirectoryListBox1 = Named(new TDirectoryListBox(this), "DirectoryListBox1");
    CheckBox1 = Named(new QCheckBox(ToScreen("&Include files from subfolders"), this), "CheckBox1");
    CheckBox1->setChecked(true);
    Label1 = form::Label(this, "Label1", "Add the files:");
    Edit1 = Named(new QLineEdit(ToScreen("*.htm"), this), "Edit1");
    Button1 = form::Button(this, "Button1", "&Add");
    // Enter in the mask field presses Add. In the folder list it does not: the list keeps a plain
    // Enter and opens the highlighted folder.
    Button1->setDefault(true);
    Button2 = form::Button(this, "Button2", "&Cancel");
    Button3 = form::Button(this, "Button3", "&Help...");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    // Stretch 1 gives the list the height that the other rows leave over in the fixed window.
    layout->addWidget(DirectoryListBox1, 1);
    layout->addWidget(CheckBox1);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    auto* buttons = new QHBoxLayout();
    for (QPushButton* button : {Button1, Button2, Button3})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    OnClick(Button1, this, &TaddFolder::Button1Click);
    OnClick(Button2, this, &TaddFolder::Button2Click);
    OnClick(Button3, this, &TaddFolder::Button3Click);
    DirectoryListBox1->setFocus();
    // Must come after the controls are created, because formLocalize passes their pointers on.
    Guarded([this] { FormCreate(); });
}

TaddFolder::~TaddFolder() = default;

void TaddFolder::FormCreate() {
    formLocalize();
}

// The mask is not checked here: an empty one ends with mrOk as well, so the caller has to expect
// it.
void TaddFolder::Button1Click() {
    done(platform::mrOk);
}

void TaddFolder::Button2Click() {
    done(platform::mrCancel);
}

void TaddFolder::reject() {
    // QDialog's own reject() would end with 0, not the 2 that Cancel gives.
    done(platform::mrCancel);
}

void TaddFolder::Button3Click() {
    // done() is not called, so the dialog stays open with its entries after the help text.
    platform::Boxes().ShowMessage(localisation::LocalizedText(
        "msg", "addf_help",
        "In this window you must choose a folder with files to protect. Selected folder will be "
        "marked with opened briefcase. Also type below mask of files to protect and mark check "
        "box, if you want to protect files in subdirectories."));
}

void TaddFolder::formLocalize() {
    // Runs again after a change of language. Edit1 is not in the list, as its text is the user's
    // mask. The keys pair by meaning, not by number: "addmask" is Label1 above the mask, "ftadd"
    // is Label2 at the top.
    localisation::LocalizeDialog(*this, "addFolder",
                                 {{"addmask", Label1},
                                  {"ftadd", Label2},
                                  {"addsub", CheckBox1},
                                  {"b1", Button1},
                                  {"b2", Button2},
                                  {"b3", Button3}});
}

}  // namespace veil::app
