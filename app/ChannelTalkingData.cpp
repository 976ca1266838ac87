/*
 * Turns each custom event into the same argument-free call on the Java bridge, whatever its text.
 */
#include "app/ChannelTalkingData.h"

#include "app/MutualJava.h"

ChannelTalkingData* ChannelTalkingData::getInstance() {
    static ChannelTalkingData* instance = new ChannelTalkingData();
    return instance;
}

void ChannelTalkingData::onCustomEvent(const char*) {
    MutualJava::shareMutualJava()->CapAppTrackPoint();
}
