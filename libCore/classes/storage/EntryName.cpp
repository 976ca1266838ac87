#include "storage/EntryName.h"

bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string component = name.substr(start, end - start);
        // A trailing slash names a directory ("img/new/"); other empty parts are not names.
        if (component.empty() && end != name.size()) return false;
        if (component == "." || component == "..") return false;
        start = end + 1;
    }
    return true;
}
