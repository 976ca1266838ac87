// Shared helpers of the game: angles, points, rectangles, colours, outlines,
// UTF-8 and GB2312 text, message boxes, time and a few device calls. All static;
// the device calls and the boxes go to the installed host (CZHost).
#pragma once

#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/String.h"

namespace engine {
class Node;
class Touch;
}  // namespace engine

// One 32-bit code unit per character.
using WideString = std::u32string;

class CGameUtility {
public:
    enum MessageBoxButtons { mbbtnOK = 0, mbbtnOKCanel = 1, mbbtnYesNo = 2, mbbtnRetryCanel = 3 };
    enum MessageResult {
        MsgResultOK = 0,
        MsgResultCancel = 1,
        MsgResultRetry = 2,
        MsgResultYes = 3,
        MsgResultNo = 4,
    };
    typedef void (*MessageBoxCallback)(MessageResult result, void* userData);
    struct MessageBoxParams {
        void* userData = nullptr;
        MessageBoxCallback callback = nullptr;
        int tag = 0;
        int handler = 0;
    };

    // Geometry and colour.
    static float Degree360(float degrees);
    // A heading in degrees, clockwise from +y.
    static float RadianToDegree(float radians);
    static float GetDegree(const engine::Point& from, const engine::Point& to);
    static bool IsValidPoint(const engine::Point& point);
    static bool isEqualCCC3(const engine::Color3B& a, const engine::Color3B& b);
    // In design points, origin bottom left. Main thread.
    static engine::Point GetTouchPoint(engine::Touch* touch);
    // The node taken as centred on its position; scale is ignored.
    static engine::Rect getRect(engine::Node* node);
    static void OffsetRect(engine::Rect& rect, const engine::Point& delta);
    static engine::Rect UnionRect(const engine::Rect& a, const engine::Rect& b);
    static int compareSize(const engine::Size& a, const engine::Size& b);
    // Draw pass only (GL thread, inside a node's draw).
    static void DrawRect(const engine::Rect& rect, const engine::Color4B& color, bool unused);
    static void drawLine(const engine::Point& from, const engine::Point& to,
                         const engine::Color4B& color);
    // A coordinate of a one-second cubic Bezier curve at t milliseconds.
    static float BezierAt(float a, float b, float c, float d, unsigned int t);

    // Character sets. code_convert zeroes all outLength bytes of out first;
    // -1 when the converter cannot be opened or stops on an error (what was
    // converted before the error stays in out), else 0.
    static int code_convert(const char* from, const char* to, const char* in, size_t inLength,
                            char* out, size_t outLength);
    static std::string g2u(const std::string& text);
    static std::string u2g(const std::string& text);
    static int g2u(const char* in, size_t inLength, char* out, size_t outLength);
    static int u2g(const char* in, size_t inLength, char* out, size_t outLength);

    // Decodes exactly length bytes (a sequence cut off at the end counts its
    // missing bytes as zero bits); out needs length + 1 units. Returns the units
    // written, the terminating zero not counted.
    static int myUTF8_to_UNICODE(char32_t* out, const char* in, int length);
    // out needs 3 * count + 1 bytes; units above 0xFFFF lose their high bits.
    static int myUNICODE_to_UTF8(char* out, const char32_t* in, int count);
    // A sequence cut off at the end counts as valid.
    static bool IsUTF8(const void* bytes, long length);
    static WideString u2w(const engine::String* text);
    static WideString u2w(const std::string& text);
    // Autoreleased.
    static engine::String* w2u(const WideString& text);
    static WideString g2w(const std::string& text);
    static std::string w2g(const WideString& text);
    static int getUTF8Length(const std::string& text);
    // Characters first to last, both included, 0-based; a negative count takes
    // the rest.
    static std::string stringSubUTF8(const std::string& text, int first, int last);

    // Message boxes; the answer reaches callback as (result, userData) and the
    // script handler as (result, tag). Main thread.
    static void MessageBox(const char* text, const char* title);
    static void MessageBox(const char* text, const char* title, int buttons);
    static void MessageBox(const char* text, const char* title, int buttons, int tag, int handler);
    static void MessageBox(const char* text, const char* title, int buttons, void* userData,
                           MessageBoxCallback callback);
    static void _MessageBox(const char* text, const char* title, int buttons,
                            const MessageBoxParams& params);
    // The answer of a box of the given buttons whose first (1) or second (2)
    // button was pressed; an unknown kind answers OK.
    static MessageResult resultFor(int buttons, int button);

    // Device and time, answered by the host. Any thread.
    static void openExplorer(const char* url);
    static void enabledScreenLocked(bool enabled);
    static double GetCurTimeFrom1970();
    static double GetUnixTimeFromStringTime(const char* text);
    // Ends the director; the argument is not used. Main thread.
    static void exitgame(int unused);
    // Returns at once: no caller relies on a pause.
    static void sleep(int unused);
    // Local notifications do not exist on this platform.
    static void RegisterNotification(int, int, int, int, int, const char*, const char*) {}
};
