// Local notifications: none on this platform.
#pragma once

class NotificationMgr {
public:
    static void SetLocalNotificationSinceByNow(float) {}
};
