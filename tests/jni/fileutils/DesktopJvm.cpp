#include "DesktopJvm.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "TempDir.h"
#include "app/AppHost.h"
#include "engine/platform/FileUtils.h"

namespace testing_support {
namespace {

std::mutex g_messagesMutex;
std::string g_messages;
DesktopSetup g_setup;
JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;

jint JNICALL collectMessage(FILE* stream, const char* format, va_list args) {
    char buffer[4096];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    g_messages += buffer;
    std::fputs(buffer, stream);
    return n;
}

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
    std::error_code error;
    std::filesystem::remove_all(g_setup.assets, error);
    std::filesystem::remove_all(g_setup.writable, error);
}

void start() {
    fillAssets();
    std::atexit(removeFolders);
    engine::FileUtils::getInstance()->setResourceRoot(g_setup.assets);
    engine::FileUtils::getInstance()->setWritablePath(g_setup.writable);

    std::string classPath = std::string("-Djava.class.path=") + QEV_DESKTOP_JAR;
    std::string libraryPath = std::string("-Djava.library.path=") + QEV_GAME_LIBRARY_DIR;
    std::string assets = "-Dqev.assets=" + g_setup.assets;
    std::string writable = "-Dqev.writable=" + g_setup.writable;
    std::string options[] = {
        classPath,    libraryPath, assets, writable, "-Dqev.answers=no,yes", "-Duser.timezone=UTC",
        "-Xcheck:jni"};
    JavaVMOption vmOptions[8];
    int count = 0;
    for (std::string& option : options) vmOptions[count++].optionString = option.data();
    vmOptions[count].optionString = const_cast<char*>("vfprintf");
    vmOptions[count++].extraInfo = reinterpret_cast<void*>(&collectMessage);
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_8;
    args.nOptions = count;
    args.options = vmOptions;
    args.ignoreUnrecognized = JNI_FALSE;
    if (JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&g_env), &args) != JNI_OK) {
        fail("JNI_CreateJavaVM failed");
    }
    jclass launcher = g_env->FindClass("com/quorvan/qevxy/DesktopLauncher");
    checkNoException(g_env, "no desktop launcher on the class path");
    g_env->CallStaticVoidMethod(launcher,
                                g_env->GetStaticMethodID(launcher, "loadNativeLibrary", "()V"));
    checkNoException(g_env, "loading the native library failed");
    jclass tools = g_env->FindClass("com/quorvan/qevxy/JavaTools");
    checkNoException(g_env, "no JavaTools");
    jobject instance = g_env->NewObject(tools, g_env->GetMethodID(tools, "<init>", "()V"));
    checkNoException(g_env, "new JavaTools");
    g_env->CallVoidMethod(instance, g_env->GetMethodID(tools, "setJNIEnv", "()V"));
    checkNoException(g_env, "setJNIEnv");
    g_env->DeleteLocalRef(instance);
    // The core reaches the desktop Java side as the app's does.
    AppHost::install();
    g_env->DeleteLocalRef(tools);
    g_env->DeleteLocalRef(launcher);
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
    return g_env;
}

std::string desktopJvmMessages() {
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    return g_messages;
}

void callDesktopTools(const char* method) {
    JNIEnv* env = desktopEnv();
    jclass tools = env->FindClass("com/quorvan/qevxy/JavaTools");
    env->CallStaticVoidMethod(tools, env->GetStaticMethodID(tools, method, "()V"));
    checkNoException(env, method);
    env->DeleteLocalRef(tools);
}

}  // namespace testing_support
