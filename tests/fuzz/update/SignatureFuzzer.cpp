// Arbitrary bytes as a signature file and a signed manifest, through the checks
// a game with public keys makes: they never crash, forged bytes never verify,
// and a time is read only in the one form it is written in.
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "update/Ed25519.h"
#include "update/ManifestGuard.h"

namespace {

const std::vector<std::string>& keys() {
    static const std::vector<std::string> made = [] {
        std::string pem;
        std::string publicKey;
        std::string error;
        if (!Ed25519::generate(pem, publicKey, error)) std::abort();
        Ed25519::wipe(pem);
        return std::vector<std::string>{publicKey};
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first line is the signature file, the rest the manifest.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string signatures = input.substr(0, split);
    const std::string body = split == std::string::npos ? std::string() : input.substr(split + 1);

    // The private key is gone: nothing the fuzzer writes can be its signature.
    ManifestGuard guard(keys(), "/nonexistent/");
    std::string reason;
    if (guard.verifySignature("ver.txt", body, signatures, reason)) std::abort();
    if (reason.empty()) std::abort();
    reason.clear();
    if (!guard.checkExpiry("ver.txt", body, 0, reason) && reason.empty()) std::abort();

    std::time_t time = 0;
    if (ManifestGuard::fromUtcText(signatures, time) &&
        ManifestGuard::utcText(time) != signatures) {
        std::abort();
    }
    std::string bytes;
    if (Ed25519::fromBase64(signatures, bytes) && Ed25519::toBase64(bytes) != signatures) {
        std::abort();
    }
    return 0;
}
