/*
 * Computes SHA-256 digests through OpenSSL, in one call for bytes in memory and in 64 KiB pieces
 * for a file, so a large package is not loaded whole. Both paths share hexOf for the text form and
 * return an empty string when a step fails.
 */
#include "storage/Sha256.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

namespace {

std::string hexOf(const unsigned char* digest, unsigned int length) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so byte 0xa5 becomes "a5".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0f];
    }
    return text;
}

}  // namespace

std::string sha256Hex(const void* bytes, size_t length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(bytes, length, digest, &digestLength, EVP_sha256(), nullptr) != 1) return {};
    return hexOf(digest, digestLength);
}

std::string fileSha256Hex(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually falls short and sets the fail state, yet its bytes still count;
        // gcount tells how many.
        if (in.gcount() > 0 &&
            EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(in.gcount())) != 1) {
            return {};
        }
    }
    // The loop also ends on a read error, and a digest of half a file must not pass for the whole.
    if (in.bad()) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &digestLength) != 1) return {};
    return hexOf(digest, digestLength);
}
