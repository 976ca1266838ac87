// SHA-256 digests as 64 lowercase hexadecimal digits (OpenSSL's EVP interface).
#pragma once

#include <cstddef>
#include <string>

std::string sha256Hex(const void* bytes, size_t length);
// The digest of the file's bytes; empty when it cannot be read.
std::string fileSha256Hex(const std::string& path);
