#pragma once

#include <string>
#include <vector>

class QListWidget;

namespace veil::app {

// Whether the run may use a file-list entry: the source and the target are the site root and the
// output folder joined with the entry, so an entry must stay below both. An entry that is empty,
// absolute or climbs out with a ".." component is kept in the list as stored but not used.
bool IsUsableEntry(const std::string& entry);

// The entries of the file list are 8-bit paths relative to the site root. The list keeps each
// entry's bytes beside the text it shows, so what is read back is exactly what was put in, also
// where the screen's code page cannot show a byte. Read and write entries only through these.
int FileCount(const QListWidget& list);
std::string FileEntry(const QListWidget& list, int row);
std::vector<std::string> FileEntries(const QListWidget& list);
// Appends an entry as given, without any test; an unusable entry is shown greyed with a tooltip
// that says why, and an empty one as "".
void AppendFileEntry(QListWidget& list, const std::string& entry);

}  // namespace veil::app
