// The one check of entry names that come from outside (update packages, tool
// arguments) before they are joined to a directory.
#pragma once

#include <string>

// False for an empty name, an absolute one, one with a backslash, a zero byte,
// or a "." or ".." component, and for empty components ("a//b").
bool isSafeEntryName(const std::string& name);
