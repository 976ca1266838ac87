// config/platform.json: the platform ID and, under params."platform_ID", where
// its update server is. The one reader of that file for the app, its update
// check and qevpack.
#pragma once

#include <string>
#include <vector>

struct PlatformConfig {
    static constexpr const char* kFileName = "config/platform.json";

    // False, with error naming the file, when the text is not a JSON object, a
    // value has the wrong type, the server names a scheme, or the scheme is neither "http" nor
    // "https". An absent "id" or entry is no error here: id stays empty or hasEntry false, and each
    // caller decides what that means for it. Fields read before a fault keep their values.
    bool read(const std::string& text, std::string& error);

    std::string id;
    // params."platform_ID" is an object.
    bool hasEntry = false;
    std::string server;  // "host:port"; empty when the entry names none
    std::string path;
    // The entry's "scheme", else the file's, else "http".
    std::string scheme = "http";
    // Raw Ed25519 public keys from "publickeys" (the entry's, else the file's),
    // each the base64 of 32 bytes in the file. Empty: manifests are taken
    // unsigned; more than one lets a release signed by any of them through.
    std::vector<std::string> publicKeys;
    // These too are the entry's, else the file's.
    // "cachebust": false asks for the manifests at stable addresses (no time
    // query), so that caches on the way can serve and revalidate them.
    bool cacheBust = true;
    // "retries": how many times a failed manifest request or package download is
    // tried again, after a growing wait with jitter, before the update stops
    // with its error. 0: at once.
    int retries = 0;
    // "rollback": true keeps the copy an update replaces, and restores it when
    // the new release fails twice to start (see ReleaseRollback.h).
    bool rollback = false;
    static constexpr int kMaxRetries = 20;
};
