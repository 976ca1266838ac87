/*
 * Makes Ed25519 key pairs, signs and verifies messages with them through OpenSSL, and converts raw
 * bytes to and from Base64. Private keys are passed as PEM text, public keys and signatures as raw
 * byte strings. sign and publicKeyOf both load the key through readPrivateKey, which refuses other
 * key types. The OpenSSL objects sit in unique_ptrs, so early returns free them. Failures with an
 * error text go through openSslError, which also empties OpenSSL's error queue.
 */
#include "update/Ed25519.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "storage/Sha256.h"

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Reports the oldest queued OpenSSL error and drops the rest, so that a later failure is not
// explained by a leftover of this one. With an empty queue the text is what alone.
std::string openSslError(const char* what) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return what;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return std::string(what) + " (" + text + ")";
}

bool rawPublicKey(EVP_PKEY* key, std::string& publicKey) {
    unsigned char raw[Ed25519::kPublicKeyBytes];
    size_t length = sizeof raw;
    // length goes in as the buffer's capacity and comes back as the bytes written, hence the
    // second check. publicKey is untouched on failure.
    if (EVP_PKEY_get_raw_public_key(key, raw, &length) != 1 || length != sizeof raw) return false;
    publicKey.assign(reinterpret_cast<const char*>(raw), length);
    return true;
}

Key readPrivateKey(const std::string& privatePem, std::string& error) {
    // The BIO reads privatePem in place without copying it, so the string must outlive the BIO.
    Bio bio(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())), BIO_free);
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr,
            EVP_PKEY_free);
    if (!key) {
        error = openSslError("not a PEM private key");
        return Key(nullptr, EVP_PKEY_free);
    }
    // PEM can hold other kinds of key, such as RSA, which load without error; the type has to be
    // checked separately.
    if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        error = "a private key, but not an Ed25519 one (make one with qevpack keygen)";
        return Key(nullptr, EVP_PKEY_free);
    }
    return key;
}

}  // namespace

// Writes the outputs only once the key exists and its PEM text is complete; a failure before that
// leaves both as they were.
bool Ed25519::generate(std::string& privatePem, std::string& publicKey, std::string& error) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* made = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_keygen(context.get(), &made) != 1) {
        error = openSslError("OpenSSL could not make an Ed25519 key");
        return false;
    }
    Key key(made, EVP_PKEY_free);
    // A memory BIO on OpenSSL's secure heap, where the program has set one up, since it will hold
    // the private key as text.
    Bio bio(BIO_new(BIO_s_secmem()), BIO_free);
    // No cipher and no passphrase are given, so the PEM text is unencrypted.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                         nullptr) != 1) {
        error = openSslError("OpenSSL could not write the private key");
        return false;
    }
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &bytes);
    // bytes points into the BIO's own buffer and is not zero-terminated, so the text is copied by
    // length while the BIO is alive.
    privatePem.assign(bytes, static_cast<size_t>(length));
    if (!rawPublicKey(key.get(), publicKey)) {
        // The private key was already handed out; it is erased so that a failed call leaves no
        // half of a pair.
        wipe(privatePem);
        error = openSslError("OpenSSL could not give the public key");
        return false;
    }
    return true;
}

bool Ed25519::publicKeyOf(const std::string& privatePem, std::string& publicKey,
                          std::string& error) {
    Key key = readPrivateKey(privatePem, error);
    if (!key) return false;
    if (!rawPublicKey(key.get(), publicKey)) {
        error = openSslError("OpenSSL could not give the public key");
        return false;
    }
    return true;
}

// Works in one shot, as OpenSSL's Ed25519 has no incremental update: the whole message must be in
// memory. signature is set only on success.
bool Ed25519::sign(const std::string& privatePem, const std::string& message,
                   std::string& signature, std::string& error) {
    Key key = readPrivateKey(privatePem, error);
    if (!key) return false;
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char raw[kSignatureBytes];
    size_t length = sizeof raw;
    // Ed25519 hashes the message itself: no digest is named.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), raw, &length,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
        error = openSslError("OpenSSL could not sign");
        return false;
    }
    signature.assign(reinterpret_cast<const char*>(raw), length);
    return true;
}

// False covers a wrong length, an unusable key and a signature that does not match, without
// telling them apart. Each OpenSSL result is compared with 1, because errors can also be negative
// and would count as true.
bool Ed25519::verify(const std::string& publicKey, const std::string& message,
                     const std::string& signature) {
    if (publicKey.size() != kPublicKeyBytes || signature.size() != kSignatureBytes) return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(publicKey.data()),
                                        publicKey.size()),
            EVP_PKEY_free);
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const bool valid =
        key && context &&
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                         message.size()) == 1;
    // A rejected signature can leave entries in the error queue, which openSslError would later
    // report as the cause of another failure.
    ERR_clear_error();
    return valid;
}

// The first 16 hex digits of the key's SHA-256, which stand for 8 of its 32 bytes.
std::string Ed25519::keyId(const std::string& publicKey) {
    return sha256Hex(publicKey.data(), publicKey.size()).substr(0, 16);
}

std::string Ed25519::toBase64(const std::string& bytes) {
    // Four characters for each started group of three bytes, plus one for the zero byte
    // EVP_EncodeBlock appends. For 32 bytes that is 4 * 11 + 1 = 45; the returned length, 44,
    // leaves the zero out.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    text.resize(length < 0 ? 0 : static_cast<size_t>(length));
    return text;
}

bool Ed25519::fromBase64(const std::string& text, std::string& bytes) {
    // Padded Base64 comes in groups of four. Empty text is refused, although toBase64 gives it for
    // empty input.
    if (text.empty() || text.size() % 4 != 0) return false;
    std::string decoded(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&decoded[0]),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) return false;
    // EVP_DecodeBlock counts padding as zero bytes.
    size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
    // "QQ==" decodes to length 3 with padding 2, which leaves the single byte "A". "QR==" gives
    // the same byte, but encodes back as "QQ==" and is refused below.
    decoded.resize(static_cast<size_t>(length) - padding);
    // Leading spaces and non-zero spare bits decode too; only the canonical text counts.
    if (toBase64(decoded) != text) return false;
    bytes = decoded;
    return true;
}

void Ed25519::wipe(std::string& secret) {
    // Must run before clear, which sets the size to 0. OPENSSL_cleanse is used because a plain
    // memset on memory about to be dropped may be optimized away.
    if (!secret.empty()) OPENSSL_cleanse(&secret[0], secret.size());
    secret.clear();
}
