#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace veil::platform {

// Attribute bits of a found entry, as the Windows file search reports them.
// A regular file reports faArchive, plus faHidden when its name begins with ".", plus faReadOnly
// when the user may not write it. A folder reports faDirectory (plus faHidden). Any other kind of
// entry (device, pipe, socket, broken link) reports faOther. Links are followed.
inline constexpr int faReadOnly = 0x01;
inline constexpr int faHidden = 0x02;
inline constexpr int faSysFile = 0x04;   // never reported here
inline constexpr int faVolumeID = 0x08;  // never reported here
inline constexpr int faDirectory = 0x10;
inline constexpr int faArchive = 0x20;
inline constexpr int faAnyFile = 0x3F;
inline constexpr int faOther = 0x100;  // outside faAnyFile: such entries are found only on request

struct SearchRec {
    std::string name;  // the entry's name, without folder
    int attr = 0;      // the bits above
};

// The entries of one folder whose names match the mask, sorted by name. As with the Windows
// search, an entry whose attributes include faHidden, faDirectory or faOther is returned only when
// attrMask holds that bit; faReadOnly and faArchive never exclude. "." and ".." are never
// returned. A folder that cannot be read gives no entries.
std::vector<SearchRec> FindFiles(const std::string& folder, const std::string& mask, int attrMask);
// The same; meanwhile is called after every few hundred entries looked at, so that the search of
// a large folder can let a window paint.
std::vector<SearchRec> FindFiles(const std::string& folder, const std::string& mask, int attrMask,
                                 const std::function<void()>& meanwhile);

// Mask matching of the file search: "*" any run of characters, "?" exactly one, letters compared
// without regard to case; "*.*" takes every name. A mask ending in "." and three plain characters
// also takes a longer extension that begins with them ("*.htm" takes "A.HTML"), as Windows does
// through short names.
bool MatchesMask(const std::string& name, const std::string& mask);

// Keeps a walk over folders finite: links are followed, so a link back up the tree would loop.
class WalkGuard {
  public:
    // True the first time a folder (by device and inode) is entered in this walk; false when it
    // was walked already or cannot be looked at.
    bool Enter(const std::string& folderPath);

  private:
    std::set<std::pair<dev_t, ino_t>> seen_;
};

}  // namespace veil::platform
