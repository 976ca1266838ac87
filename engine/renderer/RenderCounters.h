// Running totals of the GL work the engine does, for tests and benchmarks that
// must tell "drew once" from "drew nine times" or "rebuilt a program" from "sent
// a uniform" without timing anything. GL thread only.
#pragma once

namespace engine {

class RenderCounters {
public:
    // Every glDrawArrays or glDrawElements the engine issues.
    static unsigned long drawCalls() { return drawCalls_; }
    // Every program whose two stages were compiled.
    static unsigned long programBuilds() { return programBuilds_; }

    static void countDrawCall() { ++drawCalls_; }
    static void countProgramBuild() { ++programBuilds_; }

private:
    static unsigned long drawCalls_;
    static unsigned long programBuilds_;
};

}  // namespace engine
