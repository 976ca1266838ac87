// The XY passport helpers: MD5 digests, URL encoding and request signatures.
#include <gtest/gtest.h>

#include <string>

#include "qev/BuildSettings.h"
#include "stores/XYPassportMgr.h"

namespace {

// The digest and encoding tests take out as the exact result; the signature test takes it as the
// text to digest, still without the key.
struct Case {
    std::string in;
    std::string out;
};

// RFC 1321, appendix A.5.
TEST(XYPassportMgrTest, Md5MatchesTheRfc1321TestSuite) {
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        // The digest is compared as text, so its hex digits must be lowercase.
        EXPECT_EQ(XYPassportMgr::GetMD5String(c.in.c_str()), c.out) << '"' << c.in << '"';
    }
}

TEST(XYPassportMgrTest, UrlEncodingKeepsUnreservedBytesAndEscapesTheRestInLowercase) {
    // Escaping works byte by byte: the two bytes c3 a9 of one UTF-8 letter become %c3%a9. A space
    // turns into a plus, so a real plus has to become %2b to stay distinct.
    const Case cases[] = {
        {"a b", "a+b"},
        {"x=1&y", "x%3d1%26y"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"\xc3\xa9", "%c3%a9"},
        {"/", "%2f"},
        {"", ""},
        {"\x01\x7f\xff", "%01%7f%ff"},
        {"100%", "100%25"},
        {"a+b", "a%2bb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XYPassportMgr::url_encode(c.in.c_str()), c.out) << '"' << c.in << '"';
    }
}

// Each input and the text its signature is the digest of, before the key.
TEST(XYPassportMgrTest, TheSignatureDigestsThePartsInByteOrderFollowedByTheKey) {
    // The input is split at each &, sorted and joined again. "a=1&&b=2" gives the parts "a=1", ""
    // and "b=2"; the empty one sorts first, so the joined text is "&a=1&b=2". Repeated parts are
    // kept: "c&b&a&b" becomes "a&b&b&c".
    const Case cases[] = {
        {"b=2&a=1", "a=1&b=2"},
        {"a=1&b=2", "a=1&b=2"},
        // Empty parts count, and sort first.
        {"a=1&&b=2", "&a=1&b=2"},
        {"", ""},
        {"c&b&a&b", "a&b&b&c"},
        {"b&a&", "&a&b"},
        // Bytes, not letters: upper case first, a prefix before what extends it,
        // bytes above 0x7f last.
        {"a=1&B=1", "B=1&a=1"},
        {"ab&a", "a&ab"},
        {"\xc3\xa9=1&z=1", "z=1&\xc3\xa9=1"},
        // Not encoded.
        {"name=a b&id=1", "id=1&name=a b"},
    };
    for (const Case& c : cases) {
        // The key follows the last part directly, with no & between them.
        const std::string signedText = c.out + qev::settings::kXYSignKey;
        // The expected value comes from GetMD5String, so this test relies on the digest test above
        // and need not know the key.
        EXPECT_EQ(XYPassportMgr::GetSigString(c.in.c_str()),
                  XYPassportMgr::GetMD5String(signedText.c_str()))
            << '"' << c.in << '"';
    }
}

TEST(XYPassportMgrTest, TheSignatureChangesWithTheOrderOfEqualPrefixedPartsOnlyByBytes) {
    EXPECT_EQ(XYPassportMgr::GetSigString("b=2&a=1"), XYPassportMgr::GetSigString("a=1&b=2"));
    EXPECT_NE(XYPassportMgr::GetSigString("a=1&b=2"), XYPassportMgr::GetSigString("a=1&b=3"));
    // With no parts the key alone is digested, which still gives 16 bytes written as 32 hex
    // digits.
    EXPECT_EQ(XYPassportMgr::GetSigString("").size(), 32u);
}

TEST(XYPassportMgrTest, TheCurrentAddressIsLoopback) {
    EXPECT_EQ(XYPassportMgr::GetCurrentIP(), "127.0.0.1");
}

}  // namespace
