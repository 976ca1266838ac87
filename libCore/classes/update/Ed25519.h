// Ed25519 keys and signatures through OpenSSL's EVP interface, for signed
// update manifests. Public keys and signatures travel as raw bytes here and as
// base64 text in files. Any thread; no state.
#pragma once

#include <cstddef>
#include <string>

class Ed25519 {
public:
    static constexpr size_t kPublicKeyBytes = 32;
    static constexpr size_t kSignatureBytes = 64;

    // A new key pair: the private key as PKCS#8 PEM, the public key raw. False,
    // with error, only when OpenSSL cannot make one. The caller keeps the PEM
    // secret and wipes it (wipe()) when done.
    static bool generate(std::string& privatePem, std::string& publicKey, std::string& error);
    // The raw public key of a PEM private key; false, with error, when the text
    // holds no Ed25519 private key.
    static bool publicKeyOf(const std::string& privatePem, std::string& publicKey,
                            std::string& error);
    // The signature of message by the PEM private key; false, with error, as above.
    static bool sign(const std::string& privatePem, const std::string& message,
                     std::string& signature, std::string& error);
    // True only when signature is a valid signature of message by publicKey.
    static bool verify(const std::string& publicKey, const std::string& message,
                       const std::string& signature);

    // What names a key in a signature file: the first 8 bytes of the SHA-256
    // of the raw key, as 16 lowercase hexadecimal digits.
    static std::string keyId(const std::string& publicKey);

    // Standard base64 with "=" padding and no line breaks.
    static std::string toBase64(const std::string& bytes);
    // Strict: false for anything but the one base64 text of some bytes (no
    // spaces, no missing or extra padding).
    static bool fromBase64(const std::string& text, std::string& bytes);

    // Overwrites the text's bytes before it is freed, for key material.
    static void wipe(std::string& secret);
};
