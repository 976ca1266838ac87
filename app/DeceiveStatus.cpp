/*
 * Answers device questions by passing each to the MutualJava bridge, and resolution questions by
 * calling the free functions of nodes/DesignResolution.h. The object holds no state, so each query
 * goes to its source afresh and the calls need no order.
 */
#include "app/DeceiveStatus.h"

#include "app/MutualJava.h"
#include "nodes/DesignResolution.h"

namespace {

constexpr int64_t kMebibyte = 1048576;

}  // namespace

DeceiveStatus* DeceiveStatus::shareDeceiveStatus() {
    static DeceiveStatus* instance = new DeceiveStatus();
    return instance;
}

float DeceiveStatus::getBatteryLeve() {
    return MutualJava::shareMutualJava()->getBatteryLeve();
}

bool DeceiveStatus::isWIFIEnabled() {
    return MutualJava::shareMutualJava()->isWIFIEnabled();
}

bool DeceiveStatus::is3GEnabled() {
    return MutualJava::shareMutualJava()->is3GEnabled();
}

unsigned int DeceiveStatus::getNetState(const char* text) {
    return MutualJava::shareMutualJava()->getNetState(text);
}

std::string DeceiveStatus::getClientVersion() {
    return MutualJava::shareMutualJava()->getClientVersion();
}

bool DeceiveStatus::getMemoryStatus(int& total, int& available, int& process) {
    MutualJava* bridge = MutualJava::shareMutualJava();
    // Divided before the narrowing to int: 3221225472 does not fit an int, the quotient 3072 does.
    // The remainder is dropped, so 1048575 gives 0.
    total = static_cast<int>(bridge->getTotalInternalMemorySize() / kMebibyte);
    available = static_cast<int>(bridge->getAvailableInternalMemorySize() / kMebibyte);
    // Not divided, so this figure must not be compared with the two above.
    process = static_cast<int>(bridge->getThisProcessMemeryInfo());
    return true;
}

void DeceiveStatus::calcDeceiveResolutionSize(int width, int height, float& scale,
                                              float& designWidth, float& designHeight,
                                              engine::ResolutionPolicy& policy,
                                              engine::Point& offset, engine::Size& designSize) {
    calcDesignResolution(width, height, scale, designWidth, designHeight, policy, offset,
                         designSize);
}

engine::Point DeceiveStatus::calcDeceiveViewpoint(int width, int height) {
    return designViewpoint(width, height);
}
