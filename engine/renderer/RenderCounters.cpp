/*
 * Defines the storage behind both GL work totals, starting at zero.
 */
#include "engine/renderer/RenderCounters.h"

namespace engine {

unsigned long RenderCounters::drawCalls_ = 0;
unsigned long RenderCounters::programBuilds_ = 0;

}  // namespace engine
