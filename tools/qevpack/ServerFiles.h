// What makes an update-server folder safe behind caches: packages that never
// change under their names, their gzip twins, and the nginx server block the
// folder wants.
#pragma once

#include <string>

// Puts the package made at `made` in place as `file`. An existing file of that
// name with other bytes is refused (caches would go on serving the old bytes
// under that name); one with the same bytes is left as it is, so its validator
// (mtime, ETag) stays. With gzip, FILE.gz is written beside it when it is
// smaller; an old FILE.gz goes when it is not.
void publishPackage(const std::string& made, const std::string& file, bool gzip);

struct NginxOptions {
    std::string listen = "80";  // nginx's listen value: "80", "127.0.0.1:8080"
    std::string path = "/";     // the folder's URL path: the platform's "upgradepath"
    int manifestMaxAgeSeconds = 60;
};
// The server block for release folder `out`: packages cached for a year as
// immutable and served pre-compressed where FILE.gz exists, manifests kept a
// short while and then revalidated by ETag.
std::string nginxServerBlock(const std::string& out, const NginxOptions& options);
