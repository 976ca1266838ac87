// Archive and file-tree helpers for qevpack; every failure is a ToolError
// naming the file.
#pragma once

#include <cstdint>
#include <map>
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

// Every regular file below dir, by its path relative to dir with "/"
// separators, in byte-wise name order. Directories are listed in `folders`
// when it is given.
std::map<std::string, std::string> collectFiles(const std::string& dir,
                                                std::vector<std::string>* folders = nullptr);

// An archive of the given entries, in the map's (byte-wise) order.
void writeArchive(const std::string& path, const std::string& key,
                  const std::map<std::string, std::string>& entries);

std::string entryBytes(FilePacker& archive, const std::string& name);
