#include "app/DeceiveStatus.h"

#include <cmath>

#include "app/MutualJava.h"

namespace {

constexpr float kDesignWidth = 640;
constexpr float kDesignHeight = 960;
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
    total = static_cast<int>(bridge->getTotalInternalMemorySize() / kMebibyte);
    available = static_cast<int>(bridge->getAvailableInternalMemorySize() / kMebibyte);
    process = static_cast<int>(bridge->getThisProcessMemeryInfo());
    return true;
}

void DeceiveStatus::calcDeceiveResolutionSize(int width, int height, float& scale,
                                              float& designWidth, float& designHeight,
                                              engine::ResolutionPolicy& policy,
                                              engine::Point& offset, engine::Size& designSize) {
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);
    const float sx = fw / kDesignWidth;
    const float sy = fh / kDesignHeight;
    if (sy > sx) {
        policy = engine::ResolutionPolicy::FIXED_WIDTH;
        scale = sx;
        offset = engine::Point(0, (fh - sx * kDesignHeight) * 0.5f);
    } else if (sy < sx) {
        policy = engine::ResolutionPolicy::FIXED_HEIGHT;
        scale = sy;
        offset = engine::Point((fw - sy * kDesignWidth) * 0.5f, 0);
    } else {
        policy = engine::ResolutionPolicy::SHOW_ALL;
        scale = sx;
        offset = engine::Point(0, 0);
    }
    offset.x /= scale;
    offset.y /= scale;
    designSize = engine::Size(kDesignWidth, kDesignHeight);
    designWidth = ceilf(fw / sx);
    designHeight = ceilf(fh / sy);
}

engine::Point DeceiveStatus::calcDeceiveViewpoint(int width, int height) {
    float scale = 0, designWidth = 0, designHeight = 0;
    engine::ResolutionPolicy policy = engine::ResolutionPolicy::UNKNOWN;
    engine::Point offset;
    engine::Size designSize;
    calcDeceiveResolutionSize(width, height, scale, designWidth, designHeight, policy, offset,
                              designSize);
    return offset;
}
