/*
 * Lists the entries of one folder that fit a name mask and a set of attributes, and lets a walk
 * over folders notice one it has already entered. FindFiles tests the name first and asks the file
 * system for attributes only when the mask fits, then sorts what is left. WalkGuard identifies
 * folders by device and inode instead of by path.
 */
#include "platform/file_search.h"

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

namespace veil::platform {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "*" and "?" over the whole name, letters without regard to case.
bool Wildcard(const std::string& name, const std::string& mask) {
    // On a mismatch the latest "*" takes one more character and matching resumes after it. For
    // "aab" against "*ab", the star first takes nothing, fails at the second "a", then takes one
    // "a" and fits.
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t starMask = std::string::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

bool IsPlain(char c) {
    return c != '*' && c != '?' && c != '.';
}

// stat follows symbolic links, so a link gets the attributes of its target, and a broken one
// counts as faOther.
int Attributes(const std::string& folder, const std::string& name) {
    const std::string path = JoinPath(folder, name);
    const int hidden = !name.empty() && name[0] == '.' ? faHidden : 0;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return faOther | hidden;
    if (S_ISDIR(st.st_mode))
        return faDirectory | hidden;
    if (!S_ISREG(st.st_mode))
        return faOther | hidden;
    return faArchive | hidden | (::access(path.c_str(), W_OK) != 0 ? faReadOnly : 0);
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
    if (mask == "*.*" || Wildcard(name, mask))
        return true;
    // "*.htm" also takes "page.html": a long extension matches through its short name.
    const std::size_t k = mask.size();
    // The short-name rule needs a mask ending in a dot and three plain characters; "*.ht?" or
    // "*.c" stops here.
    if (k < 4 || mask[k - 4] != '.' || !IsPlain(mask[k - 3]) || !IsPlain(mask[k - 2]) ||
        !IsPlain(mask[k - 1])) {
        return false;
    }
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot - 1 <= 3)
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (Lower(name[dot + 1 + i]) != Lower(mask[k - 3 + i]))
            return false;
    }
    // For "page.html" and "*.htm" the extensions agree in "htm", which leaves "page" to be matched
    // against "*".
    return Wildcard(name.substr(0, dot), mask.substr(0, k - 4));
}

std::vector<SearchRec> FindFiles(const std::string& folder, const std::string& mask, int attrMask) {
    return FindFiles(folder, mask, attrMask, {});
}

std::vector<SearchRec> FindFiles(const std::string& folder, const std::string& mask, int attrMask,
                                 const std::function<void()>& meanwhile) {
    constexpr unsigned kEntriesBetweenCalls = 256;
    unsigned looked = 0;
    std::vector<SearchRec> found;
    // Closed on every way out, also when meanwhile raises.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                                  &::closedir);
    if (dir == nullptr)
        return found;
    constexpr int excluding = faHidden | faSysFile | faVolumeID | faDirectory | faOther;
    while (const dirent* entry = ::readdir(dir.get())) {
        // Entries that the mask rejects count too, so a large folder with few matches still calls
        // meanwhile at every 256th entry.
        if (meanwhile && ++looked % kEntriesBetweenCalls == 0)
            meanwhile();
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !MatchesMask(name, mask))
            continue;
        const int attr = Attributes(folder, name);
        // An entry is dropped if it has even one excluding attribute that attrMask lacks: a hidden
        // folder needs both faHidden and faDirectory. Read-only and archive never exclude.
        if ((attr & excluding & ~attrMask) != 0)
            continue;
        found.push_back(SearchRec{name, attr});
    }
    // readdir promises no order; sorting by bytes makes the result repeatable, with "B" before
    // "a".
    std::sort(found.begin(), found.end(),
              [](const SearchRec& a, const SearchRec& b) { return a.name < b.name; });
    return found;
}

bool WalkGuard::Enter(const std::string& folderPath) {
    struct stat st {};
    if (::stat(folderPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // False on the second visit, also when a symbolic link leads back to the folder, which stops a
    // walk from circling.
    return seen_.emplace(st.st_dev, st.st_ino).second;
}

}  // namespace veil::platform
