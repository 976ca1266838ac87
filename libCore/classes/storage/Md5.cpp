/*
 * Turns bytes into an MD5 digest spelled as hexadecimal text, either in one call or piece by piece
 * through a context that Md5Stream holds from construction to destruction.
 */
#include "storage/Md5.h"

#include <openssl/evp.h>

namespace {

std::string hexOf(const unsigned char* digest, unsigned int length) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first, so the byte 0x3a gives "3a".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0f];
    }
    return text;
}

}  // namespace

std::string md5Hex(const void* bytes, size_t length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // A failed digest gives an empty string, which cannot be mistaken for a digest's 32 digits.
    if (EVP_Digest(bytes, length, digest, &digestLength, EVP_md5(), nullptr) != 1) return {};
    return hexOf(digest, digestLength);
}

Md5Stream::Md5Stream() : m_context(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_context), EVP_md5(), nullptr);
}

Md5Stream::~Md5Stream() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context));
}

void Md5Stream::add(const void* bytes, size_t length) {
    if (length) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_context), bytes, length);
}

std::string Md5Stream::hex() {
    auto* context = static_cast<EVP_MD_CTX*>(m_context);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const bool done = EVP_DigestFinal_ex(context, digest, &digestLength) == 1;
    // Finalizing ends the running digest, so the context is set up again before the next add.
    EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    return done ? hexOf(digest, digestLength) : std::string();
}
