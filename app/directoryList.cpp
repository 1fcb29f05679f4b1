#include "app/directoryList.h"

#include <QByteArray>
#include <QKeyEvent>
#include <QStyle>

#include "app/formParts.h"
#include "platform/file_dialogs.h"
#include "platform/file_search.h"
#include "platform/paths.h"

namespace veil::app {

namespace {

// Where a line keeps the bytes of the folder it stands for.
constexpr int kFolderRole = Qt::UserRole;
constexpr char kRoot = '/';

// "/a//b/" gives "/a/b": the folders between the slashes, each typed once.
std::string Tidy(const std::string& folder) {
    std::string tidy;
    for (char c : folder) {
        if (c == '/' && !tidy.empty() && tidy.back() == '/')
            continue;
        tidy += c;
    }
    if (tidy.size() > 1 && tidy.back() == '/')
        tidy.pop_back();
    return tidy;
}

}  // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OpenLine(row(item)); });
    Fill();
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
    // Enter opens the highlighted line as a double click does, and the list keeps the key: passed
    // on, it would press the dialog's default button with the folder opened before.
    if (IsPlainEnter(*event)) {
        event->accept();
        OpenLine(currentRow());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDirectoryListBox::SetDirectory(const std::string& folder) {
    std::string path = Tidy(folder);
    if (path.empty() || path.front() != '/')
        path.assign(1, kRoot);
    while (path != "/" && !platform::DirectoryExists(path)) {
        path = Tidy(path.substr(0, path.rfind('/') + 1));
    }
    const bool changed = path != directory_;
    directory_ = path;
    Fill();
    if (changed)
        emit Change();
}

std::string TDirectoryListBox::LineFolder(int row) const {
    const QListWidgetItem* line = item(row);
    if (line == nullptr)
        return directory_;
    const QByteArray bytes = line->data(kFolderRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TDirectoryListBox::OpenLine(int row) {
    if (item(row) != nullptr)
        SetDirectory(LineFolder(row));
}

void TDirectoryListBox::Fill() {
    clear();
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    auto add = [&](const std::string& name, const std::string& folder, int depth, bool open) {
        auto* line =
            new QListWidgetItem(open ? openIcon : closedIcon, QString(depth * 2, QLatin1Char(' ')) +
                                                                  platform::FileNameToQt(name));
        line->setData(kFolderRole,
                      QByteArray(folder.data(), static_cast<qsizetype>(folder.size())));
        addItem(line);
    };
    // The chain from the root down to the open folder, each of them open.
    add("/", "/", 0, true);
    int depth = 0;
    std::size_t at = 1;
    while (at < directory_.size()) {
        std::size_t end = directory_.find('/', at);
        if (end == std::string::npos)
            end = directory_.size();
        add(directory_.substr(at, end - at), directory_.substr(0, end), ++depth, true);
        at = end + 1;
    }
    openRow_ = count() - 1;
    // The chosen folder stands out, whatever line is highlighted.
    QFont chosen = font();
    chosen.setBold(true);
    item(openRow_)->setFont(chosen);
    // The open folder's subfolders, closed; links to folders count as folders.
    for (const platform::SearchRec& found :
         platform::FindFiles(directory_, "*", platform::faDirectory | platform::faHidden)) {
        if ((found.attr & platform::faDirectory) != 0)
            add(found.name, platform::JoinPath(directory_, found.name), depth + 1, false);
    }
    setCurrentRow(openRow_);
}

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
    addItem(QStringLiteral("/"));
    setCurrentIndex(0);
}

}  // namespace veil::app
