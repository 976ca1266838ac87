// Device status from the Java side, and the screen-to-design resolution choice.
// The Java-backed queries may be made from any thread.
#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/platform/GLView.h"

class DeceiveStatus {
public:
    enum NetState { NoNetWork = 0, ConnWiFi = 1, Conn3G = 2 };

    // Made on first use; never freed.
    static DeceiveStatus* shareDeceiveStatus();

    float getBatteryLeve();
    bool isWIFIEnabled();
    bool is3GEnabled();
    // The text is not used.
    unsigned int getNetState(const char* text);
    std::string getClientVersion();
    // Storage in whole MiB, process memory as the Java side counts it; always true.
    bool getMemoryStatus(int& total, int& available, int& process);
    // No such thing on this platform: always empty.
    std::string getMacAddress() { return std::string(); }

    // calcDesignResolution, for the scripts.
    void calcDeceiveResolutionSize(int width, int height, float& scale, float& designWidth,
                                   float& designHeight, engine::ResolutionPolicy& policy,
                                   engine::Point& offset, engine::Size& designSize);
    engine::Point calcDeceiveViewpoint(int width, int height);

private:
    DeceiveStatus() = default;
};
