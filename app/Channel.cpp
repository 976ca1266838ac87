/*
 * Asks the MutualJava bridge for the id at each call and keeps no copy.
 */
#include "app/Channel.h"

#include "app/MutualJava.h"

Channel* Channel::getInstance() {
    static Channel* instance = new Channel();
    return instance;
}

Channel::~Channel() = default;

std::string Channel::getChannelID() {
    return MutualJava::shareMutualJava()->getChannelID();
}
