// The core's own file operations, done natively: the archives, the logs, the
// downloads and the document directory. What the game's scripts ask of the
// app's side goes through the host instead (CZHost). Every operation keeps no
// state and may be called from any thread.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Data.h"

namespace storage_platform {

// Whole-file read in mode "rb"; a relative name is resolved as the engine's file
// utilities resolve it. An unreadable file gives empty data.
engine::Data readWholeFile(const std::string& path);

// Creates a directory and its parents; true when it exists afterwards.
bool createDirectory(const std::string& path);
bool isDirectory(const std::string& path);
// Removes a file, or a directory with everything in it; true when something went.
bool removeAll(const std::string& path);

// Truncates or creates the file (a relative name resolved by the engine's
// full-path lookup); its directory must exist. Logs "write file %s failed".
bool writeFileData(const std::string& path, const void* data, size_t length);

// 32 lowercase hexadecimal digits and the byte count; empty when unreadable
// (size untouched).
std::string fileMD5(const std::string& path, unsigned long* size = nullptr);

// Removes the temporaries that saves of target left when their process died
// (target + ".saving-PID-N" with no process PID) and returns their names. This
// process's own are kept: another thread may be saving. Any thread.
std::vector<std::string> removeStaleTemporaries(const std::string& target);

}  // namespace storage_platform
