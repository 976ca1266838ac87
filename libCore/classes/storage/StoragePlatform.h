// The core's own file operations, done natively: reading and saving the
// archives, the document directory's files and folders, and MD5s of downloads.
// Three writers open their files themselves: each log (CZLogger), a download
// being received (HttpThreadHelper, which streams it as it arrives) and a game
// folder's loose files read by CZFileUtils. What the game's scripts ask of the
// app's side goes through the host instead (CZHost). Every operation keeps no
// state and may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Data.h"

namespace storage_platform {

// Whole-file read in mode "rb"; a relative name is resolved as the engine's file
// utilities resolve it. An unreadable file gives empty data.
engine::Data readWholeFile(const std::string& path);
// The first `count` bytes of the file (fewer when it is shorter) and its whole
// size, resolved as readWholeFile does; false, with nothing read, when it
// cannot be opened.
bool readFileHead(const std::string& path, size_t count, std::string& head, uint64_t& size);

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

// A new name beside target for a save to write and rename over it:
// target + ".saving-PID-START-N", START being when this process started (clock
// ticks after boot), so that a later process given the same PID cannot pass for
// the saver. Any thread.
std::string temporaryPathBeside(const std::string& target);

// Removes the temporaries that saves of target left when their process died and
// returns their names: those whose PID is gone or now belongs to a process of
// another start, and older ones named target + ".saving-PID-N" whose PID is gone
// or started after their last change. This process's own are kept: another
// thread may be saving. Any thread.
std::vector<std::string> removeStaleTemporaries(const std::string& target);

}  // namespace storage_platform
