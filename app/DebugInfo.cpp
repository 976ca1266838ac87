/*
 * Creates the single instance in a function-local static, whose initialisation C++ runs once.
 */
#include "app/DebugInfo.h"

DebugInfo* DebugInfo::sharedDebugInfo() {
    static DebugInfo* instance = new DebugInfo();
    return instance;
}
