// The profiling facade scripts call. Nothing is measured on this platform.
#pragma once

class CZProfiler {
public:
    static void displayTimers() {}
    static void purgeAllTimers() {}
    static void start(const char*) {}
    static void stop(const char*) {}
    static void reset(const char*) {}
    static void start_category(bool, const char*) {}
    static void stop_category(bool, const char*) {}
    static void reset_category(bool, const char*) {}
    static void start_instance(int, const char*) {}
    static void stop_instance(int, const char*) {}
    static void reset_instance(int, const char*) {}
    // Writes nothing; answers true.
    static bool saveLogToFile(const char*) { return true; }
};
