/*
 * Keeps one process-wide handler behind a mutex and passes failed assertions to it. A report
 * copies the handler, calls the copy, falls back to the console log, and then writes the platform
 * line in either case.
 */
#include "engine/base/Assert.h"

#include <cstring>
#include <mutex>

#include "engine/base/Log.h"

namespace engine {
namespace {

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Touch the slot only with handlerMutex() held.
AssertHandler& handlerSlot() {
    static AssertHandler handler;
    return handler;
}

}  // namespace

// An empty handler removes the current one, and messages go to the console log again.
void setAssertHandler(AssertHandler handler) {
    std::lock_guard<std::mutex> lock(handlerMutex());
    handlerSlot() = std::move(handler);
}

void reportAssert(const char* message, const char* file, const char* function, int line) {
    if (!message) message = "";
    AssertHandler handler;
    {
        // Copied so that the call runs unlocked: a handler that itself asserts or sets a handler
        // would otherwise lock the mutex twice.
        std::lock_guard<std::mutex> lock(handlerMutex());
        handler = handlerSlot();
    }
    if (!handler || !handler(message)) logError("Assert failed: %s", message);
    // Keeps what follows the last slash: "engine/base/Ref.cpp" gives "Ref.cpp", and a null file
    // gives "?".
    const char* slash = file ? std::strrchr(file, '/') : nullptr;
    const char* unit = slash ? slash + 1 : (file ? file : "?");
    platformLog(LogPriority::Error, "qev assert", "%s function:%s line:%d", unit, function, line);
}

}  // namespace engine
