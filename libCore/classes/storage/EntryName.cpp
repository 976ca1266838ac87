/*
 * Checks names that come from outside and renders them for display. Both public functions use the
 * same two byte tests, so the control bytes and marks that the check refuses are the ones the
 * printer escapes.
 */
#include "storage/EntryName.h"

#include <cstdio>

namespace {

// The parameter is unsigned because a plain char of 0x80 or more may be negative and would then
// compare as below 0x20.
bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// The length of the UTF-8 bidirectional mark at name[at], or 0.
size_t bidiMarkAt(const std::string& name, size_t at) {
    // A mark cut off by the end of the name counts as no mark, which also keeps the two reads
    // below in bounds.
    if (at + 3 > name.size() || static_cast<unsigned char>(name[at]) != 0xe2) return 0;
    const unsigned char second = static_cast<unsigned char>(name[at + 1]);
    const unsigned char third = static_cast<unsigned char>(name[at + 2]);
    const bool marks =
        (second == 0x80 && (third == 0x8e || third == 0x8f || (third >= 0xaa && third <= 0xae))) ||
        (second == 0x81 && third >= 0xa6 && third <= 0xa9);
    return marks ? 3 : 0;
}

}  // namespace

bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string::npos) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (isControl(static_cast<unsigned char>(name[i])) || bidiMarkAt(name, i)) return false;
    }
    size_t start = 0;
    // The bound is inclusive so that the empty part after a trailing slash is visited: for "img/"
    // the second turn has start and end both at 4 and passes.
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

std::string printableEntryName(const std::string& name) {
    std::string shown;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const size_t mark = bidiMarkAt(name, i);
        if (!isControl(c) && !mark) {
            shown += static_cast<char>(c);
            continue;
        }
        // A mark is escaped byte by byte: U+202E, stored as e2 80 ae, is shown as \xe2\x80\xae.
        for (size_t k = 0; k < (mark ? mark : 1); ++k) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x",
                          static_cast<unsigned char>(name[i + k]));
            shown += escaped;
        }
        // The loop's own increment covers the last byte, so only the mark's other two are skipped
        // here.
        i += mark ? mark - 1 : 0;
    }
    return shown;
}
