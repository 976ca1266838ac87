// Assertion reporting. Assertions are never fatal: the message is offered to the
// script engine first (through the handler); when no handler takes it, "Assert
// failed: %s" goes to the console log. Either way an error-level line naming the
// source unit, the function and the line goes to the platform log, and the caller
// carries on. Any thread.
#pragma once

#include <functional>

namespace engine {

// Returns true when it has reported the message itself.
using AssertHandler = std::function<bool(const char* message)>;

void setAssertHandler(AssertHandler handler);
void reportAssert(const char* message, const char* file, const char* function, int line);

}  // namespace engine

#define QEV_ASSERT(condition, message)                                                     \
    do {                                                                                   \
        if (!(condition)) ::engine::reportAssert((message), __FILE__, __func__, __LINE__); \
    } while (0)
