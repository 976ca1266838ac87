/*
 * Gives each thread its JNI environment, attaching the thread to the stored VM when needed. A
 * thread attached here keeps the VM under a pthread key whose destructor detaches it at exit;
 * threads the VM already knew are left as they are.
 */
#include "engine/platform/JniHelper.h"

#include <pthread.h>

#include <atomic>

#include "engine/base/Log.h"

namespace engine {
namespace {

std::atomic<JavaVM*> g_javaVM{nullptr};
pthread_key_t g_detachKey;
pthread_once_t g_detachKeyOnce = PTHREAD_ONCE_INIT;

// A thread the VM still knows when it ends would keep a dead Java thread behind.
void detachAtThreadExit(void* vm) {
    static_cast<JavaVM*>(vm)->DetachCurrentThread();
}

void makeDetachKey() {
    pthread_key_create(&g_detachKey, detachAtThreadExit);
}

}  // namespace

void JniHelper::setJavaVM(JavaVM* vm) {
    g_javaVM.store(vm);
}

JavaVM* JniHelper::getJavaVM() {
    return g_javaVM.load();
}

JNIEnv* JniHelper::getEnv() {
    JavaVM* vm = g_javaVM.load();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
    if (status == JNI_OK) return env;
    if (status != JNI_EDETACHED) {
        platformLog(LogPriority::Error, "JniHelper", "GetEnv failed: %d", status);
        return nullptr;
    }
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
        platformLog(LogPriority::Error, "JniHelper", "AttachCurrentThread failed");
        return nullptr;
    }
    // The key must exist before it is set, and pthreads runs its destructor only for threads
    // holding a non-null value, so storing the VM is what arranges the detach.
    pthread_once(&g_detachKeyOnce, makeDetachKey);
    pthread_setspecific(g_detachKey, vm);
    return env;
}

}  // namespace engine
