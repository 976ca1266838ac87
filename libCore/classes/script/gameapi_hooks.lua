-- Loaded by tolua++ before it reads the game API.

-- Handler arguments become function reference ids.
_is_functions["LUA_FUNCTION"] = "engine::toluaIsHandler"
_to_functions["LUA_FUNCTION"] = "engine::toluaToHandler"
-- Number tables become native int arrays.
_is_functions["LUA_INT_ARRAY"] = "gameApiIsIntArray"
_to_functions["LUA_INT_ARRAY"] = "gameApiToIntArray"

-- Engine object types: pushed with their one script value, refused once dead.
local engineObjects = {}
for _, name in ipairs({
    "Object", "Node", "NodeRGBA", "Layer", "Scene", "Sprite", "SpriteBatchNode", "AtlasNode",
    "LabelTTF", "Component", "ActionInstant", "ActionInterval", "CallFuncN", "Touch",
    "Texture2D", "SpriteFrame", "String", "Dictionary", "EditBox",
}) do
    engineObjects[name] = true
end

local function isEngineObject(t)
    t = string.gsub(t, "^const%s+", "")
    local seen = {}
    while t and not seen[t] do
        if engineObjects[t] then return true end
        seen[t] = true
        local class = _global_classes[t]
        t = class and class.btype
    end
    return false
end

local plainPush, plainIs = get_push_function, get_is_function
function get_push_function(t)
    if isEngineObject(t) then return "engine::toluaPushObject" end
    return plainPush(t)
end
function get_is_function(t)
    if isEngineObject(t) then return "engine::toluaIsObject" end
    return plainIs(t)
end

-- Every type name scripts may meet, whether or not its class is registered yet.
local declaredTypes = {
    -- the game API's classes, in registration order
    "CZConvert", "CGameUtility", "CZRectangleNode", "CZTouch", "CHttpNetWork", "HttpGetFile",
    "CZFileUtils", "AppUniqueID", "CZExtentInfoComponent", "CZLogger", "CZCallFuncNO", "CZSprite",
    "CZActionGray", "CZActionBrightness", "CZActionBrightnessTo", "CZActionContrast",
    "CZActionContrastTo", "CZActionSaturation", "CZActionSaturationTo", "CZActionBlurSize",
    "CZActionBlurSizeTo", "CZScale9Sprite", "cyFontDefinition", "CYLabelTTF", "cxFontStroke",
    "cxFontDefinition", "CXLabelTTF", "CZLuaEngine", "CYEditBox", "LayerTouchDispatcher",
    "DebugInfo", "DeceiveStatus", "CZVersion", "AutoUpdateEnvironment", "AutoUpdateServ",
    "WallpaperLayer", "CZProfiler", "SinaWeiboServ", "CPurchaseServ", "SDK91Serv", "PayInfo",
    "SDK360Serv", "SDKWDServ", "XYPayInfo", "SDKXYServ", "DKPayInfo", "SDKDKServ", "YYHPayInfo",
    "SDKYYHServ", "SDKDJServ", "XiaoMiPayInfo", "SDKXiaoMiServ", "SDKUCServ", "NotificationMgr",
    "XYPassportMgr", "CZBattleFog", "Channel", "ChannelTalkingData",
    -- engine types, under the engine's script names
    "Object", "Node", "NodeRGBA", "Layer", "Sprite", "SpriteBatchNode", "AtlasNode", "LabelTTF",
    "Component", "ActionInstant", "ActionInterval", "CallFuncN", "Touch", "Point", "Size", "Rect",
    "Color3B", "Color4B", "Texture2D", "SpriteFrame", "String", "Dictionary", "EditBox",
    "EditBoxDelegate", "FontDefinition", "TextAlignment", "VerticalTextAlignment",
    -- types scripts can only receive
    "GLubyte", "size_t", "wchar_t", "wstring", "HTTP_CallFunc",
}

function pre_output_hook(package)
    _usertype["LUA_FUNCTION"] = nil
    _usertype["LUA_INT_ARRAY"] = nil
    for _, name in ipairs(declaredTypes) do
        _usertype[name] = name
    end
end
