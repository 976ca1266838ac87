// Keeps the Java VM that loaded the library and hands out JNI environments.
#pragma once

#include <jni.h>

namespace engine {

class JniHelper {
public:
    // Set by the library's load hook. Any thread.
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();

    // The calling thread's environment, or null without a VM or when attaching
    // fails. A thread the VM does not know is attached and stays attached until
    // it ends, when it is detached.
    static JNIEnv* getEnv();
};

}  // namespace engine
