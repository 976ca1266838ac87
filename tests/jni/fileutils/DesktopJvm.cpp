/*
 * Builds a one-time fixture: it fills two temporary folders, points the engine's file utilities at
 * them, then starts a JVM that receives the same paths as system properties and brings up the
 * desktop Java side on it. desktopSetup() and desktopEnv() both go through startOnce(), so
 * whichever comes first pays for the start and later calls just read the globals. If a folder, the
 * archive or the VM cannot be made, the process aborts, because no test could go on without them.
 */
#include "DesktopJvm.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "TempDir.h"
#include "app/AppHost.h"
#include "engine/platform/FileUtils.h"
#include "java/native/JavaVmStarter.h"

namespace testing_support {
namespace {

DesktopSetup g_setup;
JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "desktop JVM: %s\n", what.c_str());
    std::abort();
}

void checkNoException(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();
    fail(what);
}

std::string makeTempDir(const char* name) {
    // mkdtemp writes the chosen name over the six X characters, so the pattern must be a writable
    // string that ends in them.
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) fail("mkdtemp");
    return pattern;
}

void fillAssets() {
    g_setup.assets = makeTempDir("qev-assets");
    g_setup.writable = makeTempDir("qev-writable");
    std::string sources = makeTempDir("qev-archive-src");
    writeFileBytes(sources + "/luaScript/main.lua", "print('main')\n");
    writeFileBytes(sources + "/config/platform.json", "{\"id\":\"demo\"}");
    writeFileBytes(sources + "/language/lang.lua", "lang = {hello = 'hi'}");
    // The explicit length 4 keeps the zero bytes; built from the literal alone, the string would
    // stop at the first zero and be empty.
    writeFileBytes(sources + "/bin/zeros.dat", std::string("\0\1\0\2", 4));
    std::string command = std::string(QEVPACK_PATH) + " create " + g_setup.assets +
                          "/rvqapzd.bat " + sources + " >/dev/null";
    if (std::system(command.c_str()) != 0) fail("qevpack create failed: " + command);
    std::filesystem::remove_all(sources);
    writeFileBytes(g_setup.assets + "/version.txt", "2.3.4.5\n");
    writeFileBytes(g_setup.assets + "/plain/hello.txt", "hello from disk");
    writeFileBytes(g_setup.assets + "/luaScript/disk.lua", "print('disk')");
    writeFileBytes(g_setup.assets + "/img/ui/a.png", "png");
}

void removeFolders() {
    // The error_code overload keeps a failed removal from throwing while the process exits.
    std::error_code error;
    std::filesystem::remove_all(g_setup.assets, error);
    std::filesystem::remove_all(g_setup.writable, error);
}

void start() {
    fillAssets();
    std::atexit(removeFolders);
    engine::FileUtils::getInstance()->setResourceRoot(g_setup.assets);
    engine::FileUtils::getInstance()->setWritablePath(g_setup.writable);

    qev_java::JavaVmOptions options;
    options.classPath = QEV_DESKTOP_JAR;
    options.libraryPath = QEV_GAME_LIBRARY_DIR;
    options.options = {"-Dqev.assets=" + g_setup.assets, "-Dqev.writable=" + g_setup.writable,
                       "-Dqev.answers=no,yes", "-Duser.timezone=UTC", "-Xcheck:jni"};
    options.collectMessages = true;
    std::string error;
    if (!qev_java::startJavaVm(options, &g_vm, &g_env, &error) ||
        !qev_java::startDesktopSide(g_env, &error)) {
        fail(error);
    }
    // The core reaches the desktop Java side as the app's does.
    AppHost::install();
}

void startOnce() {
    static std::once_flag once;
    std::call_once(once, start);
}

}  // namespace

const DesktopSetup& desktopSetup() {
    startOnce();
    return g_setup;
}

JNIEnv* desktopEnv() {
    startOnce();
    // A JNIEnv belongs to one thread, here the one that ran start(), so callers must use it on
    // that thread.
    return g_env;
}

std::string desktopJvmMessages() {
    return qev_java::javaVmMessages();
}

void callDesktopTools(const char* method) {
    JNIEnv* env = desktopEnv();
    jclass tools = env->FindClass("com/quorvan/qevxy/JavaTools");
    env->CallStaticVoidMethod(tools, env->GetStaticMethodID(tools, method, "()V"));
    // A Java exception stays pending after the call returns, so it is looked for here and turned
    // into an abort naming the method.
    checkNoException(env, method);
    env->DeleteLocalRef(tools);
}

}  // namespace testing_support
