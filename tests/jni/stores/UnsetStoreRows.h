// One operation of each of the nine store bridges, with the line its store logs
// when no wrapper was handed over, for the tests of stores in a live JVM whose
// wrappers never called setJNIEnv.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "stores/SDK360Serv.h"
#include "stores/SDK91Serv.h"
#include "stores/SDKDJServ.h"
#include "stores/SDKDKServ.h"
#include "stores/SDKUCServ.h"
#include "stores/SDKWDServ.h"
#include "stores/SDKXYServ.h"
#include "stores/SDKXiaoMiServ.h"
#include "stores/SDKYYHServ.h"

// Table data for checks of store bridges called without a wrapper. Each row pairs a call with the
// log line expected from it and the text the call should give back. unsetRows() wraps bridge
// methods of differing shapes in lambdas returning a string, so one test body can run them all and
// compare call() with result.
struct UnsetRow {
    const char* store;
    const char* missingLine;
    std::function<std::string()> call;
    std::string result;
};

// GoogleTest finds this overload by its name and argument type and uses it to print a row, so a
// failure names the store instead of dumping the struct's bytes.
inline void PrintTo(const UnsetRow& row, std::ostream* out) {
    *out << row.store;
}

// Nothing runs while the table is built; a bridge is first reached when call is invoked. ND has
// two rows, since payCost and isLogin give back different kinds of value.
inline std::vector<UnsetRow> unsetRows() {
    return {
        {"Qihoo", "gJNIObject is null",
         [] { return SDK360Serv::shareSDK360Serv()->payCost(true, true, true); }, ""},
        {"ND", "g_91JNIObject is null",
         [] { return SDK91Serv::getInstance()->payCost("a", "b", "c", 1); }, ""},
        {"NDisLogin", "g_91JNIObject is null",
         [] { return std::string(SDK91Serv::getInstance()->isLogin() ? "true" : "false"); },
         "false"},
        {"UC", "g_UCJNIObject is null",
         [] {
             // The lambda supplies the empty string itself, so in this row only the log line tells
             // whether the bridge noticed the missing object.
             SDKUCServ::getInstance()->Login();
             return std::string();
         },
         ""},
        {"WD", "g_WDJNIObject is null",
         [] {
             SDKWDServ::getInstance()->login();
             return std::string();
         },
         ""},
        {"DK", "gDKJNIObject is null",
         [] { return std::string(SDKDKServ::shareSDKDKServ()->isLogin() ? "true" : "false"); },
         "false"},
        {"DJ", "g_DJJNIObject is null",
         [] {
             SDKDJServ::getInstance()->login();
             return std::string();
         },
         ""},
        {"Mi", "gMiJNIObject is null",
         [] {
             SDKXiaoMiServ::shareSDKXiaoMiServ()->doPay();
             return std::string();
         },
         ""},
        {"YYH", "gYYHJNIObject is null",
         [] {
             SDKYYHServ::shareSDKYYHServ()->doPay();
             return std::string();
         },
         ""},
        {"XY", "g_XYJNIObject is null",
         [] {
             SDKXYServ::getInstance()->Login();
             return std::string();
         },
         ""},
    };
}
