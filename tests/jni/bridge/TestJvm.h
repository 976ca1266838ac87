// The one JVM of a JNI test process, started with -Xcheck:jni on the recording
// JavaTools doubles, with the native library loaded by that class and the
// bridge handed a JavaTools instance, as the app does at start.
#pragma once

#include <jni.h>

#include <string>

namespace testing_support {

JavaVM* testJvm();
// The main test thread's environment (the thread that made the VM).
JNIEnv* testEnv();
// What the JVM itself reported (checked-JNI warnings end up here).
std::string jvmMessages();

// The doubles' class, as a global reference.
jclass toolsClass();
void resetDoubles();
void setDoubleResult(const char* method, const std::u16string& value);
void setDoubleResult(const char* method, const char* asciiValue);
int doubleCallCount();
std::string doubleCallName(int index);
int doubleArgCount(int index);
// The argument as the Java side received it, in UTF-16.
std::u16string doubleArg(int index, int argument);
std::string doubleThreadName(int index);
long long doubleThreadId(int index);
// Presses a button of the shown message box the way the Java side does.
void pressFirstButton();
void pressSecondButton();

}  // namespace testing_support
