// The one check of entry names that come from outside (update packages, tool
// arguments) before they are joined to a directory or written to a log.
#pragma once

#include <string>

// False for an empty name, an absolute one, one with a backslash, a "." or ".."
// component or an empty one ("a//b"), and for a name holding a control byte
// (below 0x20, or 0x7f) or a Unicode bidirectional mark (U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069), which would forge lines or reorder
// text where the name is shown.
bool isSafeEntryName(const std::string& name);

// The name for a log line or a message: control bytes and bidirectional marks
// shown as \xNN, every other byte as it is.
std::string printableEntryName(const std::string& name);
