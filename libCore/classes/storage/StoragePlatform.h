// The two platform services the storage classes need, in one place so that the
// engine's file utilities and the Java bridge can take them over.
#pragma once

#include <string>

#include "engine/base/Data.h"

namespace storage_platform {

// Whole-file read in mode "rb"; a relative name is resolved as the engine's file
// utilities resolve it. An unreadable file gives empty data. Any thread.
engine::Data readWholeFile(const std::string& path);

// Creates a directory and its parents; true when it exists afterwards. Any thread.
bool createDirectory(const std::string& path);

}  // namespace storage_platform
