/*
 * Keeps one process-wide provider function and asks it for the host on each request, storing no
 * host itself.
 */
#include "engine/nodes/NodeHost.h"

namespace engine {
namespace {

NodeHost::Provider provider = nullptr;

}  // namespace

void NodeHost::setProvider(Provider newProvider) {
    provider = newProvider;
}

NodeHost* NodeHost::current() {
    return provider ? provider() : nullptr;
}

}  // namespace engine
