// Base of the tests that run against the test JVM: fresh doubles for every
// test, and a test fails when checked JNI reported anything.
#pragma once

#include <gtest/gtest.h>

#include "TestJvm.h"
#include "engine/base/Log.h"

class JniTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::testJvm();
        testing_support::resetDoubles();
        engine::setLogPriority(engine::LogPriority::Debug);
    }
    void TearDown() override {
        std::string messages = testing_support::jvmMessages();
        EXPECT_EQ(messages.find("WARNING"), std::string::npos) << messages;
        EXPECT_EQ(messages.find("FATAL"), std::string::npos) << messages;
        EXPECT_FALSE(testing_support::testEnv()->ExceptionCheck());
    }
};
