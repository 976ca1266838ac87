-- The store bridges as a game script sees them: records, constants, passport
-- helpers, handlers, and login and payment round trips through the desktop's
-- sandbox stores (outcomes in outcomes.properties).
local t = require "testing"

-- Records and constants.
local info = XYPayInfo:new()
t.equal("a new XY record starts with session 0", "0", info.mSid)
t.equal("and the other fields empty", "", info.mCard_pass)
info.mProduct_name = "宝石"
t.equal("fields take texts", "宝石", info.mProduct_name)
local dk = DKPayInfo()
t.equal("records can be made by calling the class", "", dk.pay_des)
t.equal("PayInfo has the access token field", "", PayInfo:new().access_token)
t.equal("YYHPayInfo", "", YYHPayInfo:new_local().product_price)
t.equal("XiaoMiPayInfo", "", XiaoMiPayInfo:new().product_name)
t.equal("91 toolbar constants", 6, SDK91Serv.ToolBarAtBottomRight)
t.equal("91 pay constants", 4, SDK91Serv.PayAsyncEnter)
t.equal("91 pay success is 0", 0, SDK91Serv.PaySuccess)

-- Every member under its own name.
local handlers = { "getScriptHandler", "setScriptHandler", "unsetScriptHandler",
    "getPayCheckScriptHandler", "setPayCheckScriptHandler", "unsetPayCheckScriptHandler" }
local members = {
    SinaWeiboServ = { "init", "login", "logout", "sharedSinaWeiboServ" },
    CPurchaseServ = { "init", "canMakePurchases", "buyProduct", "sharedPurchaseServ" },
    SDK91Serv = { "getInstance", "init", "isInited", "login", "isLogin", "logout", "exitGame",
        "payCost", "switchAccount", "showAcountManage", "pause", "OpenForum", "OpenWebsite",
        "setNdToolbarStyle" },
    SDK360Serv = { "new", "new_local", "delete", "shareSDK360Serv", "init", "Login", "isLogin",
        "switchAccount", "exitGame", "setPayInfo", "payCost", "AntiAddictionQuery",
        "RealNameRegister", "getFinishScripHandler", "setFinishScriptHandler",
        "unsetFinishScriptHandler", "isInited" },
    SDKWDServ = { "getInstance", "init", "login", "loginout", "PayCost", "exitGame" },
    SDKXYServ = { "getInstance", "Login", "ClearLoginData", "setPayInfo", "doPay", "exitGame" },
    SDKDKServ = { "shareSDKDKServ", "Login", "isLogin", "Logout", "setPayInfo", "doPay",
        "exitGame", "accountManager" },
    SDKYYHServ = { "shareSDKYYHServ", "Login", "isLogin", "Logout", "setPayInfo", "doPay",
        "exitGame", "accountManager" },
    SDKDJServ = { "getInstance", "init", "login", "logout", "PayCost", "exitGame" },
    SDKXiaoMiServ = { "shareSDKXiaoMiServ", "Login", "isLogin", "setPayInfo", "doPay", "exitGame" },
    SDKUCServ = { "getInstance", "init", "Login", "logout", "CreateFloatMenu", "PayCost",
        "exitGame" },
    XYPassportMgr = { "GetSigString", "GetCurrentIP", "GetMD5String", "url_encode" },
}
for class, names in pairs(members) do
    if class:find("^SDK") then
        for _, name in ipairs(handlers) do names[#names + 1] = name end
    end
    local missing = {}
    for _, name in ipairs(names) do
        if type(_G[class][name]) ~= "function" then missing[#missing + 1] = name end
    end
    t.equal(class .. " has every member", "", table.concat(missing, ", "))
end

-- Numbers, booleans and texts reach the Java side through the binding.
t.equal("setNdToolbarStyle takes a constant", nil, t.errorOf(function()
    SDK91Serv:getInstance():setNdToolbarStyle(SDK91Serv.ToolBarAtTopLeft)
end))
t.equal("CreateFloatMenu takes two numbers and a flag", nil, t.errorOf(function()
    SDKUCServ:getInstance():CreateFloatMenu(1.5, 2, true)
end))
t.equal("the Downjoy PayCost takes its amount second", nil, t.errorOf(function()
    SDKDJServ:getInstance():PayCost("gem", 9.5, "x")
end))
t.equal("the 360 payCost answers an empty text", "", SDK360Serv:shareSDK360Serv():payCost(true, false, true))
t.contains("setPayInfo takes only its own record",
    t.errorOf(function() SDKDKServ:shareSDKDKServ():setPayInfo(XYPayInfo:new()) end), "setPayInfo")

-- Passport helpers.
t.equal("url_encode", "x%3d1%26y+z", XYPassportMgr:url_encode("x=1&y z"))
t.equal("GetMD5String", "900150983cd24fb0d6963f7d28e17f72", XYPassportMgr:GetMD5String("abc"))
t.equal("GetSigString sorts its parts", XYPassportMgr:GetSigString("a=1&b=2"),
    XYPassportMgr:GetSigString("b=2&a=1"))
t.equal("GetCurrentIP", "127.0.0.1", XYPassportMgr:GetCurrentIP())
t.equal("no in-app purchases", false, CPurchaseServ:sharedPurchaseServ():canMakePurchases())
t.equal("Sina Weibo starts", true, SinaWeiboServ:sharedSinaWeiboServ():init())

-- Handlers.
local xy = SDKXYServ:getInstance()
t.equal("no handler at first", 0, xy:getScriptHandler())
t.contains("a handler must be a function",
    t.errorOf(xy.setScriptHandler, xy, "not a function"), "setScriptHandler")
local qihoo = SDK360Serv:new()
qihoo:setFinishScriptHandler(function() end)
t.check("a script-made 360 bridge keeps its own finish handler", qihoo:getFinishScripHandler() > 0)
qihoo:delete()

-- Round trips, one after another: XY login fails, then succeeds; its payments
-- fail, fail with code 7, then succeed; Duoku's login is cancelled; the 91
-- payment answers code 3.
local steps = {}
local function step(name) steps[#steps + 1] = name end

local function finish()
    t.equal("every answer came, in order",
        "xy login fail,xy login ok,xy pay fail,xy pay 7,xy pay ok,dk login cancel,91 pay 3,uc logout",
        table.concat(steps, ","))
    t.finish()
end

-- A UC logout runs the game's logout script from the archive, a moment later.
local function ucLogout()
    local returned = false
    UC_LOGOUT_RAN = function()
        t.check("the UC logout script runs after the logout call returned", returned)
        step("uc logout")
        finish()
    end
    SDKUCServ:getInstance():logout()
    returned = true
end

local function ndPay()
    local nd = SDK91Serv:getInstance()
    nd:setPayCheckScriptHandler(function(code, order, message)
        t.equal("91 pay code", 3, code)
        t.check("91 pay order id", type(order) == "string" and #order > 0)
        step("91 pay " .. code)
        ucLogout()
    end)
    local serial = nd:payCost("gem", "Gem", "x", 6)
    t.check("91 payCost answers the order serial at once", #serial > 0)
end

local function dkLogin()
    local duoku = SDKDKServ:shareSDKDKServ()
    duoku:setScriptHandler(function(ok, a, b, c)
        t.equal("cancelled Duoku login", false, ok)
        t.check("with nil texts", a == nil and b == nil and c == nil)
        step("dk login cancel")
        ndPay()
    end)
    duoku:Login()
end

local pays = 0
local function pay()
    local record = XYPayInfo:new()
    record.mPay_RMB = "6"
    record.mProduct_name = "Gem"
    record.mProduct_count = "1"
    record.mCard_pass = "CARDPASS-sandbox"
    xy:setPayInfo(record)
    xy:doPay()
end

xy:setPayCheckScriptHandler(function(code, message, order)
    pays = pays + 1
    if pays == 1 then
        t.equal("a failed XY payment gives its code", 1, code)
        t.check("and two empty texts", message == "" and order == "")
        step("xy pay fail")
        pay()
    elseif pays == 2 then
        t.equal("an XY error code reaches the script", 7, code)
        step("xy pay 7")
        pay()
    else
        t.equal("a good XY payment gives 0", 0, code)
        t.check("and the order id", type(order) == "string" and order:find("^XY%-") ~= nil, order)
        step("xy pay ok")
        dkLogin()
    end
end)

local logins = 0
xy:setScriptHandler(function(ok, uid, token, text)
    logins = logins + 1
    if logins == 1 then
        t.equal("the first XY login fails", false, ok)
        t.check("with nil user and token", uid == nil and token == nil)
        t.equal("and its reason", "login failed", text)
        step("xy login fail")
        xy:Login()
    else
        t.equal("the second XY login succeeds", true, ok)
        t.check("with a user id", type(uid) == "string" and #uid > 0)
        t.check("and a session token", type(token) == "string" and #token > 0)
        step("xy login ok")
        pay()
    end
end)
t.check("a handler set from a script is held", xy:getScriptHandler() > 0)
xy:Login()
t.equal("the answer never comes inside the call", 0, logins)
