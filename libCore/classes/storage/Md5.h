// MD5 digests as 32 lowercase hexadecimal digits (OpenSSL's EVP interface).
#pragma once

#include <cstddef>
#include <string>

std::string md5Hex(const void* bytes, size_t length);
