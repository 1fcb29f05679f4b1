#pragma once

#include <string>

namespace veil::app {

// Whether the run may use a file-list entry: the source and the target are the site root and the
// output folder joined with the entry, so an entry must stay below both. An entry that is empty,
// absolute or climbs out with a ".." component is kept in the list as stored but not used.
bool IsUsableEntry(const std::string& entry);

}  // namespace veil::app
