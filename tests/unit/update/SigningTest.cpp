// Ed25519 keys and signatures, signature files, manifest times and the floor
// of accepted versions, as the client checks a signed manifest.
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "storage/Sha256.h"
#include "update/Ed25519.h"
#include "update/ManifestGuard.h"
#include "update/PlatformConfig.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;

namespace {

struct KeyPair {
    std::string privatePem;
    std::string publicKey;
};

KeyPair newKey() {
    KeyPair pair;
    std::string error;
    EXPECT_TRUE(Ed25519::generate(pair.privatePem, pair.publicKey, error)) << error;
    return pair;
}

std::string signedBy(const KeyPair& key, const std::string& message) {
    std::string signature;
    std::string error;
    EXPECT_TRUE(Ed25519::sign(key.privatePem, message, signature, error)) << error;
    return signature;
}

std::string lineFor(const KeyPair& key, const std::string& message) {
    return ManifestGuard::signatureLine(key.publicKey, signedBy(key, message)) + "\n";
}

// 2001-01-01T00:00:00Z and a time long after any run of this test.
constexpr std::time_t kLongAgo = 978307200;
constexpr std::time_t kFarAhead = 4102444800;  // 2100-01-01

std::string manifest(const std::string& expires) {
    return R"({"ver": "1.0.0.2", "min": "1.0.0.0", "made": "2001-01-01T00:00:00Z", "expires": ")" +
           expires + "\"}\n";
}

TEST(Ed25519Keys, signAndVerifyRoundTripAndRefuseEveryChange) {
    const KeyPair key = newKey();
    const KeyPair other = newKey();
    ASSERT_EQ(key.publicKey.size(), Ed25519::kPublicKeyBytes);
    EXPECT_NE(key.publicKey, other.publicKey) << "two keys are two keys";
    EXPECT_NE(key.privatePem.find("-----BEGIN PRIVATE KEY-----"), std::string::npos);

    std::string derived;
    std::string error;
    ASSERT_TRUE(Ed25519::publicKeyOf(key.privatePem, derived, error)) << error;
    EXPECT_EQ(derived, key.publicKey);

    const std::string message = manifest("2100-01-01T00:00:00Z");
    const std::string signature = signedBy(key, message);
    ASSERT_EQ(signature.size(), Ed25519::kSignatureBytes);
    EXPECT_TRUE(Ed25519::verify(key.publicKey, message, signature));

    std::string flippedMessage = message;
    flippedMessage[10] ^= 1;
    std::string flippedSignature = signature;
    flippedSignature[0] ^= 1;
    EXPECT_FALSE(Ed25519::verify(key.publicKey, flippedMessage, signature));
    EXPECT_FALSE(Ed25519::verify(key.publicKey, message + " ", signature)) << "exact bytes";
    EXPECT_FALSE(Ed25519::verify(key.publicKey, message, flippedSignature));
    EXPECT_FALSE(Ed25519::verify(other.publicKey, message, signature));
    EXPECT_FALSE(Ed25519::verify(key.publicKey.substr(1), message, signature));
    EXPECT_FALSE(Ed25519::verify(key.publicKey, message, signature.substr(1)));
}

TEST(Ed25519Keys, refuseAPrivateKeyThatIsNotEd25519) {
    std::string publicKey;
    std::string signature;
    std::string error;
    EXPECT_FALSE(Ed25519::publicKeyOf("not a key", publicKey, error));
    EXPECT_NE(error.find("not a PEM private key"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(Ed25519::sign("", "message", signature, error));
    EXPECT_FALSE(error.empty());
}

TEST(Ed25519Keys, keyIdsAreTheStartOfTheKeysSha256) {
    const KeyPair key = newKey();
    const std::string id = Ed25519::keyId(key.publicKey);
    EXPECT_EQ(id, sha256Hex(key.publicKey.data(), key.publicKey.size()).substr(0, 16));
    EXPECT_NE(id, Ed25519::keyId(newKey().publicKey));
}

TEST(Ed25519Keys, base64IsReadOnlyInItsOneCanonicalForm) {
    struct Case {
        const char* text;
        bool reads;
        const char* bytes;
    };
    for (const Case& c :
         {Case{"YWJj", true, "abc"}, Case{"YWI=", true, "ab"}, Case{"YQ==", true, "a"},
          Case{"", false, ""}, Case{"YWI", false, ""}, Case{" YWJj", false, ""},
          Case{"YWJ=", false, ""}, Case{"YQ=", false, ""}, Case{"YW!j", false, ""}}) {
        std::string bytes;
        EXPECT_EQ(Ed25519::fromBase64(c.text, bytes), c.reads) << "'" << c.text << "'";
        if (c.reads) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
    const std::string raw("\x00\xff\x10 binary", 9);
    std::string back;
    ASSERT_TRUE(Ed25519::fromBase64(Ed25519::toBase64(raw), back));
    EXPECT_EQ(back, raw);
}

TEST(Sha256Digests, ofBytesAndOfFiles) {
    EXPECT_EQ(sha256Hex("abc", 3),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    TempDir dir;
    writeFileBytes(dir / "abc", "abc");
    EXPECT_EQ(fileSha256Hex(dir / "abc"), sha256Hex("abc", 3));
    EXPECT_EQ(fileSha256Hex(dir / "missing"), "");
}

TEST(ManifestTimes, readOnlyTheUtcFormTheyAreWrittenIn) {
    EXPECT_EQ(ManifestGuard::utcText(kLongAgo), "2001-01-01T00:00:00Z");
    struct Case {
        const char* text;
        bool reads;
    };
    for (const Case& c :
         {Case{"2001-01-01T00:00:00Z", true}, Case{"2100-01-01T00:00:00Z", true},
          Case{"2001-01-01T00:00:00", false}, Case{"2001-01-01 00:00:00Z", false},
          Case{"2001-01-01T00:00:00+01:00", false}, Case{"2001-02-30T00:00:00Z", false},
          Case{"2001-01-01T25:00:00Z", false}, Case{"978307200", false}, Case{"", false},
          Case{"2001-01-01T00:00:00Zjunk", false}}) {
        std::time_t time = 0;
        EXPECT_EQ(ManifestGuard::fromUtcText(c.text, time), c.reads) << c.text;
        if (c.reads) {
            EXPECT_EQ(ManifestGuard::utcText(time), c.text);
        }
    }
}

class ManifestGuardTest : public testing::Test {
protected:
    ManifestGuard guard(const std::vector<KeyPair>& keys) {
        std::vector<std::string> publicKeys;
        for (const KeyPair& key : keys) publicKeys.push_back(key.publicKey);
        return ManifestGuard(publicKeys, writable.path() + "/");
    }

    TempDir writable;
    KeyPair oldKey = newKey();
    KeyPair newKey_ = newKey();
    KeyPair strangerKey = newKey();
};

TEST_F(ManifestGuardTest, aSignatureVerifiesWhenAnyListedKeySignedTheExactBytes) {
    const std::string body = manifest("2100-01-01T00:00:00Z");
    struct Case {
        const char* name;
        std::string signatures;
        bool verifies;
    };
    const std::vector<Case> cases = {
        {"the new key", lineFor(newKey_, body), true},
        {"the old key", lineFor(oldKey, body), true},
        {"a stranger, then the new key", lineFor(strangerKey, body) + lineFor(newKey_, body), true},
        {"a garbled line, then the old key", "x y z\n\n" + lineFor(oldKey, body), true},
        {"only a stranger", lineFor(strangerKey, body), false},
        {"other bytes", lineFor(newKey_, body + " "), false},
        {"a listed key's signature under another key's id",
         Ed25519::keyId(oldKey.publicKey) + " " + Ed25519::toBase64(signedBy(newKey_, body)) + "\n",
         false},
        {"an empty file", "", false},
    };
    ManifestGuard both = guard({oldKey, newKey_});
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(both.verifySignature("ver.txt", body, c.signatures, reason), c.verifies)
            << c.name;
        if (!c.verifies) {
            EXPECT_EQ(reason, "signature of ver.txt does not verify with any of 2 keys") << c.name;
        }
    }
    std::string reason;
    EXPECT_FALSE(
        guard({oldKey}).verifySignature("verdetail.txt", body, lineFor(newKey_, body), reason))
        << "a key dropped from the list no longer signs";
    EXPECT_EQ(reason, "signature of verdetail.txt does not verify with any of 1 key");
}

TEST_F(ManifestGuardTest, aManifestIsTakenOnlyBeforeItExpires) {
    ManifestGuard checked = guard({newKey_});
    struct Case {
        std::string body;
        std::time_t now;
        const char* reason;  // empty: taken
    };
    for (const Case& c : {
             Case{manifest("2100-01-01T00:00:00Z"), kLongAgo, ""},
             Case{manifest("2001-01-02T00:00:00Z"), kFarAhead,
                  "ver.txt expired at 2001-01-02T00:00:00Z (now 2100-01-01T00:00:00Z); publish a "
                  "fresh signed release"},
             Case{manifest("2001-01-01T00:00:00Z"), kLongAgo,
                  "ver.txt expired at 2001-01-01T00:00:00Z (now 2001-01-01T00:00:00Z); publish a "
                  "fresh signed release"},
             Case{R"({"ver": "1.0.0.2"})", kLongAgo,
                  "ver.txt has no \"expires\" time; a signed release carries one (qevpack "
                  "release --sign KEY --expires 30d)"},
             Case{manifest("tomorrow"), kLongAgo,
                  "ver.txt: \"expires\" is \"tomorrow\", not a UTC time such as "
                  "2026-01-31T12:00:00Z"},
             Case{"[1]", kLongAgo, "ver.txt is not a JSON object"},
         }) {
        std::string reason;
        EXPECT_EQ(checked.checkExpiry("ver.txt", c.body, c.now, reason), *c.reason == '\0')
            << c.body;
        EXPECT_EQ(reason, c.reason);
    }
}

// Guards against a replayed old manifest taking an install back, and against a
// refused manifest moving the floor.
TEST_F(ManifestGuardTest, noManifestOlderThanOneAcceptedBeforeIsTaken) {
    const std::string body = manifest("2100-01-01T00:00:00Z");
    const std::string signatures = lineFor(newKey_, body);
    CZVersion v1;
    CZVersion v2;
    CZVersion v3;
    v1.fromString("1.0.0.1");
    v2.fromString("1.0.0.2");
    v3.fromString("1.0.0.3");
    ManifestGuard checked = guard({newKey_});
    EXPECT_TRUE(checked.accepted("ver.txt").empty());
    std::string reason;
    ASSERT_TRUE(checked.admit("ver.txt", body, signatures, v2, kLongAgo, reason)) << reason;
    EXPECT_EQ(checked.accepted("ver.txt").toString(), "1.0.0.2");
    EXPECT_TRUE(checked.admit("ver.txt", body, signatures, v2, kLongAgo, reason))
        << "the same version again";

    EXPECT_FALSE(checked.admit("ver.txt", body, signatures, v1, kLongAgo, reason));
    EXPECT_EQ(reason, "ver.txt offers 1.0.0.1, older than 1.0.0.2 accepted before");
    EXPECT_FALSE(checked.admit("ver.txt", body, lineFor(strangerKey, body), v3, kLongAgo, reason));
    EXPECT_EQ(checked.accepted("ver.txt").toString(), "1.0.0.2") << "a refusal moves nothing";

    EXPECT_TRUE(checked.admit("ver_test.txt", body, signatures, v1, kLongAgo, reason))
        << "each manifest has its own floor: " << reason;
    // The floor outlives the guard: it is in the writable folder.
    EXPECT_EQ(guard({newKey_}).accepted("ver.txt").toString(), "1.0.0.2");
    EXPECT_EQ(readFileBytes(writable / ManifestGuard::kAcceptedFile),
              "ver.txt 1.0.0.2\nver_test.txt 1.0.0.1\n");
}

TEST(PlatformConfigKeys, readPublicKeysFromTheEntryElseTheFile) {
    const KeyPair a = newKey();
    const KeyPair b = newKey();
    const std::string textA = Ed25519::toBase64(a.publicKey);
    const std::string textB = Ed25519::toBase64(b.publicKey);
    struct Case {
        std::string file;
        std::vector<std::string> keys;
    };
    const std::string entry = R"("params": {"platform_p": {"upgradeserver": "h")";
    for (const Case& c : {
             Case{R"({"id": "p", )" + entry + "}}}", {}},
             Case{R"({"id": "p", "publickeys": [")" + textA + R"(", ")" + textB + R"("], )" +
                      entry + "}}}",
                  {a.publicKey, b.publicKey}},
             Case{R"({"id": "p", "publickeys": [")" + textA + R"("], )" + entry +
                      R"(, "publickeys": [")" + textB + R"("]}}})",
                  {b.publicKey}},
         }) {
        PlatformConfig config;
        std::string error;
        ASSERT_TRUE(config.read(c.file, error)) << error;
        EXPECT_EQ(config.publicKeys, c.keys) << c.file;
    }
}

TEST(PlatformConfigKeys, refuseAnEntryThatIsNoPublicKeyNamingIt) {
    const std::string good = Ed25519::toBase64(newKey().publicKey);
    struct Case {
        std::string keys;
        const char* error;
    };
    for (const Case& c : {
             Case{R"(["abc="])",
                  "config/platform.json: publickeys[0] is \"abc=\", not an Ed25519 "
                  "public key; use the base64 text qevpack keygen printed (44 "
                  "characters)"},
             Case{"[\"" + good + "\", \"" + Ed25519::toBase64(std::string(31, 'k')) + "\"]",
                  "config/platform.json: publickeys[1] is \""},
             Case{R"("one")", "config/platform.json: publickeys is a string; an array expected"},
             Case{"[7]", "config/platform.json: publickeys[0] is a number; a string expected"},
         }) {
        PlatformConfig config;
        std::string error;
        EXPECT_FALSE(config.read(R"({"id": "p", "publickeys": )" + c.keys + "}", error)) << c.keys;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

}  // namespace
