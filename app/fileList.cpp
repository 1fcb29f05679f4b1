#include "app/fileList.h"

#include <QByteArray>
#include <QListWidget>
#include <QPalette>

#include "localisation/text_lookup.h"
#include "platform/code_page.h"

namespace veil::app {

namespace {

// Where an item keeps its entry's bytes.
constexpr int kEntryRole = Qt::UserRole;

// A line of the list. An entry the run cannot use is greyed and says why when the pointer rests
// on it, in the language chosen at that moment; an empty one shows as "" so that it can be seen,
// selected and removed.
class EntryLine : public QListWidgetItem {
  public:
    EntryLine(const std::string& entry, const QListWidget& list)
        : QListWidgetItem(entry.empty() ? QStringLiteral("\"\"") : platform::ToScreen(entry)),
          usable_(IsUsableEntry(entry)),
          empty_(entry.empty()) {
        setData(kEntryRole, QByteArray(entry.data(), static_cast<qsizetype>(entry.size())));
        if (!usable_)
            setForeground(list.palette().brush(QPalette::Disabled, QPalette::Text));
    }

    QVariant data(int role) const override {
        if (role == Qt::ToolTipRole && !usable_)
            return platform::ToScreen(Hint());
        return QListWidgetItem::data(role);
    }

  private:
    std::string Hint() const {
        if (empty_)
            return localisation::LocalizedText(
                "mainWindow", "emptyentry",
                "This entry is empty: it names no file and is not protected. Remove it with "
                "\"Remove a file\".");
        return localisation::LocalizedText(
            "mainWindow", "outentry", "Not protected: the entry does not lie below the site root.");
    }

    bool usable_;
    bool empty_;
};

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
    list.addItem(new EntryLine(entry, list));
}

}  // namespace veil::app
