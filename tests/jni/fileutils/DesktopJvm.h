// A JVM running the desktop Java side over fresh temporary folders: the assets
// folder (the engine's resource root, holding a main archive built with the
// real qevpack) and the writable folder. Made once per process; the native
// library is loaded by the desktop launcher and handed a JavaTools instance, as
// the desktop app does.
#pragma once

#include <jni.h>

#include <string>

namespace testing_support {

struct DesktopSetup {
    std::string assets;    // no trailing "/"
    std::string writable;  // no trailing "/"
};

// The folders, filled before the VM and the file utilities start:
//   assets/rvqapzd.bat       archive of: luaScript/main.lua, config/platform.json,
//                            language/lang.lua, bin/zeros.dat (bytes 0,1,0,2)
//   assets/version.txt       "2.3.4.5"
//   assets/plain/hello.txt   "hello from disk"
//   assets/luaScript/disk.lua  a file only on disk
//   assets/img/ui/a.png      "png"
const DesktopSetup& desktopSetup();
JNIEnv* desktopEnv();
// What the JVM itself reported (checked-JNI warnings end up here).
std::string desktopJvmMessages();
// Calls a static void method of the desktop JavaTools.
void callDesktopTools(const char* method);

}  // namespace testing_support
