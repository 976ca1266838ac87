// The bridge in a process without any Java VM.
#include <gtest/gtest.h>

#include <string>

#include "StderrCapture.h"
#include "app/MutualJava.h"
#include "engine/base/Log.h"

using testing_support::StderrCapture;

TEST(NoVmTest, EveryCallLogsTheMissingVmAndAnswersEmpty) {
    // The checks below search for log lines, so the threshold is lowered to keep them from being
    // filtered out.
    engine::setLogPriority(engine::LogPriority::Debug);
    MutualJava* bridge = MutualJava::shareMutualJava();
    StderrCapture capture;
    EXPECT_EQ(bridge->test(), 0);
    EXPECT_EQ(bridge->getDeviceID(), "");
    EXPECT_FALSE(bridge->createDirectory("/tmp/x"));
    EXPECT_FALSE(bridge->copyFile("/a", "/b", true));
    EXPECT_EQ(bridge->getBatteryLeve(), 0.0f);
    EXPECT_EQ(bridge->getNetState("x"), 0u);
    EXPECT_EQ(bridge->getTotalInternalMemorySize(), 0);
    EXPECT_EQ(bridge->getChannelID(), "");
    bridge->MessageBox_BtnOK("t", "x");
    std::string log = capture.text();
    // Both causes are logged: no Java object was set and no VM exists.
    EXPECT_NE(log.find("gCallbackObject is null"), std::string::npos) << log;
    EXPECT_NE(log.find("no Java VM available"), std::string::npos) << log;
    // The bridge must give up before it looks up a method, since there is no environment to do it
    // with.
    EXPECT_EQ(log.find("GetStaticMethodID"), std::string::npos) << log;
}

TEST(NoVmTest, GetJniEnvGivesNoEnvironmentAndNoAttach) {
    // Starts as a non-null junk value, so the null check below proves that getJNIEnv wrote to it.
    // It must not be dereferenced.
    JNIEnv* env = reinterpret_cast<JNIEnv*>(&env);
    EXPECT_EQ(MutualJava::getJNIEnv(&env), 0);
    EXPECT_EQ(env, nullptr);
}
