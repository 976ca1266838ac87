/*
 * Carries out the angle, geometry, text and message-box helpers as static calls that keep no
 * state. GB2312 and UTF-8 are converted by iconv, and wide text is reached by way of UTF-8, so
 * GB2312 to wide takes two steps. Strings made by the GB2312 conversions and by the wide encoder
 * end at the first zero character. The message-box overloads differ only in which parameters they
 * fill before meeting in one call to the host.
 */
#include "util/CGameUtility.h"

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/Utf8.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "engine/nodes/Node.h"
#include "engine/renderer/DrawPrimitives.h"
#include "util/CZHost.h"
#include "util/CommonFunctions.h"

using engine::Point;
using engine::Rect;
using engine::Size;

// The cast drops the fraction toward zero, so a negative angle keeps its sign and needs one turn
// added: 750 loses two turns and gives 30, -30 loses none and becomes 330. The quotient has to fit
// an int.
float CGameUtility::Degree360(float degrees) {
    float reduced = degrees - 360.0f * static_cast<int>(degrees / 360.0f);
    if (reduced < 0) reduced += 360.0f;
    // A hair below zero plus 360 rounds to 360 in float, outside the range.
    if (reduced >= 360.0f) reduced = 0;
    return reduced;
}

// Negating turns the counter-clockwise angle clockwise, and adding 90 moves zero from +x to +y: 0
// radians gives 90, and pi gives about -90, which Degree360 wraps to 270.
float CGameUtility::RadianToDegree(float radians) {
    float product = (-radians) * 180.0f;
    return Degree360(static_cast<float>(product / 3.141592653589793 + 90.0));
}

float CGameUtility::GetDegree(const Point& from, const Point& to) {
    // Without this, atan2(0, 0) would give 0 and the heading would come out as 90; coinciding
    // points answer 0, the same as straight up.
    if (from.x == to.x && from.y == to.y) return 0;
    return RadianToDegree(std::atan2(to.y - from.y, to.x - from.x));
}

bool CGameUtility::IsValidPoint(const Point& point) {
    return !(point.x == 0 && point.y == 0);
}

bool CGameUtility::isEqualCCC3(const engine::Color3B& a, const engine::Color3B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

Point CGameUtility::GetTouchPoint(engine::Touch* touch) {
    return engine::Director::getInstance()->convertToGL(touch->getLocationInView());
}

Rect CGameUtility::getRect(engine::Node* node) {
    const Size& size = node->getContentSize();
    const Point& position = node->getPosition();
    return Rect(position.x - size.width / 2, position.y - size.height / 2, size.width, size.height);
}

void CGameUtility::OffsetRect(Rect& rect, const Point& delta) {
    rect.origin.x += delta.x;
    rect.origin.y += delta.y;
}

// The smallest rectangle around both: (0, 0, 10, 10) and (20, 5, 10, 10) give (0, 0, 30, 15). An
// empty rectangle is not skipped, so its origin still stretches the result.
Rect CGameUtility::UnionRect(const Rect& a, const Rect& b) {
    float x = std::min(a.origin.x, b.origin.x);
    float y = std::min(a.origin.y, b.origin.y);
    float right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    float top = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return Rect(x, y, right - x, top - y);
}

// Orders by area, not by side, within compareFloat's tolerance: 2 by 8 and 4 by 4 compare as 0.
int CGameUtility::compareSize(const Size& a, const Size& b) {
    return compareFloat(a.width * a.height, b.width * b.height);
}

void CGameUtility::DrawRect(const Rect& rect, const engine::Color4B& color, bool) {
    engine::DrawPrimitives::setDrawColor4B(color.r, color.g, color.b, color.a);
    const float x = rect.origin.x, y = rect.origin.y;
    const float w = rect.size.width, h = rect.size.height;
    const Point corners[4] = {Point(x, y), Point(x + w, y), Point(x + w, y + h), Point(x, y + h)};
    engine::DrawPrimitives::drawPoly(corners, 4, true);
}

void CGameUtility::drawLine(const Point& from, const Point& to, const engine::Color4B& color) {
    engine::DrawPrimitives::setDrawColor4B(color.r, color.g, color.b, color.a);
    engine::DrawPrimitives::drawLine(from, to);
}

// The four weights add up to 1: at t = 500 they are 0.125, 0.375, 0.375 and 0.125. Nothing clamps
// t, so values above 1000 run past d.
float CGameUtility::BezierAt(float a, float b, float c, float d, unsigned int t) {
    float s = t / 1000.0f;
    float u = 1.0f - s;
    return powf(u, 3) * a + 3 * s * u * u * b + 3 * s * s * u * c + powf(s, 3) * d;
}

int CGameUtility::code_convert(const char* from, const char* to, const char* in, size_t inLength,
                               char* out, size_t outLength) {
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) return -1;
    // iconv writes no terminating zero, so the zeroed buffer supplies it as long as the result is
    // shorter than outLength.
    if (out && outLength) std::memset(out, 0, outLength);
    char* input = const_cast<char*>(in);
    // iconv moves these pointers and counts along, so it works on locals. A null in counts as no
    // bytes.
    size_t inLeft = in ? inLength : 0;
    char* output = out;
    size_t outLeft = out ? outLength : 0;
    size_t status = iconv(converter, &input, &inLeft, &output, &outLeft);
    iconv_close(converter);
    return status == static_cast<size_t>(-1) ? -1 : 0;
}

namespace {

// The buffer's text up to its first zero byte, as the callers expect.
std::string convertWhole(const char* from, const char* to, const std::string& text,
                         size_t bufferSize) {
    std::vector<char> buffer(bufferSize, 0);
    // The status is not looked at: on an error, the text converted up to that point is what the
    // caller gets.
    CGameUtility::code_convert(from, to, text.data(), text.size(), buffer.data(), buffer.size());
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

}  // namespace

std::string CGameUtility::g2u(const std::string& text) {
    return convertWhole("gb2312", "utf-8", text, (text.size() + 1) * 4);
}

// A character takes no more bytes in GB2312 than in UTF-8 (a Chinese one takes 2 instead of 3), so
// the input's size plus one zero is enough.
std::string CGameUtility::u2g(const std::string& text) {
    return convertWhole("utf-8", "gb2312", text, text.size() + 1);
}

int CGameUtility::g2u(const char* in, size_t inLength, char* out, size_t outLength) {
    return code_convert("gb2312", "utf-8", in, inLength, out, outLength);
}

int CGameUtility::u2g(const char* in, size_t inLength, char* out, size_t outLength) {
    return code_convert("utf-8", "gb2312", in, inLength, out, outLength);
}

int CGameUtility::myUTF8_to_UNICODE(char32_t* out, const char* in, int length) {
    const std::u32string characters = engine::decodeUtf8(in, length > 0 ? length : 0);
    std::copy(characters.begin(), characters.end(), out);
    out[characters.size()] = 0;
    return static_cast<int>(characters.size());
}

// At most four bytes a unit, so (count + 1) * 4 bytes always hold the result.
int CGameUtility::myUNICODE_to_UTF8(char* out, const char32_t* in, int count) {
    const std::string bytes = engine::encodeUtf8(std::u32string(in, count > 0 ? count : 0));
    std::copy(bytes.begin(), bytes.end(), out);
    out[bytes.size()] = 0;
    // This is the number of characters asked for, not of bytes written: three Chinese characters
    // fill nine bytes and return 3.
    return count;
}

// Steps from lead byte to lead byte, checking the continuation bytes that follow each. Empty data
// is valid. The GB2312 pair C4 E3 is refused because E3 is no continuation byte.
bool CGameUtility::IsUTF8(const void* data, long length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    auto continuation = [](unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; };
    long i = 0;
    while (i < length) {
        unsigned char lead = bytes[i];
        if (lead < 0x80) {
            i += 1;
        } else if (lead <= 0xBF) {
            return false;
        } else if (lead <= 0xDF) {
            if (i + 1 >= length) return true;
            if (!continuation(bytes[i + 1])) return false;
            i += 2;
        } else if (lead <= 0xEF) {
            if (i + 2 >= length) return true;
            if (!continuation(bytes[i + 1]) || !continuation(bytes[i + 2])) return false;
            i += 3;
        } else {
            // Leads from 0xF0 up are refused, so text with four-byte characters, such as emoji,
            // does not count as UTF-8 here.
            return false;
        }
    }
    return true;
}

WideString CGameUtility::u2w(const std::string& text) {
    return engine::decodeUtf8(text);
}

WideString CGameUtility::u2w(const engine::String* text) {
    return text ? u2w(text->bytes()) : WideString();
}

namespace {

// Up to the first zero character, as the buffer-level encoder's text ends there.
std::string encodeUtf8(const WideString& text) {
    return engine::encodeUtf8(text.substr(0, text.find(U'\0')));
}

}  // namespace

engine::String* CGameUtility::w2u(const WideString& text) {
    return engine::String::create(encodeUtf8(text));
}

WideString CGameUtility::g2w(const std::string& text) {
    return u2w(g2u(text));
}

std::string CGameUtility::w2g(const WideString& text) {
    return u2g(encodeUtf8(text));
}

int CGameUtility::getUTF8Length(const std::string& text) {
    return static_cast<int>(u2w(text).size());
}

std::string CGameUtility::stringSubUTF8(const std::string& text, int first, int last) {
    WideString wide = u2w(text);
    // The cast turns a negative first into a huge number, so it is refused here too. A first equal
    // to the size passes and gives an empty piece; anything greater would make substr throw.
    if (static_cast<unsigned int>(first) > wide.size()) return std::string();
    int count = last - first + 1;
    if (count == 0) return std::string();
    // With "abcdef", (1, 3) counts 3 and gives "bcd", and (2, -1) counts -2 and gives "cdef"; (0,
    // -1) counts 0 and has already returned empty. A count past the end is cut by substr.
    WideString piece = count < 0 ? wide.substr(first) : wide.substr(first, count);
    return encodeUtf8(piece);
}

void CGameUtility::MessageBox(const char* text, const char* title) {
    _MessageBox(text, title, mbbtnOK, MessageBoxParams());
}

void CGameUtility::MessageBox(const char* text, const char* title, int buttons) {
    _MessageBox(text, title, buttons, MessageBoxParams());
}

void CGameUtility::MessageBox(const char* text, const char* title, int buttons, int tag,
                              int handler) {
    MessageBoxParams params;
    params.tag = tag;
    params.handler = handler;
    _MessageBox(text, title, buttons, params);
}

void CGameUtility::MessageBox(const char* text, const char* title, int buttons, void* userData,
                              MessageBoxCallback callback) {
    MessageBoxParams params;
    params.userData = userData;
    params.callback = callback;
    _MessageBox(text, title, buttons, params);
}

void CGameUtility::_MessageBox(const char* text, const char* title, int buttons,
                               const MessageBoxParams& params) {
    CZHost::get()->MessageBox(text, title, buttons, params);
}

// A button other than 1 is taken as the second: Yes/No with 2 answers No. A plain OK box falls to
// the default.
CGameUtility::MessageResult CGameUtility::resultFor(int buttons, int button) {
    const bool first = button == 1;
    switch (buttons) {
        case mbbtnOKCanel:
            return first ? MsgResultOK : MsgResultCancel;
        case mbbtnYesNo:
            return first ? MsgResultYes : MsgResultNo;
        case mbbtnRetryCanel:
            return first ? MsgResultRetry : MsgResultCancel;
        default:
            return MsgResultOK;
    }
}

void CGameUtility::openExplorer(const char* url) {
    CZHost::get()->openExplorer(url);
}

void CGameUtility::enabledScreenLocked(bool enabled) {
    CZHost::get()->enabledScreenLocked(enabled);
}

double CGameUtility::GetCurTimeFrom1970() {
    return static_cast<double>(CZHost::get()->GetCurTimeFrom1970());
}

double CGameUtility::GetUnixTimeFromStringTime(const char* text) {
    return static_cast<double>(CZHost::get()->GetUnixTimeFromStringTime(text));
}

void CGameUtility::exitgame(int) {
    engine::Director::getInstance()->end();
}

void CGameUtility::sleep(int) {}
