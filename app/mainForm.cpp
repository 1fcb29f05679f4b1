#include "app/mainForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "app/application.h"
#include "app/formParts.h"
#include "app/help.h"
#include "app/maker.h"
#include "app/newWiz.h"
#include "app/singleFile.h"
#include "app/stringGrid.h"
#include "engine/random.h"
#include "localisation/text_lookup.h"
#include "platform/code_page.h"
#include "platform/error_box.h"
#include "platform/message_boxes.h"
#include "platform/paths.h"

namespace veil::app {

using localisation::LocalizedText;
using platform::Guarded;

namespace {

bool Inside(const QWidget* widget, const QWidget* container) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (widget == container) {
            return true;
        }
    }
    return false;
}

void CollectActions(const QList<QAction*>& actions, QList<QAction*>& into) {
    for (QAction* action : actions) {
        into.append(action);
        if (QMenu* sub = action->menu()) {
            CollectActions(sub->actions(), into);
        }
    }
}

}  // namespace

TmainForm::TmainForm(Application& app) : QMainWindow(nullptr), app_(app) {
    BuildForm();
    WireEvents();
    projectName.clear();
    // The menu's shortcuts work from anywhere in the window, also where an edit would take the key.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TmainForm::OnFocusChanged);
    Guarded([this] { FormCreate(); });
}

TmainForm::~TmainForm() {
    // The results list's index goes with the window; the list's last removals must not reach it.
    resList->model()->disconnect(this);
}

void TmainForm::WireEvents() {
    auto handler = [this](void (TmainForm::*method)()) {
        return [this, method] { Guarded([this, method] { (this->*method)(); }); };
    };

    // The shared change handler of the option controls. Qt raises toggled and textChanged also
    // for changes made from code, and only when the value really changes.
    for (QRadioButton* radio : {radio_emailsonly, radio_hrefs, radio_hole}) {
        // Of the three, only the one that becomes checked raises the event.
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                Guarded([this] { radio_emailsonlyClick(); });
            }
        });
    }
    for (QCheckBox* box :
         {check_encHEAD, check_passw, check_DisCache, check_DisRobots, check_Revisit, check_Expired,
          check_DisRMouse, check_DisOff, check_Copy, check_200, check_KillFrames, check_skip128,
          check_IE6IT, check_disSelect, check_disPrint, check_status, check_scr}) {
        connect(box, &QCheckBox::toggled, this, handler(&TmainForm::radio_emailsonlyClick));
    }
    for (QLineEdit* edit :
         {edit_RMouse, edit_DisOff, edit_Copy, edit_200, edit_status, edit_speed, edit_width}) {
        connect(edit, &QLineEdit::textChanged, this, handler(&TmainForm::radio_emailsonlyClick));
    }
    connect(check_sign, &QCheckBox::toggled, this, handler(&TmainForm::check_signClick));
    connect(edit_FolderToSave, &QLineEdit::textChanged, this,
            handler(&TmainForm::edit_FolderToSaveChange));
    connect(edit_SiteRoot, &QLineEdit::textChanged, this, handler(&TmainForm::edit_SiteRootChange));
    connect(tagsList, &TStringGrid::Click, this, handler(&TmainForm::tagsListClick));
    WireFileListEvents();
    connect(check_SaveOptions, &QCheckBox::toggled, this,
            handler(&TmainForm::check_SaveOptionsClick));

    connect(Button11, &QPushButton::clicked, this, handler(&TmainForm::Button11Click));
    connect(Button2, &QPushButton::clicked, this, handler(&TmainForm::Button2Click));
    connect(aboutButton, &QPushButton::clicked, this, handler(&TmainForm::aboutButtonClick));
    connect(Button14, &QPushButton::clicked, this, handler(&TmainForm::Button14Click));
    connect(Button1, &QPushButton::clicked, this, handler(&TmainForm::Button1Click));
    connect(SpeedButton2, &QToolButton::clicked, this, handler(&TmainForm::SpeedButton2Click));
    const std::pair<QPushButton*, void (TmainForm::*)()> results[] = {
        {Button7, &TmainForm::Button7Click},   {Button9, &TmainForm::Button9Click},
        {Button10, &TmainForm::Button10Click}, {Button8, &TmainForm::Button8Click},
        {Button12, &TmainForm::Button12Click}, {Button15, &TmainForm::Button15Click},
    };
    for (const auto& [button, method] : results) {
        connect(button, &QPushButton::clicked, this, handler(method));
    }
    connect(resList, &QListWidget::itemSelectionChanged, this, handler(&TmainForm::resListClick));
    connect(resList, &QListWidget::itemDoubleClicked, this, handler(&TmainForm::Button7Click));
    WireResults();
    connect(Timer1, &QTimer::timeout, this, handler(&TmainForm::Timer1Timer));

    const std::pair<QAction*, void (TmainForm::*)()> items[] = {
        {Newproject1, &TmainForm::Newproject1Click},
        {Encrypt1, &TmainForm::Button1Click},
        {Savefileslist1, &TmainForm::SaveprojectClick},
        {Saveprojectas1, &TmainForm::Savefileslist1Click},
        {Openfileslist1, &TmainForm::Openfileslist1Click},
        {Terminate1, &TmainForm::Button14Click},
        {Restoreall1, &TmainForm::Button12Click},
        {Clearresultslist1, &TmainForm::Button15Click},
        {e1, &TmainForm::Button2Click},
        {GotoTabSheet1, &TmainForm::GotoTabSheet1Click},
        {Crypttype1, &TmainForm::Crypttype1Click},
        {Metatags1, &TmainForm::Metatags1Click},
        {MiscpartI1, &TmainForm::MiscpartI1Click},
        {MiscpartII1, &TmainForm::MiscpartII1Click},
        {Tagstoskip1, &TmainForm::Tagstoskip1Click},
        {mLangHelp, &TmainForm::mLangHelpClick},
        {Contents1, &TmainForm::Contents1Click},
        {QuickIntro1, &TmainForm::QuickIntro1Click},
        {WebSite1, &TmainForm::WebSite1Click},
        {About1, &TmainForm::About1Click},
    };
    for (const auto& [item, method] : items) {
        connect(item, &QAction::triggered, this, handler(method));
    }
    // Qt toggles a checkable item by itself before it reports the click; the handler does the
    // toggling, so Qt's is taken back first.
    connect(Saveoptionsbeforequit1, &QAction::triggered, this, [this](bool checked) {
        Saveoptionsbeforequit1->setChecked(!checked);
        Guarded([this] { Saveoptionsbeforequit1Click(); });
    });
    WirePresets();
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

void TmainForm::FormCreate() {
    engine::SeedFromClock();
    projectSaved = true;
    projectName = LocalizedText("msg", "untitled", "Untitled");
    PageControl1->setCurrentWidget(TabSheet1);
    ReadSettings();
    formLocalize();
    BuildLanguageMenu();
    // A project named on the command line ("-e" is express protection's, not a project).
    if (const auto project = app_.ProjectOnCommandLine()) {
        LoadProject(*project);
    }
}

void TmainForm::FormShow() {
    RunFirstStart();
    Timer1->start();
    UpdateProjectCaption();
    tagsList->SetCell(0, 0, LocalizedText("msg", "st_tag", "Starting tag"));
    tagsList->SetCell(1, 0, LocalizedText("msg", "end_tag", "Ending tag"));
    // The settings reader alone does not ensure the whole-page options follow radio_hole.
    radio_emailsonlyClick();
    askedDelete = false;
}

void TmainForm::Timer1Timer() {
    // A folder being added lets the window take its events, this timer's among them: the
    // start-up goes on when the timer comes again after the walk.
    if (adding_ != nullptr) {
        return;
    }
    Timer1->stop();
    // Undoes the change marks that the start-up itself caused.
    projectSaved = true;
    if (TnewForm* wizard = app_.newForm()) {
        wizard->cb_Again->setChecked(useNPW);
        wizardBoxSet_ = true;
    }
    if (app_.Arguments().empty() && useNPW) {
        Newproject1Click();
    }
}

void TmainForm::FormClose(TCloseAction& action) {
    if (!ConfirmUnsavedProject(UnsavedQuestion::close)) {
        // The window stays open so that the user can save the project.
        action = TCloseAction::caNone;
        return;
    }
    if (check_SaveOptions->isChecked()) {
        WriteSettings();
    }
}

bool TmainForm::WizardOnStart() const {
    // The wizard's box holds the user's choice once the start-up timer has set it from the file;
    // a close before that keeps what the file said.
    const TnewForm* wizard = app_.newForm();
    return wizard != nullptr && wizardBoxSet_ ? wizard->cb_Again->isChecked() : useNPW;
}

void TmainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Restoring a minimized window is no new show.
    if (!formShown_ && !event->spontaneous()) {
        formShown_ = true;
        Guarded([this] { FormShow(); });
    }
}

void TmainForm::closeEvent(QCloseEvent* event) {
    if (runInProgress_ || adding_ != nullptr) {
        // The run ends after the file it is working on, a folder being added after its walk;
        // the close follows then.
        if (runInProgress_) {
            stopRequested = true;
        }
        closeAfterRun_ = true;
        event->ignore();
        return;
    }
    TCloseAction action = TCloseAction::caHide;
    bool finished = false;
    Guarded([&] {
        FormClose(action);
        finished = true;
    });
    // An error on the way (a settings file that cannot be written) cancels the close.
    if (finished && action != TCloseAction::caNone) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TmainForm::SetRunInProgress(bool running) {
    runInProgress_ = running;
    CloseIfAskedMeanwhile();
}

void TmainForm::CloseIfAskedMeanwhile() {
    if (closeAfterRun_ && !runInProgress_) {
        closeAfterRun_ = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

bool TmainForm::eventFilter(QObject* watched, QEvent* event) {
    // Enter presses the button that has the focus, as in the dialogs; Qt's main windows take only
    // Space there. (On the Results page the page's own Enter comes first and does the same.)
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        const bool pushes = qobject_cast<QPushButton*>(watched) != nullptr ||
                            qobject_cast<QToolButton*>(watched) != nullptr;
        if (pushes && button->hasFocus() && button->isEnabled() && IsPlainEnter(*key)) {
            button->click();
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        QList<QAction*> all;
        CollectActions(menuBar()->actions(), all);
        for (QAction* action : all) {
            if (action->isEnabled() && !action->shortcut().isEmpty() &&
                action->shortcut() == pressed) {
                // Not taken by the control: the menu item runs.
                event->ignore();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Change marking and page commands

void TmainForm::radio_emailsonlyClick() {
    projectSaved = false;
    // The whole-page options; their states and the password stay as they are.
    const bool wholePage = radio_hole->isChecked();
    check_encHEAD->setEnabled(wholePage);
    check_passw->setEnabled(wholePage);
    edit_passw->setEnabled(wholePage);
    SetEditColour(edit_passw, wholePage);
}

void TmainForm::check_signClick() {
    projectSaved = false;
}
void TmainForm::edit_FolderToSaveChange() {
    projectSaved = false;
}
void TmainForm::edit_SiteRootChange() {
    projectSaved = false;
}
void TmainForm::tagsListClick() {
    projectSaved = false;
}

void TmainForm::Crypttype1Click() {
    PageControl1->setCurrentWidget(TabSheet4);
}
void TmainForm::Metatags1Click() {
    PageControl1->setCurrentWidget(TabSheet2);
}
void TmainForm::MiscpartI1Click() {
    PageControl1->setCurrentWidget(TabSheet3);
}
void TmainForm::MiscpartII1Click() {
    PageControl1->setCurrentWidget(TabSheet5);
}
void TmainForm::Tagstoskip1Click() {
    PageControl1->setCurrentWidget(TabSheet6);
}
void TmainForm::GotoTabSheet1Click() {
    PageControl1->setCurrentWidget(TabSheet7);
}

// ---------------------------------------------------------------------------------------------
// Tags to skip

void TmainForm::OnFocusChanged(QWidget* old, QWidget* now) {
    // The grid's exit: the focus goes from the grid (or its cell editor) to another control of
    // this window. Another window taking the focus (a message box) is no exit.
    if (!Inside(old, tagsList) || now == nullptr || Inside(now, tagsList) ||
        now->window() != this) {
        return;
    }
    Guarded([this] {
        tagsList->CommitEditor();
        tagsListExit();
    });
}

void TmainForm::tagsListExit() {
    auto show = [](const char* key, const char* def) {
        platform::Boxes().ShowMessage(LocalizedText("msg", key, def));
    };
    for (int r = 1; r <= tagsList->LastDataRow() && !tagsList->Cell(0, r).empty(); ++r) {
        tagsList->SetCell(0, r, TrimControls(tagsList->Cell(0, r)));
        tagsList->SetCell(1, r, TrimControls(tagsList->Cell(1, r)));
        const std::string start = tagsList->Cell(0, r);
        const std::string end = tagsList->Cell(1, r);
        if (end.empty() || end.back() != '>') {
            show("rectouse",
                 "I recommend you to use ending tags such as \"</TAG>\", but not \"</TAG\".\n\n"
                 "Overwise may be problems after encryption.");
        }
        if (start == "<a" || start == "<A") {
            show("noatag",
                 "You entered starting tag '<a'. But it is prohibited. I strongly recommend you to "
                 "correct it. Else you resulting html-file(s) can be protceted not correctly.");
        }
        if (end == "</a>" || end == "</A>") {
            show("noatag",
                 "You entered ending tag '</a>'. But it is prohibited. I strongly recommend you to "
                 "correct it. Else you resulting html-file(s) can be protceted not correctly.");
        }
        if (start == "<script" || start == "<SCRIPT") {
            show("noscrtag",
                 "You entered starting tag '<script'. But it is prohibited. I strongly recommend "
                 "you to correct it. Else you resulting html-file(s) can be protceted not "
                 "correctly.");
        }
        if (end == "</script>") {
            show("noscrtag",
                 "You entered ending tag '</script>'. But it is prohibited. I strongly recommend "
                 "you to correct it. Else you resulting html-file(s) can be protceted not "
                 "correctly.");
        }
    }
}

void TmainForm::Button11Click() {
    tagsList->CommitEditor();
    const int top = tagsList->SelectionTop();
    if (top >= 1) {
        const int last = tagsList->LastDataRow();
        for (int r = top; r < last; ++r) {
            tagsList->SetCell(0, r, tagsList->Cell(0, r + 1));
            tagsList->SetCell(1, r, tagsList->Cell(1, r + 1));
        }
        tagsList->SetCell(0, last, "");
        tagsList->SetCell(1, last, "");
    }
    tagsList->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Help, browser, exit

void TmainForm::Button2Click() {
    close();
}

void TmainForm::aboutButtonClick() {
    OpenHelpTopic("");
}

void TmainForm::Contents1Click() {
    const std::pair<QWidget*, const char*> pages[] = {
        {TabSheet1, "/t_files.htm"}, {TabSheet2, "/t_meta.htm"},  {TabSheet3, "/t_misc1.htm"},
        {TabSheet4, "/t_crypt.htm"}, {TabSheet5, "/t_misc2.htm"}, {TabSheet6, "/t_tags.htm"},
        {TabSheet7, "/t_res.htm"},   {TabSheet8, "/t_eff.htm"},
    };
    std::string page;
    for (const auto& [sheet, topic] : pages) {
        if (PageControl1->currentWidget() == sheet) {
            page = topic;
        }
    }
    OpenHelpTopic(page);
}

void TmainForm::WebSite1Click() {
    LaunchBrowser(kMakerWebAddress);
}

void TmainForm::mLangHelpClick() {
    OpenHelpTopic("/lang.htm");
}

QString TmainForm::MenuCaption(const QAction* item) {
    return item->isSeparator() ? QStringLiteral("-") : item->text();
}

void TmainForm::SetMenuCaption(QAction* item, const QString& caption) {
    if (caption == QLatin1String("-")) {
        item->setText(QString());
        item->setSeparator(true);
        return;
    }
    item->setSeparator(false);
    item->setText(caption);
}

void TmainForm::AssignAutoHotkeys(QMenu* menu) {
    // The letter after a single "&" is an item's access key; "&&" is a plain "&".
    auto accessKey = [](const QString& text) -> int {
        for (int i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == QLatin1Char('&')) {
                if (text[i + 1] == QLatin1Char('&')) {
                    ++i;
                    continue;
                }
                return i + 1;
            }
        }
        return -1;
    };
    QList<QChar> used;
    for (QAction* item : menu->actions()) {
        const int at = item->isSeparator() ? -1 : accessKey(item->text());
        if (at >= 0) {
            used.append(item->text()[at].toUpper());
        }
    }
    for (QAction* item : menu->actions()) {
        QString text = item->text();
        if (item->isSeparator() || accessKey(text) >= 0) {
            continue;
        }
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('&')) {
                ++i;  // "&&"
                continue;
            }
            if (text[i].isLetter() && !used.contains(text[i].toUpper())) {
                used.append(text[i].toUpper());
                text.insert(i, QLatin1Char('&'));
                item->setText(text);
                break;
            }
        }
    }
}

}  // namespace veil::app
