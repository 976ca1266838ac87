// The two platform services the storage classes need, in one place so that the
// engine's file utilities and the Java bridge can take them over.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Data.h"

namespace storage_platform {

// Whole-file read in mode "rb"; a relative name is resolved as the engine's file
// utilities resolve it. An unreadable file gives empty data. Any thread.
engine::Data readWholeFile(const std::string& path);

// Creates a directory and its parents; true when it exists afterwards. Any thread.
bool createDirectory(const std::string& path);

// Removes the temporaries that saves of target left when their process died
// (target + ".saving-PID-N" with no process PID) and returns their names. This
// process's own are kept: another thread may be saving. Any thread.
std::vector<std::string> removeStaleTemporaries(const std::string& target);

}  // namespace storage_platform
