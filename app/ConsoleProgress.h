// The desktop's console line for the update's package downloads, on stderr
// beside the log. On a terminal one line redrawn in place
// ("downloading 1_0_0_2.dat  3.1 of 10.0 MiB  31%"); piped, a plain line at
// each tenth of the file or every 5 s, and the last one
// ("downloaded 1_0_0_2.dat  10.0 MiB"). Every console line of the log, and
// finish(), end an open line first, so no other output lands inside it. The
// phone has none of this.
#pragma once

#include <string>

class ConsoleProgress {
public:
    // From now on the update's downloads are shown; whether stderr is a
    // terminal picks the form. Main thread.
    static void install();
    // Ends an open line; before output that does not go through the log.
    // Any thread.
    static void finish();

    // The line's text for `received` of `total` bytes (0: unknown) of `file`,
    // package `index` of `count`; `done` once it arrived whole.
    static std::string text(const std::string& file, int index, int count, long long received,
                            long long total, bool done);
};
