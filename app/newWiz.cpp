// The new-project wizard: four pages in one dialog, whose answers New project reads after Finish.

#include "app/newWiz.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/application.h"
#include "app/directoryList.h"
#include "app/fBrowser.h"
#include "app/formParts.h"
#include "app/help.h"
#include "app/mainForm.h"
#include "app/projectFile.h"
#include "localisation/dialog_texts.h"
#include "localisation/text_lookup.h"
#include "platform/code_page.h"
#include "platform/error_box.h"
#include "platform/message_boxes.h"

namespace veil::app {

namespace {

using localisation::LocalizedText;
using platform::FromScreen;
using platform::Guarded;
using platform::ToScreen;

// The dialog's help context: F1 anywhere in it raises its help request.
constexpr int kHelpContext = 5;

constexpr int kWidth = 500;
constexpr int kHeight = 360;
constexpr int kPageTop = 64;
constexpr int kPageHeight = 230;

// A component under its name whose caption the language file may replace.
template <class W>
W* Marked(W* widget, const char* name) {
    MarkLocalizable(widget);
    return Named(widget, name);
}

QLabel* Label(QWidget* parent, const char* name, const char* text, bool wrap = true) {
    auto* label = Marked(new QLabel(parent), name);
    label->setTextFormat(Qt::PlainText);
    label->setText(ToScreen(text));
    label->setWordWrap(wrap);
    return label;
}

QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}

QFrame* Page(QWidget* dialog, const char* name, bool shown) {
    auto* panel = Named(new QFrame(dialog), name);
    panel->setGeometry(8, kPageTop, kWidth - 16, kPageHeight);
    panel->setVisible(shown);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 8, 12, 8);
    return panel;
}

void Place(QWidget* panel, QWidget* control) {
    static_cast<QVBoxLayout*>(panel->layout())->addWidget(control);
}

// Where the focus starts on a page: its first control that Tab reaches, and of a group of radio
// buttons the checked one, as Tab enters a group. None on a page without controls.
QWidget* FirstControl(QWidget* page) {
    for (QWidget* w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w) || !w->isVisibleTo(page) || !w->isEnabled()) {
            continue;
        }
        // Qt keeps the Tab stop of a group on the radio that last had the focus, which need not
        // be the checked one (a radio checked from code).
        const auto* radio = qobject_cast<QRadioButton*>(w);
        const bool grouped = radio != nullptr && radio->autoExclusive();
        if (grouped ? radio->isChecked() && w->focusPolicy() != Qt::NoFocus
                    : (w->focusPolicy() & Qt::TabFocus) != 0) {
            return w;
        }
    }
    return nullptr;
}

}  // namespace

// The main window is the wizard's parent, so that it takes the focus back when the wizard closes.
TnewForm::TnewForm(Application& app) : QDialog(app.mainForm()), app_(app) {
    BuildForm();
    WireEvents();
    Guarded([this] { FormCreate(); });
}

TnewForm::~TnewForm() = default;

void TnewForm::BuildForm() {
    setObjectName(QStringLiteral("newForm"));
    setWindowTitle(QStringLiteral("New project Wizard"));
    // A fixed dialog border with a close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    setProperty("helpContext", kHelpContext);

    lb_title = Label(this, "lb_title", "New Quorvane Veilmark Project", false);
    lb_title->setFont(Bold(lb_title->font()));
    lb_title->setGeometry(16, 16, kWidth - 96, 32);
    Image1 = Named(new QLabel(this), "Image1");
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogNewFolder).pixmap(32, 32));
    Image1->setGeometry(kWidth - 56, 12, 40, 40);

    Panel1 = Page(this, "Panel1", true);
    lb_1_1 = Label(Panel1, "lb_1_1",
                   "Welcome to Veilmark Project Wizard! I will help you create a new project.");
    lb_1_2 = Label(Panel1, "lb_1_2",
                   "It is really simple - just complete the form and press 'Finish' to make it "
                   "work.");
    lb_1_prname = Label(Panel1, "lb_1_prname", "Project name:");
    Edit1 = Named(new QLineEdit(Panel1), "Edit1");
    Edit1->setText(QStringLiteral("New Project"));
    lb_1_root = Label(Panel1, "lb_1_root", "Web site root folder (at local machine):");
    Edit2 = Named(new QLineEdit(Panel1), "Edit2");
    SpeedButton1 = Named(new QToolButton(Panel1), "SpeedButton1");
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    SpeedButton1->setToolTip(QStringLiteral("Browse..."));
    cb_Again =
        Marked(new QCheckBox(ToScreen("Use New Project Wizard on start"), Panel1), "cb_Again");
    cb_Again->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(lb_1_1), static_cast<QWidget*>(lb_1_2),
                       static_cast<QWidget*>(lb_1_prname), static_cast<QWidget*>(Edit1),
                       static_cast<QWidget*>(lb_1_root)}) {
        Place(Panel1, w);
    }
    auto* rootRow = new QHBoxLayout;
    rootRow->addWidget(Edit2, 1);
    rootRow->addWidget(SpeedButton1);
    static_cast<QVBoxLayout*>(Panel1->layout())->addLayout(rootRow);
    Place(Panel1, cb_Again);

    Panel2 = Page(this, "Panel2", false);
    lb_2_ttl = Label(Panel2, "lb_2_ttl", "What protection type are you going to apply?");
    lb_2_ttl->setFont(Bold(lb_2_ttl->font()));
    rb_nospam = Marked(new QRadioButton(ToScreen("I want to prevent spammers from getting e-mail "
                                                 "addresses from my site"),
                                        Panel2),
                       "rb_nospam");
    rb_nospam->setChecked(true);
    rb_nooff = Marked(
        new QRadioButton(ToScreen("I want to prevent spammers... and block web site off-line "
                                  "viewing"),
                         Panel2),
        "rb_nooff");
    rb_whole =
        Marked(new QRadioButton(ToScreen("I want to make the source code of HTML pages unreadable"),
                                Panel2),
               "rb_whole");
    ch_images =
        Marked(new QCheckBox(ToScreen("Also I want to prevent stealing of my images "), Panel2),
               "ch_images");
    ch_images->setChecked(true);
    ch_bloff = Marked(
        new QCheckBox(ToScreen("Block web pages opening even if site was saved to disk"), Panel2),
        "ch_bloff");
    ch_bloff->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(lb_2_ttl), static_cast<QWidget*>(rb_nospam),
                       static_cast<QWidget*>(rb_nooff), static_cast<QWidget*>(rb_whole),
                       static_cast<QWidget*>(ch_images), static_cast<QWidget*>(ch_bloff)}) {
        Place(Panel2, w);
    }

    // The radios of each page form one group: they are the only radios of their panel.
    Panel3 = Page(this, "Panel3", false);
    lb_3_ttl = Label(Panel3, "lb_3_ttl",
                     "Would you like to add all *.htm and *.html files to File List now or "
                     "later?");
    rb_now =
        Marked(new QRadioButton(ToScreen("Add HTML-files to my project now"), Panel3), "rb_now");
    rb_now->setChecked(true);
    rb_later = Marked(new QRadioButton(ToScreen("I will do it myself later (manually)"), Panel3),
                      "rb_later");
    for (QWidget* w : {static_cast<QWidget*>(lb_3_ttl), static_cast<QWidget*>(rb_now),
                       static_cast<QWidget*>(rb_later)}) {
        Place(Panel3, w);
    }

    Panel4 = Page(this, "Panel4", false);
    lb_4_1 = Label(Panel4, "lb_4_1", "Ok, now I am ready to generate a new project");
    lb_4_1->setFont(Bold(lb_4_1->font()));
    lb_4_2 = Label(Panel4, "lb_4_2",
                   "Please press the 'Finish' button below to complete creation of a new project "
                   "or 'Cancel' to discard all settings for this project.");
    lb_4_3 = Label(Panel4, "lb_4_3",
                   "You may press F9 or choose 'File|Encrypt' to protect your web site as soon as "
                   "you are finished. To customize my work you can set additional options in main "
                   "window");
    lb_4_4 = Label(Panel4, "lb_4_4", "");
    for (QWidget* w : {static_cast<QWidget*>(lb_4_1), static_cast<QWidget*>(lb_4_2),
                       static_cast<QWidget*>(lb_4_3), static_cast<QWidget*>(lb_4_4)}) {
        Place(Panel4, w);
    }
    for (QFrame* panel : {Panel1, Panel2, Panel3, Panel4}) {
        static_cast<QVBoxLayout*>(panel->layout())->addStretch(1);
    }

    const int buttonTop = kHeight - 44;
    Button1 = PlaceButton(this, "Button1", "< Back", kWidth - 368, buttonTop, 84, 28);
    Button2 = PlaceButton(this, "Button2", "Next >", kWidth - 280, buttonTop, 84, 28);
    Button2->setDefault(true);
    bt_Esc = PlaceButton(this, "bt_Esc", "Cancel", kWidth - 188, buttonTop, 84, 28);
    bt_hlp = PlaceButton(this, "bt_hlp", "Help...", kWidth - 96, buttonTop, 84, 28);
}

void TnewForm::WireEvents() {
    auto handler = [this](void (TnewForm::*method)()) {
        return [this, method] { Guarded([this, method] { (this->*method)(); }); };
    };
    OnClick(Button1, this, &TnewForm::Button1Click);
    OnClick(Button2, this, &TnewForm::Button2Click);
    OnClick(bt_Esc, this, &TnewForm::bt_EscClick);
    OnClick(bt_hlp, this, &TnewForm::bt_hlpClick);
    connect(SpeedButton1, &QToolButton::clicked, this, handler(&TnewForm::SpeedButton1Click));
    // Browse is reached by Tab, so Enter presses it there as on any focused button; a flat
    // button would hand the key on to Next.
    SpeedButton1->installEventFilter(this);
}

bool TnewForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SpeedButton1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (IsPlainEnter(*key)) {
            SpeedButton1->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TnewForm::keyPressEvent(QKeyEvent* event) {
    // F1 that no control of the dialog took is the dialog's help request.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Guarded([this] { FormHelp(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

void TnewForm::FormCreate() {
    formLocalize();
}

void TnewForm::formLocalize() {
    // The marked controls of the window itself and of each page; nothing nested deeper.
    localisation::LocalizeMarkedDialog(*this, "new", {this, Panel1, Panel2, Panel3, Panel4});
}

void TnewForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        // In the middle of the screen, not over the main window.
        if (const QScreen* shown = screen()) {
            move(shown->availableGeometry().center() - rect().center());
        }
        Guarded([this] { FormShow(); });
    }
}

void TnewForm::FormShow() {
    Panel1->show();
    Panel2->hide();
    Panel3->hide();
    Panel4->hide();
    LookUpNextCaption("Button2");
    Edit1->setFocus();
    Edit1->selectAll();
}

void TnewForm::LookUpNextCaption(const char* key) {
    // Without the key the caption stays what it is, whatever it is at that moment.
    Button2->setText(ToScreen(LocalizedText("new", key, FromScreen(Button2->text()))));
}

void TnewForm::Button2Click() {
    if (Panel1->isVisible()) {
        // Only the empty text is refused; blanks pass and the folder is not looked at here.
        if (Edit2->text().isEmpty()) {
            platform::Boxes().ShowMessage(
                LocalizedText("msg", "noffnew", "Please select the folder with Web site content"));
            return;
        }
        // The name becomes the project file's name in the Projects folder.
        if (Edit1->text().contains(QLatin1Char('/'))) {
            platform::Boxes().ShowMessage(ProjectNameSlashText(FromScreen(Edit1->text())));
            return;
        }
        TurnPage(Panel1, Panel2);
    } else if (Panel2->isVisible()) {
        TurnPage(Panel2, Panel3);
    } else if (Panel3->isVisible()) {
        TurnPage(Panel3, Panel4);
        LookUpNextCaption("bt_fin");
    } else if (Panel4->isVisible()) {
        done(platform::mrOk);
    }
}

void TnewForm::Button1Click() {
    if (Panel4->isVisible()) {
        TurnPage(Panel4, Panel3);
        LookUpNextCaption("Button2");
    } else if (Panel3->isVisible()) {
        TurnPage(Panel3, Panel2);
    } else if (Panel2->isVisible()) {
        TurnPage(Panel2, Panel1);
    }
}

void TnewForm::TurnPage(QFrame* from, QFrame* to) {
    // A page hidden with the focus in it would hand the focus on along the chain to "< Back",
    // where Enter means Back. The page shown takes it instead (Next on the page without controls),
    // so Enter stays Next up to Finish; a focused button keeps the focus.
    const bool focusOnPage = from->isAncestorOf(focusWidget());
    to->show();
    if (focusOnPage) {
        QWidget* first = FirstControl(to);
        (first != nullptr ? first : Button2)->setFocus(Qt::TabFocusReason);
    }
    from->hide();
}

void TnewForm::SpeedButton1Click() {
    // The browser opens at the folder it showed last, under this caller's purpose line.
    TfolderBrowser& browser = *app_.folderBrowser();
    browser.Label3->setText(platform::ToScreen(
        LocalizedText("msg", "new_root", "(where your Web site root can be found)")));
    if (browser.exec() != platform::mrCancel)
        Edit2->setText(platform::ToScreen(browser.DirectoryListBox1->Directory()));
}

void TnewForm::bt_EscClick() {
    done(platform::mrCancel);
}

void TnewForm::reject() {
    done(platform::mrCancel);
}

void TnewForm::bt_hlpClick() {
    OpenHelpTopic("/new_pr.htm");
}

void TnewForm::FormHelp() {
    bt_hlpClick();
}

NewProjectAnswers TnewForm::Answers() const {
    NewProjectAnswers answers;
    answers.projectName = FromScreen(Edit1->text());
    answers.siteRoot = FromScreen(Edit2->text());
    answers.protectionType = rb_whole->isChecked()   ? engine::CryptType::ctWholePage
                             : rb_nooff->isChecked() ? engine::CryptType::ctAllLinks
                                                     : engine::CryptType::ctEmailLinks;
    answers.protectImages = ch_images->isChecked();
    answers.blockOffline = ch_bloff->isChecked();
    answers.addFilesNow = rb_now->isChecked();
    return answers;
}

}  // namespace veil::app
