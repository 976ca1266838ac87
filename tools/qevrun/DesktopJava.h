// The desktop Java side in this process: a JVM with the desktop JavaTools, the
// core library loaded through it (so its load hook runs) and the bridge handed
// a JavaTools instance, as the app's launcher does, and the desktop session
// attached to it. Main thread only.
#pragma once

#include <string>

struct DesktopJavaOptions {
    std::string assets;
    std::string writable;
    std::string answers;        // comma-separated message-box answers
    std::string storeOutcomes;  // properties file of the sandbox stores' outcomes, or empty
};

class DesktopJava {
public:
    // False with the reason in `error` when the JVM or the Java side cannot
    // start; `misused` set too when the cause is the store outcomes file.
    static bool start(const DesktopJavaOptions& options, std::string* error,
                      bool* misused = nullptr);
};
