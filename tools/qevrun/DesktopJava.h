// The desktop Java side in this process: a JVM with the desktop JavaTools, the
// core library loaded through it (so its load hook runs) and the bridge handed
// a JavaTools instance, as the app's launcher does. Main thread only.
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
    // False with the reason in `error` when the JVM or the Java side cannot start.
    static bool start(const DesktopJavaOptions& options, std::string* error);
    // Presses the message-box buttons answered since the last call; the loop
    // thread does this once a frame.
    static void deliverAnswers();
    // True once the game asked the Java side to end.
    static bool isExitRequested();
    // Store answers the sandbox stores will give on coming frames.
    static int pendingStoreAnswers();
};
