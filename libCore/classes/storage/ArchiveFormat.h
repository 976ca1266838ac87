// The constants of the resource archive format, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace archive_format {

// The main archive, in the app package and in the document directory.
constexpr const char kMainArchiveName[] = "rvqapzd.bat";

constexpr const char kMagic[] = "Resource Pack Vorlane 2013";
constexpr int32_t kVersion = 1;
constexpr int32_t kReserved = 0;
constexpr int32_t kMaxEntries = 10000;
constexpr size_t kBlockSize = 16;
// The transform refuses a serialised archive larger than this.
constexpr size_t kMaxArchiveBytes = 33554432;
// Serialisation starts with this much buffer and doubles from there.
constexpr size_t kInitialBufferBytes = 2048;
// Entry names are stored with a signed 16-bit length.
constexpr size_t kMaxNameBytes = 32767;

}  // namespace archive_format
