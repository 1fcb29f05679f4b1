#include "app/fileList.h"

namespace veil::app {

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

}  // namespace veil::app
