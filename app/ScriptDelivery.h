// Native events handed to the current script engine's handlers. Nothing
// happens when no script engine is registered. Main thread only.
#pragma once

// The handler receives (result, tag).
void deliverMessageBoxResultToScript(int handler, int result, int tag);
// The handler receives (path, isDirectory).
void deliverRecursePathToScript(int handler, const char* path, bool isDirectory);
