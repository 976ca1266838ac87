// Release folders, update packages and update-server folders.
#pragma once

#include <string>
#include <vector>

#include "update/CZVersion.h"

constexpr const char kVersionFile[] = "version.txt";

// A release folder from release sources: luaScript/ and config/ into the
// archive, every other top-level file and folder copied, version.txt holding V.
void buildRelease(const std::string& source, const std::string& out, const CZVersion& version);

struct PackageSummary {
    int records = 0;
    size_t bytes = 0;
};
// An update package that takes release `older` to release `newer`.
PackageSummary makePackage(const std::string& older, const std::string& newer, const std::string& out);

struct AppBuild {
    CZVersion version;
    std::string url;
};
struct ReleaseOptions {
    std::string out;
    std::string minimum;  // empty: the oldest release
    bool test = false;
    std::vector<AppBuild> appBuilds;
    bool progress = false;
};
// The files of an update server for a series of release folders, in any order.
void makeServerRelease(const std::vector<std::string>& releases, const ReleaseOptions& options);

CZVersion releaseVersion(const std::string& releaseDir);
std::string packageFileName(const CZVersion& version);
