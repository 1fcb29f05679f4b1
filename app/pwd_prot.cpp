/*
 * Protects a single HTML file with a password and lets the user undo that write. The input name
 * drives the output name: typing or choosing an input recomputes the output box, which the user
 * may then edit. Protect checks the password and the input before the engine writes anything, and
 * records a successful write in written_. Undo works from that record and not from the boxes, so
 * editing the names afterwards does not redirect it. The button for it is enabled by a successful
 * write and disabled by a successful undo.
 */
#include "app/pwd_prot.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/toolParts.h"
#include "engine/error.h"
#include "engine/password.h"
#include "localisation/dialog_texts.h"
#include "localisation/text_lookup.h"
#include "platform/busy_cursor.h"
#include "platform/code_page.h"
#include "platform/error_box.h"
#include "platform/message_boxes.h"
#include "platform/paths.h"

namespace veil::app {

using localisation::LocalizedText;
using platform::FromScreen;
using platform::Guarded;
using platform::ToScreen;

TPwdProtForm::TPwdProtForm(QWidget* parent) : QDialog(parent) {
    // Building comes first because WireEvents connects the controls made here. It also means that
    // the initial settings in BuildForm trigger no handlers.
    BuildForm();
    WireEvents();
}

void TPwdProtForm::BuildForm() {
    setObjectName(QStringLiteral("PwdProtForm"));
    setWindowTitle(ToScreen("Password protect HTML file"));

    title = form::BoldLabel(this, "title", "Password protect HTML file");
    Image1 = form::Named(new QLabel(this), "Image1");
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));
    l1 = form::Label(this, "l1", "Enter a password to protect a single HTML file:");
    l2 = form::Label(this, "l2", "&Password:");
    ed_pwd = form::Edit(this, "ed_pwd");
    // Each character shown as "*".
    ed_pwd->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    ed_pwd->setEchoMode(QLineEdit::Password);
    l2->setBuddy(ed_pwd);
    cb_hide = form::Named(new QCheckBox(ToScreen("Hide chars"), this), "cb_hide");
    // Set by hand to match the echo mode above, since the toggled signal is not connected yet and
    // cb_hideClick does not run for this call.
    cb_hide->setChecked(true);
    l3 = form::Label(this, "l3", "&Input file:");
    ed_in = form::Edit(this, "ed_in");
    l3->setBuddy(ed_in);
    SpeedButton2 = form::SpeedButton(this, "SpeedButton2", "", "Select file dialog");
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    SpeedButton1 =
        form::SpeedButton(this, "SpeedButton1", "test", "Open input file in Web Browser");
    l4 = form::Label(this, "l4", "&Output file:");
    ed_out = form::Edit(this, "ed_out");
    l4->setBuddy(ed_out);
    SpeedButton3 =
        form::SpeedButton(this, "SpeedButton3", "test", "Open output file in Web Browser");
    b1 = form::Button(this, "b1", "&Protect");
    b1->setDefault(true);
    b2 = form::Button(this, "b2", "&Close");
    b3 = form::Button(this, "b3", "&Undo");
    // There is nothing to undo until b1Click has written a file.
    b3->setEnabled(false);
    bt_F1 = form::Button(this, "bt_F1", "&Help");

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QHBoxLayout();
    heading->addWidget(Image1);
    heading->addWidget(title, 1);
    layout->addLayout(heading);
    layout->addWidget(l1);
    auto* grid = new QGridLayout();
    grid->addWidget(l2, 0, 0);
    grid->addWidget(ed_pwd, 0, 1);
    // The grid has four columns. This box spans the last two, while the file rows below give their
    // edits columns 1 and 2 and leave column 3 to the file button.
    grid->addWidget(cb_hide, 0, 2, 1, 2);
    grid->addWidget(l3, 1, 0);
    grid->addWidget(ed_in, 1, 1, 1, 2);
    grid->addWidget(SpeedButton2, 1, 3);
    grid->addWidget(SpeedButton1, 2, 2, 1, 2, Qt::AlignRight);
    grid->addWidget(l4, 3, 0);
    grid->addWidget(ed_out, 3, 1, 1, 2);
    grid->addWidget(SpeedButton3, 4, 2, 1, 2, Qt::AlignRight);
    // Only column 1 takes up spare width, so the edits grow while the labels and buttons keep
    // their size.
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(bt_F1);
    buttons->addStretch(1);
    buttons->addWidget(b1);
    buttons->addWidget(b2);
    buttons->addWidget(b3);
    layout->addLayout(buttons);

    // The chain is built pair by pair from the password onwards, so a new control has to be linked
    // to both of its neighbours.
    setTabOrder(ed_pwd, cb_hide);
    setTabOrder(cb_hide, ed_in);
    setTabOrder(ed_in, ed_out);
    setTabOrder(ed_out, bt_F1);
    setTabOrder(bt_F1, b1);
    setTabOrder(b1, b2);
    setTabOrder(b2, b3);

    // A fixed dialog border.
    setFixedSize(460, sizeHint().height());
}

void TPwdProtForm::WireEvents() {
    // Adapts a method to a slot and runs it inside Guarded, so that an exception from the engine
    // or a file operation does not escape into Qt's event loop. Signal arguments such as the new
    // text are dropped, and the handlers read the controls instead.
    auto handler = [this](void (TPwdProtForm::*method)()) {
        return [this, method] { Guarded([this, method] { (this->*method)(); }); };
    };
    // Fires for setText as well as for typing, so a file chosen in the dialog also passes through
    // ed_inChange.
    connect(ed_in, &QLineEdit::textChanged, this, handler(&TPwdProtForm::ed_inChange));
    connect(cb_hide, &QCheckBox::toggled, this, handler(&TPwdProtForm::cb_hideClick));
    connect(SpeedButton2, &QToolButton::clicked, this, handler(&TPwdProtForm::SpeedButton2Click));
    connect(SpeedButton1, &QToolButton::clicked, this, handler(&TPwdProtForm::SpeedButton1Click));
    connect(SpeedButton3, &QToolButton::clicked, this, handler(&TPwdProtForm::SpeedButton3Click));
    connect(b1, &QPushButton::clicked, this, handler(&TPwdProtForm::b1Click));
    connect(b2, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
    connect(b3, &QPushButton::clicked, this, handler(&TPwdProtForm::b3Click));
    // bt_F1 has no action.
}

void TPwdProtForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Skips the events that the window system sends, for example on restoring the window, so the
    // focus is not moved while the user is working.
    if (!event->spontaneous()) {
        Guarded([this] { FormShow(); });
    }
}

void TPwdProtForm::reject() {
    // Gives Esc and the close box the same answer as the Close button; the base class would answer
    // 0.
    done(platform::mrCancel);
}

void TPwdProtForm::FormShow() {
    // Read again at each showing, so the file dialog starts from the setting as it stands now.
    startFolder_ = ReadStartFolder("DefPasswordFolder");
    formLocalize();
    ed_pwd->setFocus();
    // A password may still be in the box from an earlier showing. Without a selection, the first
    // key typed does not replace it.
    ed_pwd->deselect();
}

void TPwdProtForm::formLocalize() {
    localisation::LocalizeDialog(*this, "ppform",
                                 {{"title", title},
                                  {"l1", l1},
                                  {"l2", l2},
                                  {"l3", l3},
                                  {"l4", l4},
                                  {"cb_hide", cb_hide},
                                  {"b1", b1},
                                  {"b2", b2},
                                  {"b3", b3},
                                  {"F1", bt_F1}});
}

void TPwdProtForm::SpeedButton2Click() {
    // When no file is chosen, both boxes keep their text.
    if (const auto chosen = ChooseInputFile("DefPasswordFolder", startFolder_)) {
        ed_in->setText(ToScreen(*chosen));
        // Not redundant with ed_inChange: setText reports no change when the same file is chosen
        // again, and an output name edited by hand would then stay. It also derives the name from
        // the chosen bytes instead of the text converted for the screen.
        ed_out->setText(ToScreen(ProtectedOutputName(*chosen)));
    }
}

void TPwdProtForm::ed_inChange() {
    // Each edit of the input name replaces the output name, including one typed by hand, so a
    // custom output name has to be entered last.
    ed_out->setText(ToScreen(ProtectedOutputName(FromScreen(ed_in->text()))));
}

void TPwdProtForm::cb_hideClick() {
    // Takes the mode from the box's current state instead of flipping it, so the two cannot drift
    // apart.
    ed_pwd->setEchoMode(cb_hide->isChecked() ? QLineEdit::Password : QLineEdit::Normal);
}

void TPwdProtForm::b1Click() {
    const std::string password = FromScreen(ed_pwd->text());
    // Tested separately so that an empty box gets its own request for a password instead of the
    // engine's message.
    if (password.empty()) {
        platform::Boxes().ShowMessage(LocalizedText("msg", "nopassnow", "Enter a password!"));
        return;
    }
    // A password the page could never be opened with is refused before anything is written.
    try {
        engine::CheckPagePassword(password, true);
    } catch (const engine::EngineError& refused) {
        // Only the engine's refusal is shown here; an exception of another type passes on to the
        // Guarded call around this handler.
        platform::Boxes().ShowMessage(refused.what());
        return;
    }
    const std::string input = FromScreen(ed_in->text());
    // Checked after the password, so when both are wrong the user hears about the password first.
    if (!platform::FileExists(input)) {
        platform::Boxes().ShowMessage(
            LocalizedText("msg", "incorrftoexpr", "Enter correct file name to protect"));
        return;
    }
    const std::string output = FromScreen(ed_out->text());
    {
        // The inner block limits the busy cursor to the engine's work, and the cursor object is
        // also destroyed if the engine throws.
        const platform::BusyCursor busy;
        engine::PasswordProtectHtmlFile(input, output, password);
    }
    // Reached only when the engine returns normally. After an exception, written_ and the Undo
    // button still refer to the previous successful write, if there was one.
    written_.Remember(output, input);
    b3->setEnabled(true);
}

void TPwdProtForm::b3Click() {
    // When the undo does not succeed, the button stays enabled and the user can try again.
    if (UndoWrite(written_)) {
        b3->setEnabled(false);
    }
}

void TPwdProtForm::SpeedButton1Click() {
    ViewFileInBrowser(FromScreen(ed_in->text()), "File not found");
}

void TPwdProtForm::SpeedButton3Click() {
    // Uses the name in the box at the moment of the click, which need not be the file that was
    // written last.
    ViewFileInBrowser(FromScreen(ed_out->text()), "File not found");
}

}  // namespace veil::app
