// MD5 digests as 32 lowercase hexadecimal digits (OpenSSL's EVP interface).
#pragma once

#include <cstddef>
#include <string>

std::string md5Hex(const void* bytes, size_t length);

// The digest of bytes given a piece at a time, for files too large to hold.
class Md5Stream {
public:
    Md5Stream();
    ~Md5Stream();
    Md5Stream(const Md5Stream&) = delete;
    Md5Stream& operator=(const Md5Stream&) = delete;

    void add(const void* bytes, size_t length);
    // The digest of everything added; the stream starts afresh after it.
    std::string hex();

private:
    void* m_context;  // EVP_MD_CTX
};
