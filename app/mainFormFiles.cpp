// The main window's file list: adding files one by one or by folder, removing them, viewing the
// original, and the state of the Files page's buttons.

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "app/addfolderdlg.h"
#include "app/application.h"
#include "app/directoryList.h"
#include "app/fileList.h"
#include "app/help.h"
#include "app/mainForm.h"
#include "app/textFit.h"
#include "localisation/text_lookup.h"
#include "platform/busy_cursor.h"
#include "platform/code_page.h"
#include "platform/error_box.h"
#include "platform/file_dialogs.h"
#include "platform/file_search.h"
#include "platform/message_boxes.h"
#include "platform/paths.h"

namespace veil::app {

using localisation::LocalizedText;
using platform::Guarded;

struct TmainForm::FileAdding {
    std::unordered_set<std::string> entries;
    platform::WalkGuard walked;
    // Set while a folder is added: the walk of a large one takes seconds.
    std::optional<platform::BusyCursor> busy;
    QElapsedTimer sincePainted;
    // The entries a folder walk found, put into the list when it ends: a list that grows while
    // the window paints is laid out anew at every paint, which for many thousand lines costs far
    // more than the walk.
    std::vector<std::string> found;
};

namespace {

// The Delete key in the file list removes the selected file, with or without Shift, Ctrl or Alt,
// also while the Remove button is disabled; Enter views the highlighted file's original.
class ListKeyFilter : public QObject {
  public:
    ListKeyFilter(QObject* parent, TmainForm& form) : QObject(parent), form_(form) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete) {
            Guarded([this] { form_.Button4Click(); });
            return true;
        }
        // Enter opens the highlighted entry, as a double click does.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Guarded([this] { form_.Button6Click(); });
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    TmainForm& form_;
};

// The entry of a path below the root, or nothing when the path does not lie below it: the path
// must begin with the root and a "/" (the root "/" takes every absolute path), so "/site2/a.htm"
// is not below "/site".
std::optional<std::string> EntryBelow(const std::string& root, const std::string& path) {
    const std::string folder = platform::WithoutTrailingSlash(root);
    if (folder.empty())
        return std::nullopt;
    std::size_t start;
    if (platform::IsRootPath(folder)) {
        if (path.empty() || path.front() != '/')
            return std::nullopt;
        start = 0;
    } else {
        if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0 ||
            path[folder.size()] != '/')
            return std::nullopt;
        start = folder.size();
    }
    while (start < path.size() && path[start] == '/')
        ++start;
    if (start == path.size())
        return std::nullopt;
    return path.substr(start);
}

}  // namespace

// While one command adds files, the list's entries are looked up in a set, so a large folder
// is not compared with the whole list once per file.
class AddingScope {
  public:
    explicit AddingScope(TmainForm::FileAdding*& adding, const QListWidget& list)
        : adding_(adding) {
        if (adding_ == nullptr) {
            own_ = std::make_unique<TmainForm::FileAdding>();
            for (std::string& entry : FileEntries(list))
                own_->entries.insert(std::move(entry));
            adding_ = own_.get();
        }
    }
    ~AddingScope() {
        if (own_ != nullptr)
            adding_ = nullptr;
    }
    bool Owner() const { return own_ != nullptr; }
    AddingScope(const AddingScope&) = delete;
    AddingScope& operator=(const AddingScope&) = delete;

  private:
    TmainForm::FileAdding*& adding_;
    std::unique_ptr<TmainForm::FileAdding> own_;
};

void TmainForm::WireFileListEvents() {
    auto handler = [this](void (TmainForm::*method)()) {
        return [this, method] { Guarded([this, method] { (this->*method)(); }); };
    };
    connect(Button3, &QPushButton::clicked, this, handler(&TmainForm::Button3Click));
    connect(Addafile1, &QAction::triggered, this, handler(&TmainForm::Button3Click));
    connect(Button13, &QPushButton::clicked, this, handler(&TmainForm::Button13Click));
    connect(Addafolder1, &QAction::triggered, this, handler(&TmainForm::Button13Click));
    connect(Button4, &QPushButton::clicked, this, handler(&TmainForm::Button4Click));
    connect(Button5, &QPushButton::clicked, this, handler(&TmainForm::Button5Click));
    connect(Button6, &QPushButton::clicked, this, handler(&TmainForm::Button6Click));
    connect(fileList, &QListWidget::itemDoubleClicked, this, handler(&TmainForm::Button6Click));
    connect(fileList, &QListWidget::itemSelectionChanged, this, handler(&TmainForm::fileListClick));
    fileList->installEventFilter(new ListKeyFilter(fileList, *this));
}

std::string TmainForm::SiteRoot() const {
    return platform::FromScreen(edit_SiteRoot->text());
}

void TmainForm::AddSiteFile(const std::string& path) {
    AddingScope scope(adding_, *fileList);
    const std::string root = SiteRoot();
    const std::optional<std::string> entry = EntryBelow(root, path);
    if (!entry) {
        platform::Boxes().ShowMessage(
            path + ":\n\n" +
            LocalizedText("msg", "cantaddf", "Can't add this file \nFile name must begin with") +
            " \"" + root + "\"");
        return;
    }
    // File names are case-sensitive here: "Index.htm" and "index.htm" are two files.
    if (!adding_->entries.insert(*entry).second)
        return;
    if (adding_->busy)
        adding_->found.push_back(*entry);
    else
        AppendFileEntry(*fileList, *entry);
}

void TmainForm::AddFolderFiles(const std::string& folder, const std::string& mask) {
    AddingScope scope(adding_, *fileList);
    BeginFolderAdding();
    constexpr int kFileBits =
        platform::faReadOnly | platform::faHidden | platform::faSysFile | platform::faArchive;
    for (const platform::SearchRec& found :
         platform::FindFiles(folder, mask, kFileBits, [this] { LetWindowPaint(); })) {
        // Folders and anything that is not a plain file carry a further bit.
        if ((found.attr & ~kFileBits) == 0)
            AddSiteFile(platform::JoinPath(folder, found.name));
        LetWindowPaint();
    }
    EndFolderAdding(scope);
}

void TmainForm::AddFolderTree(const std::string& folder, const std::string& mask) {
    AddingScope scope(adding_, *fileList);
    BeginFolderAdding();
    WalkFolder(platform::WithoutTrailingSlash(folder), mask);
    EndFolderAdding(scope);
}

void TmainForm::WalkFolder(const std::string& folder, const std::string& mask) {
    // A link back up the tree would make the walk endless: a folder is walked once.
    if (!adding_->walked.Enter(folder))
        return;
    AddFolderFiles(folder, mask);
    for (const platform::SearchRec& found :
         platform::FindFiles(folder, "*", platform::faAnyFile, [this] { LetWindowPaint(); })) {
        if ((found.attr & platform::faDirectory) != 0 && (found.attr & platform::faOther) == 0)
            WalkFolder(platform::JoinPath(folder, found.name), mask);
    }
}

void TmainForm::BeginFolderAdding() {
    if (!adding_->busy)
        adding_->busy.emplace();
}

void TmainForm::LetWindowPaint() {
    // A folder of many thousand files takes seconds to walk: the window keeps painting, but
    // takes no input until the walk has ended, so nothing can change the list or the project
    // under it. The first look comes at once.
    constexpr qint64 kPaintEveryMs = 100;
    if (adding_->sincePainted.isValid() && !adding_->sincePainted.hasExpired(kPaintEveryMs))
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    adding_->sincePainted.start();
}

void TmainForm::EndFolderAdding(const AddingScope& scope) {
    if (!scope.Owner())
        return;
    for (const std::string& entry : adding_->found)
        AppendFileEntry(*fileList, entry);
    adding_->found.clear();
    CloseIfAskedMeanwhile();
}

void TmainForm::Button3Click() {
    const std::string root = SiteRoot();
    if (root.empty()) {
        platform::Boxes().ShowMessage(LocalizedText("msg", "noroot", "Please choose Site root"));
        return;
    }
    platform::FilePicker picker;
    picker.title = "Add a file(s) to encrypt";
    picker.filters = {{"All Files (*.*)", "*.*"},
                      {"HTML documents (*.htm; *.html)", "*.htm; *.html"},
                      {"SHTML documents (*.shtml; *.sht)", "*.shtml; *.sht"},
                      {"PHP files (*.php; *.php3; *.phtml)", "*.php; *.php3; *.phtml"}};
    picker.filterIndex = 2;
    picker.folder = root;
    const std::vector<std::string> chosen = platform::Dialogs().OpenFiles(picker);
    if (chosen.empty())
        return;
    {
        AddingScope scope(adding_, *fileList);
        for (const std::string& path : chosen)
            AddSiteFile(path);
    }
    projectSaved = false;
    UpdateFileButtons();
}

void TmainForm::Button13Click() {
    const std::string root = SiteRoot();
    if (root.empty()) {
        platform::Boxes().ShowMessage(LocalizedText("msg", "noroot", "Please choose Site root"));
        return;
    }
    TaddFolder& dialog = *app_.addFolder();
    dialog.DirectoryListBox1->SetDirectory(root);
    if (dialog.exec() == platform::mrCancel)
        return;
    const std::string folder = dialog.DirectoryListBox1->Directory();
    const std::string mask = platform::FromScreen(dialog.Edit1->text());
    if (dialog.CheckBox1->isChecked())
        AddFolderTree(folder, mask);
    else
        AddFolderFiles(folder, mask);
    projectSaved = false;
    UpdateFileButtons();
}

void TmainForm::Button4Click() {
    const QList<QListWidgetItem*> selected = fileList->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = fileList->row(selected.front());
    delete fileList->takeItem(row);
    const int count = fileList->count();
    if (count > 0) {
        // The entry that took the removed one's place, or the new last one.
        const int next = row < count ? row : count - 1;
        fileList->setCurrentRow(next, QItemSelectionModel::ClearAndSelect);
    } else {
        fileList->clearSelection();
    }
    projectSaved = false;
    UpdateFileButtons();
}

void TmainForm::Button5Click() {
    fileList->clear();
    projectSaved = false;
    UpdateFileButtons();
}

void TmainForm::Button6Click() {
    const QList<QListWidgetItem*> selected = fileList->selectedItems();
    if (fileList->count() == 0 || selected.isEmpty())
        return;
    LaunchBrowser(
        platform::JoinPath(SiteRoot(), FileEntry(*fileList, fileList->row(selected.front()))));
}

void TmainForm::fileListClick() {
    UpdateFileButtons();
}

void TmainForm::UpdateFileButtons() {
    const int count = fileList->count();
    const bool any = count > 0;
    const bool selected = any && !fileList->selectedItems().isEmpty();
    // A run in progress keeps Encrypt off until it ends.
    Button1->setEnabled(any && !runInProgress_);
    Button5->setEnabled(any);
    Button4->setEnabled(selected);
    Button6->setEnabled(selected);
    UpdateFileCount();
}

void TmainForm::UpdateFileCount() {
    Label29->setText(platform::ToScreen(std::to_string(fileList->count()) + " " +
                                        LocalizedText("mainWindow", "lb_file_s", "file(s)")));
    fitter_->Fit(Label29);
}

}  // namespace veil::app
