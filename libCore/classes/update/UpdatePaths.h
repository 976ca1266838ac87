// Joining the parts of a download URL or a file path: one separator between
// parts, whatever the parts end or begin with ("host/" + "/folder" gives
// "host/folder"). Any thread.
#pragma once

#include <string>

// `path` below the path of `base`; a base without a scheme stays without one.
// The base as it was when libcurl cannot read it.
std::string joinUrl(const std::string& base, const std::string& path);

// The path parts of a URL joined: "/a/" + "/b" gives "/a/b"; always begins with "/".
std::string joinUrlPath(const std::string& first, const std::string& second);

// True for an absolute http:// or https:// URL with a host, as libcurl reads it
// (any case in the scheme); false for every other scheme, a URL without one, and
// text libcurl refuses (spaces, control characters).
bool isWebUrl(const std::string& url);

// `relative` below `directory`; a leading "/" of `relative` does not make it absolute.
std::string joinPath(const std::string& directory, const std::string& relative);
