// Release folders, update packages and update-server folders.
#pragma once

#include <string>
#include <vector>

#include "Signing.h"
#include "update/CZVersion.h"

constexpr const char kVersionFile[] = "version.txt";

// What a game's release source lacks: `missing` keeps the app from starting or
// its files from any archive (no luaScript/main.lua or config/platform.json, no
// platform entry for the "id", a file over an archive's limits); `optional` the
// update screen's files, for which the app has plain defaults.
struct SourceCheck {
    std::vector<std::string> missing;
    std::vector<std::string> optional;
};
SourceCheck checkSource(const std::string& source);

struct BuildSummary {
    size_t archived = 0;
    size_t plain = 0;
};
// A release folder from release sources: luaScript/ and config/ into the
// archive, every other top-level file and folder copied, version.txt holding V.
BuildSummary buildRelease(const std::string& source, const std::string& out,
                          const CZVersion& version);

struct PackageSummary {
    int records = 0;
    size_t bytes = 0;
};
// An update package that takes release `older` to release `newer`.
PackageSummary makePackage(const std::string& older, const std::string& newer,
                           const std::string& out);

struct AppBuild {
    CZVersion version;
    std::string url;
};
struct ReleaseOptions {
    std::string out;
    std::string minimum;  // empty: the oldest release
    bool test = false;
    std::vector<AppBuild> appBuilds;
    ReleaseSigning signing;
    // NAME.dat.gz beside each package that compresses.
    bool gzip = false;
};
struct ServerSummary {
    // Every file written below out, relative to it.
    std::vector<std::string> written;
    int packages = 0;
    size_t bytes = 0;
    std::string newest;
    std::string minimum;
};
// The files of an update server for a series of release folders, in any order.
ServerSummary makeServerRelease(const std::vector<std::string>& releases,
                                const ReleaseOptions& options);

CZVersion releaseVersion(const std::string& releaseDir);
std::string packageFileName(const CZVersion& version);
