/*
 * Binds the parts of HttpRequest and HttpResponse that carry enums, raw bytes or a script
 * callback. Bodies are handed over with an explicit length. A response handler is kept as a number
 * in ScriptHandlerTable, owned by an object that lives as long as the callback capturing it, and
 * is looked up again when the response arrives.
 */
#include "engine/bindings/ManualBindings.h"

#include <memory>
#include <vector>

#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptHandlerTable.h"

namespace engine::manual {
namespace {

int httpRequestSetRequestType(lua_State* state) {
    auto* self = selfOf<HttpRequest>(state, "HttpRequest", "setRequestType");
    const int type = static_cast<int>(luaL_checkinteger(state, 2));
    // Only the two listed types may reach the cast; another integer raises a script error and
    // leaves the request unchanged.
    if (type != static_cast<int>(HttpRequest::Type::GET) &&
        type != static_cast<int>(HttpRequest::Type::POST)) {
        return luaL_error(state, "unknown request type %d", type);
    }
    self->setRequestType(static_cast<HttpRequest::Type>(type));
    return 0;
}

int httpRequestGetRequestType(lua_State* state) {
    auto* self = selfOf<HttpRequest>(state, "HttpRequest", "getRequestType");
    lua_pushinteger(state, static_cast<int>(self->getRequestType()));
    return 1;
}

// The body is the script string's bytes; a length beyond the string is cut to it.
int httpRequestSetRequestData(lua_State* state) {
    auto* self = selfOf<HttpRequest>(state, "HttpRequest", "setRequestData");
    std::size_t length = 0;
    const char* bytes = luaL_checklstring(state, 2, &length);
    // The optional length can only shorten the body. For a string of 5 bytes, 3 sends 3 and 0
    // sends none, while 9, -1 or nil keep all 5.
    if (!lua_isnoneornil(state, 3)) {
        const lua_Integer wanted = luaL_checkinteger(state, 3);
        if (wanted >= 0 && static_cast<std::size_t>(wanted) < length)
            length = static_cast<std::size_t>(wanted);
    }
    self->setRequestData(bytes, length);
    return 0;
}

int httpRequestGetRequestData(lua_State* state) {
    auto* self = selfOf<HttpRequest>(state, "HttpRequest", "getRequestData");
    const std::vector<char>& data = self->getRequestData();
    // Lua makes its own copy of the bytes, so the script's string stays valid when the request
    // changes or goes. An empty body gives an empty string, not nil.
    lua_pushlstring(state, data.data(), data.size());
    return 1;
}

// Releases the handler when the request (and so its callback) goes.
struct ScriptResponseHandler {
    ScriptResponseHandler(lua_State* s, int h) : state(s), handler(h) {}
    // Copying is forbidden because each copy would release the same handler number in its
    // destructor.
    ScriptResponseHandler(const ScriptResponseHandler&) = delete;
    ScriptResponseHandler& operator=(const ScriptResponseHandler&) = delete;
    lua_State* state;
    int handler;
    ~ScriptResponseHandler() {
        // The request can outlive the Lua state. The handler is released only while a LuaStack is
        // still found for the state; otherwise the state pointer is not used further.
        if (LuaStack::forState(state)) ScriptHandlerTable::releaseFunction(state, handler);
    }
};

// The handler gets (client, response) on the main thread.
int httpRequestSetResponseScriptHandler(lua_State* state) {
    auto* self = selfOf<HttpRequest>(state, "HttpRequest", "setResponseScriptHandler");
    // Checked before anything is retained, so a wrong argument leaves no handler behind in the
    // table.
    luaL_checktype(state, 2, LUA_TFUNCTION);
    const int handler = ScriptHandlerTable::retainFunction(state, 2);
    // The lambda captures a shared pointer because the holder cannot be copied. Copies of the
    // lambda then share one holder, and the last to go releases the handler.
    auto holder = std::make_shared<ScriptResponseHandler>(state, handler);
    self->setResponseCallback(nullptr, [holder](HttpClient* client, HttpResponse* response) {
        // Looked up at each response rather than captured, so a response that arrives after the
        // state has gone is dropped.
        LuaStack* stack = LuaStack::forState(holder->state);
        if (!stack) return;
        stack->pushObject(client, "HttpClient");
        stack->pushObject(response, "HttpResponse");
        // The count 2 must match the two objects pushed above, in the order the handler receives
        // them.
        stack->executeFunctionByHandler(holder->handler, 2);
    });
    return 0;
}

int httpResponseGetResponseData(lua_State* state) {
    auto* self = selfOf<HttpResponse>(state, "HttpResponse", "getResponseData");
    const std::vector<char>* data = self->getResponseData();
    lua_pushlstring(state, data->data(), data->size());
    return 1;
}

}  // namespace

void openNetwork(lua_State* state) {
    setMember(state, "HttpRequest", "setRequestType", httpRequestSetRequestType);
    setMember(state, "HttpRequest", "getRequestType", httpRequestGetRequestType);
    setMember(state, "HttpRequest", "setRequestData", httpRequestSetRequestData);
    setMember(state, "HttpRequest", "getRequestData", httpRequestGetRequestData);
    setMember(state, "HttpRequest", "setResponseScriptHandler",
              httpRequestSetResponseScriptHandler);
    setConstant(state, "HttpRequest", "GET", static_cast<int>(HttpRequest::Type::GET));
    setConstant(state, "HttpRequest", "POST", static_cast<int>(HttpRequest::Type::POST));
    setMember(state, "HttpResponse", "getResponseData", httpResponseGetResponseData);
}

}  // namespace engine::manual
