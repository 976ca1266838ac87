// The one analytics event the app reports, through the Java side.
#pragma once

class ChannelTalkingData {
public:
    // Made on first use; never freed.
    static ChannelTalkingData* getInstance();
    // Reports the CPA track point; the event text is not passed on.
    void onCustomEvent(const char* event);

private:
    ChannelTalkingData() = default;
};
