// The JVM's on-load hook: the first native code to run when the Java side loads
// the library.
#include <jni.h>

#include "engine/platform/JniHelper.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    engine::JniHelper::setJavaVM(vm);
    return JNI_VERSION_1_4;
}
