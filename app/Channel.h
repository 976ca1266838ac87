// The distribution channel the app was built for.
#pragma once

#include <string>

class Channel {
public:
    // Made on first use; never freed.
    static Channel* getInstance();
    virtual ~Channel();
    // The Java side's channel id. Any thread.
    std::string getChannelID();

private:
    Channel() = default;
};
