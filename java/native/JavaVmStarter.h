// The one Java VM of a native process that plays the app's Java side: tests,
// qevrun. Main thread only.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace qev_java {

struct JavaVmOptions {
    std::string classPath;
    std::string libraryPath;           // empty: no java.library.path
    std::vector<std::string> options;  // further -D and -X options, in this order
    bool collectMessages = false;      // keep what the VM itself prints
};

// Starts the VM on the calling thread. False with the reason in `error`.
bool startJavaVm(const JavaVmOptions& options, JavaVM** vm, JNIEnv** env, std::string* error);
// What the VM printed since it started (checked-JNI warnings end up here), when
// started with collectMessages.
std::string javaVmMessages();

// As the desktop app starts: the desktop launcher loads the core library (so its
// load hook runs) and a new JavaTools instance is handed to the bridge. False
// with the reason in `error`; a pending Java exception is described and cleared.
bool startDesktopSide(JNIEnv* env, std::string* error);

}  // namespace qev_java
