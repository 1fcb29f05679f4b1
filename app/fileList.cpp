#include "app/fileList.h"

#include <QByteArray>
#include <QListWidget>
#include <QPalette>

#include "platform/code_page.h"

namespace veil::app {

namespace {

// Where an item keeps its entry's bytes.
constexpr int kEntryRole = Qt::UserRole;

}  // namespace

bool IsUsableEntry(const std::string& entry) {
    if (entry.empty() || entry.front() == '/')
        return false;
    std::size_t start = 0;
    while (start <= entry.size()) {
        std::size_t end = entry.find('/', start);
        if (end == std::string::npos)
            end = entry.size();
        if (entry.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

int FileCount(const QListWidget& list) {
    return list.count();
}

std::string FileEntry(const QListWidget& list, int row) {
    const QListWidgetItem* item = list.item(row);
    if (item == nullptr)
        return {};
    const QByteArray bytes = item->data(kEntryRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::vector<std::string> FileEntries(const QListWidget& list) {
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(list.count()));
    for (int row = 0; row < list.count(); ++row)
        entries.push_back(FileEntry(list, row));
    return entries;
}

void AppendFileEntry(QListWidget& list, const std::string& entry) {
    auto* item = new QListWidgetItem(platform::ToScreen(entry));
    item->setData(kEntryRole, QByteArray(entry.data(), static_cast<qsizetype>(entry.size())));
    if (!IsUsableEntry(entry)) {
        item->setForeground(list.palette().brush(QPalette::Disabled, QPalette::Text));
        item->setToolTip(
            QStringLiteral("Not protected: the entry does not lie below the site root."));
    }
    list.addItem(item);
}

}  // namespace veil::app
