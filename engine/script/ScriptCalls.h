// The engine's calls into script functions, in one place so that the areas that
// hold script handlers (actions, nodes, notification) do not include the script
// runtime; the scheduler, below this area, gets scriptCallWithFloat as its hook.
// Every call does nothing when no script engine is set or the handler is not
// above 0, and never raises into native code. Main thread only.
#pragma once

#include <vector>

namespace engine {

class Ref;

int scriptCall(int handler);
void scriptCallWithFloat(int handler, float value);
// Pushes each non-null object with its script type name, nil for a null one.
int scriptCallWithObjects(int handler, Ref* first, const char* firstType, Ref* second = nullptr,
                          const char* secondType = nullptr, bool pushSecond = false);
int scriptCallWithText(int handler, const char* text);
// (event, x, y) for one touch.
int scriptCallTouch(int handler, const char* event, float x, float y);
// (event, {x1, y1, id1, x2, y2, id2, ...}) for all-at-once touch handlers.
int scriptCallTouches(int handler, const char* event, const std::vector<float>& xyid);
// (name, object) for notification observers; object may be null.
int scriptCallNotification(int handler, const char* name, Ref* object, const char* objectType);
void scriptReleaseHandler(int handler);
// With holding, a timer's function that fails is not called again until the
// held ones are released (a script error each frame would flood the log).
void holdFailingTimers(bool hold);
void releaseHeldTimers();

}  // namespace engine
