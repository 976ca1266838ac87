// An id for this device: the Java side's device id, base64-encoded.
#pragma once

#include "engine/base/String.h"

class AppUniqueID {
public:
    // A new autoreleased string object on every call. Any thread.
    static engine::String* GetAppUniqueID();
    // No notification service on this platform: always null.
    static engine::String* GetAppNotificationDeviceToken() { return nullptr; }
    static void SetAppNotificationDeviceToken(engine::String*) {}
};
