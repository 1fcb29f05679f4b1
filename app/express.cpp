/*
 * Shows a fixed-size dialog that writes the protected copy of one HTML file and can undo that
 * write. The constructor builds the widgets, connects their signals and then lets FormCreate run
 * the dialog at once if the command line asks for it. A change of the input edit fills the output
 * edit with a derived name. Encrypt passes both names and the main window's options to the engine,
 * then records the pair in written_, which Undo uses later. The signal handlers run inside
 * Guarded, so that an error in one stays out of Qt's event loop.
 */
#include "app/express.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/application.h"
#include "app/help.h"
#include "app/mainForm.h"
#include "app/protectionOptions.h"
#include "app/toolParts.h"
#include "engine/protect.h"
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

// The order matters: FormCreate sets Edit1 and counts on the connected textChanged to fill Edit2,
// so the signals are wired first. With "-e" FormCreate also runs the whole dialog, and the
// constructor returns only after the user has closed it.
TexpressForm::TexpressForm(Application& app) : QDialog(nullptr), app_(app) {
    BuildForm();
    WireEvents();
    Guarded([this] { FormCreate(); });
}

void TexpressForm::BuildForm() {
    setObjectName(QStringLiteral("expressForm"));
    setWindowTitle(ToScreen("Express protection"));

    Image1 = form::Named(new QLabel(this), "Image1");
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(33, 33));
    Image1->setFixedSize(33, 33);
    Label1 = form::BoldLabel(this, "Label1", "Express file protection");
    Bevel1 = form::Named(new QFrame(this), "Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Label2 = form::Label(
        this, "Label2",
        "You can protect a single file without creating a new project using this window.");
    Label2->setWordWrap(true);
    Label3 =
        form::Label(this, "Label3",
                    "Encryption settings will be taken from main window. Please check settings.");
    Label3->setWordWrap(true);
    Label4 = form::Label(this, "Label4", "&Input file:");
    Edit1 = form::Edit(this, "Edit1");
    Label4->setBuddy(Edit1);
    SpeedButton2 = form::SpeedButton(this, "SpeedButton2", "", "");
    // Its hint is not shown on hover.
    SpeedButton2->setProperty("hint", ToScreen("Select file dialog"));
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    SpeedButton1 =
        form::SpeedButton(this, "SpeedButton1", "test", "Open input file in Web Browser");
    Label5 = form::Label(this, "Label5", "&Output file:");
    Edit2 = form::Edit(this, "Edit2");
    Label5->setBuddy(Edit2);
    SpeedButton3 =
        form::SpeedButton(this, "SpeedButton3", "test", "Open output file in Web Browser");
    bt_F1 = form::Button(this, "bt_F1", "&Help");
    Button1 = form::Button(this, "Button1", "&Encrypt");
    Button1->setDefault(true);
    Button2 = form::Button(this, "Button2", "&Close");
    Button3 = form::Button(this, "Button3", "&Undo");
    Button3->setEnabled(false);
    cb_clap = form::Named(
        new QCheckBox(
            ToScreen("Close the program after encryption  (don't check to correct the settings)"),
            this),
        "cb_clap");
    cb_clap->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 0);
    layout->setSpacing(3);
    auto* heading = new QHBoxLayout();
    heading->addWidget(Image1);
    heading->addWidget(Label1, 1);
    layout->addLayout(heading);
    layout->addWidget(Bevel1);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    auto* grid = new QGridLayout();
    grid->setVerticalSpacing(1);
    grid->addWidget(Label4, 0, 0, 1, 2);
    grid->addWidget(Edit1, 1, 0);
    grid->addWidget(SpeedButton2, 1, 1);
    grid->addWidget(SpeedButton1, 2, 0, Qt::AlignRight);
    grid->addWidget(Label5, 3, 0, 1, 2);
    grid->addWidget(Edit2, 4, 0);
    grid->addWidget(SpeedButton3, 5, 0, Qt::AlignRight);
    layout->addLayout(grid);
    layout->addStretch(1);
    for (QToolButton* view : {SpeedButton1, SpeedButton3}) {
        view->setFixedHeight(view->fontMetrics().height() + 2);
    }
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(bt_F1);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    layout->addLayout(buttons);
    cb_clap->setFixedHeight(kClapRowHeight);
    layout->addWidget(cb_clap);

    // Tab order: Edit1, Edit2, Encrypt, Close, Undo, Help, cb_clap.
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, bt_F1);
    setTabOrder(bt_F1, cb_clap);

    // A fixed dialog border.
    setFixedSize(kClientWidth, kClientHeight);
}

void TexpressForm::WireEvents() {
    // Wraps a method as a slot without parameters, so Qt drops the signal's argument, such as the
    // new text or the checked state. The inner lambda copies this and method, because handler
    // itself is gone when the signal comes.
    auto handler = [this](void (TexpressForm::*method)()) {
        return [this, method] { Guarded([this, method] { (this->*method)(); }); };
    };
    connect(Edit1, &QLineEdit::textChanged, this, handler(&TexpressForm::Edit1Change));
    connect(SpeedButton2, &QToolButton::clicked, this, handler(&TexpressForm::SpeedButton2Click));
    connect(SpeedButton1, &QToolButton::clicked, this, handler(&TexpressForm::SpeedButton1Click));
    connect(SpeedButton3, &QToolButton::clicked, this, handler(&TexpressForm::SpeedButton3Click));
    connect(Button1, &QPushButton::clicked, this, handler(&TexpressForm::Button1Click));
    connect(Button2, &QPushButton::clicked, this, handler(&TexpressForm::Button2Click));
    connect(Button3, &QPushButton::clicked, this, handler(&TexpressForm::Button3Click));
    connect(bt_F1, &QPushButton::clicked, this, handler(&TexpressForm::bt_F1Click));
    // F1 anywhere in the window.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setObjectName(QStringLiteral("FormHelp"));
    connect(f1, &QShortcut::activated, this, handler(&TexpressForm::FormHelp));
}

void TexpressForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimized window is
    // restored; only a show made by the program reloads the texts and the start folder.
    if (!event->spontaneous()) {
        Guarded([this] { FormShow(); });
    }
}

// Esc and the close box end up here. QDialog's own version would end with 0, while this one gives
// the same result as the Close button.
void TexpressForm::reject() {
    done(platform::mrCancel);
}

void TexpressForm::FormCreate() {
    if (!app_.ExpressOnCommandLine()) {
        // Without "-e" the box has no use: its row is cut off.
        cb_clap->hide();
        setFixedSize(kClientWidth, kClientHeight - kClapRowHeight);
        return;
    }
    const auto& arguments = app_.Arguments();
    // The program's own name is not among the arguments, so index 1 is the word after "-e". With
    // "-e" alone both edits start empty.
    Edit1->setText(arguments.size() > 1 ? ToScreen(arguments[1]) : QString());
    // Blocks in an event loop of its own until the dialog closes, so the box below is read with
    // the user's last choice.
    exec();
    if (cb_clap->isChecked()) {
        // The program ends as soon as its message loop runs, without the main window's close
        // steps: no question, no settings written.
        app_.Terminate();
    }
}

void TexpressForm::FormShow() {
    startFolder_ = ReadStartFolder("DefExpressFolder");
    formLocalize();
    Edit1->setFocus();
}

void TexpressForm::formLocalize() {
    localisation::LocalizeDialog(*this, "express",
                                 {{"title", Label1},
                                  {"l1", Label2},
                                  {"l2", Label3},
                                  {"in", Label4},
                                  {"out", Label5},
                                  {"b1", Button1},
                                  {"b2", Button2},
                                  {"b3", Button3},
                                  {"bt_F1", bt_F1},
                                  {"cb_clap", cb_clap}});
    // The box's long text on its own row, as wide as the window less its margins.
    const QMargins margins = layout()->contentsMargins();
    // Must follow LocalizeDialog, since the fit depends on the translated text. The box is 414 - 8
    // - 8 = 398 pixels wide and 30 high.
    FitTextInBox(cb_clap, QSize(kClientWidth - margins.left() - margins.right(), kClapRowHeight));
}

void TexpressForm::SpeedButton2Click() {
    // A settings file that cannot be written ends the command here; the edits keep their texts.
    if (const auto chosen = ChooseInputFile("DefExpressFolder", startFolder_)) {
        Edit1->setText(ToScreen(*chosen));
        // Setting Edit1 already fills Edit2 through Edit1Change, but only if its text really
        // changes. Choosing the same file again raises no signal, and this line then still
        // replaces an output name the user had edited.
        Edit2->setText(ToScreen(ProtectedOutputName(*chosen)));
    }
}

// Runs on every change of the input name, typed or set from code, and overwrites whatever Edit2
// holds. An output name of the user's own therefore has to be typed after the input name.
void TexpressForm::Edit1Change() {
    Edit2->setText(ToScreen(ProtectedOutputName(FromScreen(Edit1->text()))));
}

void TexpressForm::Button1Click() {
    const std::string typed = FromScreen(Edit1->text());
    const std::string input = TrimControls(typed);
    // Writing the trimmed name back raises textChanged, so Edit2 is derived again before the
    // output name is read below. A name that needs no trimming leaves Edit2 as the user typed it.
    if (input != typed) {
        Edit1->setText(ToScreen(input));
    }
    if (input.empty() || !platform::FileExists(input)) {
        platform::Boxes().ShowMessage(
            LocalizedText("msg", "incorrftoexpr", "Enter correct file name to protect"));
        return;
    }
    const std::string output = FromScreen(Edit2->text());
    if (platform::FileExists(output)) {
        const std::string question =
            " \"" + output + "\" " +
            LocalizedText("msg", "aexep", "already exists. Continue anyway?");
        if (platform::Boxes().MessageDlg(question, platform::mtConfirmation, platform::mbYesNo) ==
            platform::mrNo) {
            return;
        }
    }
    // The main window has to exist before Encrypt is pressed, also when FormCreate runs the dialog
    // from within the constructor.
    const TmainForm& options = *app_.mainForm();
    const engine::TagPairTable tagPairs = BuildTagPairTable(options);
    {
        const platform::BusyCursor busy;
        engine::ProtectHtmlFile(input, output, CollectProtectionOptions(options, tagPairs));
    }
    // Reached only when the engine has not thrown. After an error written_ and the Undo button
    // stay as they were, so Undo still refers to the earlier write, if there was one.
    written_.Remember(output, input);
    Button3->setEnabled(true);
}

void TexpressForm::Button3Click() {
    // The button goes grey only when UndoWrite returns true; otherwise it stays enabled and can be
    // pressed again. The next successful Encrypt enables it once more.
    if (UndoWrite(written_)) {
        Button3->setEnabled(false);
    }
}

void TexpressForm::SpeedButton1Click() {
    ViewFileInBrowser(FromScreen(Edit1->text()), "File not found");
}

void TexpressForm::SpeedButton3Click() {
    ViewFileInBrowser(FromScreen(Edit2->text()), " File not found");
}

void TexpressForm::Button2Click() {
    done(platform::mrCancel);
}

void TexpressForm::bt_F1Click() {
    OpenHelpTopic("/express.htm");
}

void TexpressForm::FormHelp() {
    OpenHelpTopic("/express.htm");
}

}  // namespace veil::app
