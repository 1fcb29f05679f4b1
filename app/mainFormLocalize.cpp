// The main window in the chosen language: the buttons below the pages, the tab captions, the
// menus, the marked controls of the pages and the three hint memos, from section [mainWindow].

#include <cstdio>
#include <utility>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <QCheckBox>
#include <QVariant>

#include "app/application.h"
#include "app/mainForm.h"
#include "app/qintro.h"
#include "app/textFit.h"
#include "localisation/dialog_texts.h"
#include "localisation/first_run.h"
#include "localisation/language_menu.h"
#include "localisation/text_lookup.h"
#include "platform/code_page.h"
#include "platform/error_box.h"
#include "platform/paths.h"

namespace veil::app {

namespace {

using localisation::SectionTexts;

void LocalizeItem(QAction* item, const std::string& key, const SectionTexts& texts) {
    TmainForm::SetMenuCaption(item, texts.Read(key.c_str(), TmainForm::MenuCaption(item)));
}

void LocalizeMenu(QMenu* menu, const char* captionKey, const char* prefix,
                  const SectionTexts& texts) {
    if (captionKey != nullptr) {
        menu->setTitle(texts.Read(captionKey, menu->title()));
    }
    // An item's key is its position in its menu, separators counted.
    const QList<QAction*> items = menu->actions();
    for (int i = 0; i < items.size(); ++i) {
        LocalizeItem(items[i], prefix + std::to_string(i), texts);
    }
}

// A hint memo takes the value whole, line breaks included; an empty or missing value leaves it.
void LocalizeMemo(QPlainTextEdit* memo, const char* key, const SectionTexts& texts) {
    const std::string value = texts.ReadRaw(key, "");
    if (value.empty()) {
        return;
    }
    QString text = platform::ToScreen(localisation::ExpandCrlf(value));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    memo->clear();
    memo->setPlainText(text);
}

}  // namespace

void TmainForm::formLocalize() {
    const auto texts = SectionTexts::OfChosenLanguage("mainWindow");
    if (!texts) {
        return;
    }
    for (const auto& [key, control] : {std::pair<const char*, QWidget*>{"aboutbutton", aboutButton},
                                       {"Button1", Button1},
                                       {"Button2", Button2},
                                       {"lb_clickToTerm", lb_clickToTerm}}) {
        localisation::SetControlText(control, texts->Read(key, localisation::ControlText(control)));
    }

    const std::pair<const char*, QWidget*> tabs[] = {
        {"pg_files", TabSheet1}, {"pg_meta", TabSheet2},  {"pg_misc1", TabSheet3},
        {"pg_enc", TabSheet4},   {"pg_misc2", TabSheet5}, {"pg_tags", TabSheet6},
        {"pg_res", TabSheet7},   {"pg_eff", TabSheet8},
    };
    for (const auto& [key, sheet] : tabs) {
        const int index = PageControl1->indexOf(sheet);
        PageControl1->setTabText(index, texts->Read(key, PageControl1->tabText(index)));
    }

    LocalizeMenu(File1, "mm_File", "mmf_", *texts);
    LocalizeMenu(Results1, "mm_Res", "mmr_", *texts);
    LocalizeMenu(Options1, "mm_Opt", "mmo_", *texts);
    LocalizeMenu(Presets1, nullptr, "mmop_", *texts);
    Help1->setTitle(texts->Read("mm_hlp", Help1->title()));
    // The Help menu's items keep the numbers they have always had in language files.
    const std::pair<QAction*, const char*> helpItems[] = {
        {Contents1, "mmh_0"}, {QuickIntro1, "mmh_1"}, {WebSite1, "mmh_2"},
        {N2, "mmh_5"},        {About1, "mmh_6"},
    };
    for (const auto& [item, key] : helpItems) {
        LocalizeItem(item, key, *texts);
    }

    for (QWidget* sheet :
         {TabSheet1, TabSheet2, TabSheet3, TabSheet4, TabSheet5, TabSheet6, TabSheet7, TabSheet8}) {
        localisation::LocalizeMarkedChildren(*sheet, *texts);
    }

    LocalizeMemo(Memo2, "hint", *texts);
    LocalizeMemo(Memo1, "EncHint", *texts);
    LocalizeMemo(Memo3, "metaHint", *texts);

    // The count under the file list would otherwise keep the word of the language it was last
    // built in until the list changes.
    UpdateFileCount();
    fitter_->FitAll();
}

void TmainForm::BuildLanguageMenu() {
    for (const std::string& language : localisation::ListLanguageNames()) {
        // The caption shows the name as it is ("&" doubled, so it is no access key); the item
        // keeps the name itself, which a click stores.
        QString caption = platform::ToScreen(language);
        caption.replace(QLatin1String("&"), QLatin1String("&&"));
        auto* item = new QAction(caption, Language1);
        item->setData(QByteArray::fromStdString(language));
        Language1->addAction(item);
        connect(item, &QAction::triggered, this,
                [this, item] { platform::Guarded([this, item] { DEFAULTEnglish1Click(item); }); });
    }
}

void TmainForm::DEFAULTEnglish1Click(QAction* item) {
    localisation::StoreLanguageChoice(item->data().toByteArray().toStdString());
    app_.RelocalizeWindows();
}

void TmainForm::RunFirstStart() {
    const std::string marker = platform::ProgramFolder() + kFirstRunMarker;
    localisation::TfirstForm* first = app_.firstForm();
    if (first == nullptr || !platform::FileExists(marker)) {
        return;
    }
    first->exec();
    // When the program is already ending (express protection from the command line) the question
    // went unanswered: the marker stays for the next start, and the intro would only close at once.
    if (app_.TerminateRequested()) {
        return;
    }
    // A marker that cannot be deleted stays, and the next start asks again.
    std::remove(marker.c_str());
    if (!first->cb_skipQI->isChecked()) {
        if (TqintroForm* intro = app_.qintroForm()) {
            intro->exec();
        }
    }
}

}  // namespace veil::app
