// What nodes ask of the one that runs them: the director, which sits above
// this area and registers how it is reached. Main thread only.
#pragma once

#include "engine/base/Geometry.h"

namespace engine {

class ActionRunner;
class Scheduler;
class TouchDispatcher;

class NodeHost {
public:
    using Provider = NodeHost* (*)();
    // The provider may make the host on first use.
    static void setProvider(Provider provider);
    // Null when no provider is registered.
    static NodeHost* current();

    virtual Scheduler* getScheduler() const = 0;
    virtual ActionRunner* getActionRunner() const = 0;
    virtual TouchDispatcher* getTouchDispatcher() const = 0;
    // The design size, or the zero size without a view.
    virtual Size getWinSize() const = 0;

protected:
    ~NodeHost() = default;
};

}  // namespace engine
