// Archive and file-tree helpers for qevpack; every failure is a ToolError
// naming the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/FilePacker.h"

// The names and sizes of an archive in table order, without reading its data.
std::vector<FilePacker::TableEntry> archiveTable(const std::string& path);
std::unique_ptr<FilePacker> loadArchive(const std::string& path, const std::string& key);
void saveArchive(FilePacker& archive, const std::string& path);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

struct ListedFile {
    std::string name;  // relative to the folder, "/" separated
    std::string path;
    uint64_t size;
};
// Every regular file below dir with its size, nothing read, in byte-wise name
// order; directories in `folders` when it is given.
std::vector<ListedFile> listFiles(const std::string& dir,
                                  std::vector<std::string>* folders = nullptr);
// Refuses, naming dir, more files than an archive holds or more bytes than it
// takes, before any file is read.
void expectArchiveFits(const std::string& dir, const std::vector<ListedFile>& files);

// Refuses, naming path, no entries, more than an archive holds, or a name too
// long for one.
void expectEntries(const std::string& path, const std::vector<std::string>& names);

// An archive of the listed files in the listing's order (byte-wise by name),
// each file read once, straight into the archive as it is written; an entry
// holds what the read found, whatever the listing said. Only the table is held.
void writeArchive(const std::string& path, const std::string& key,
                  const std::vector<ListedFile>& files);

// The file's bytes at `to`, replacing what is there (new files get mode 0666
// less the umask), without holding them.
void copyFile(const std::string& from, const std::string& to);

std::string entryBytes(FilePacker& archive, const std::string& name);
