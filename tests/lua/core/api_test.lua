-- The registered classes as scripts see them: constants, calling forms,
-- overloads, argument errors and results.
local t = require "testing"

-- Constants are numbers.
t.equal("CGameUtility.MsgResultYes", 3, CGameUtility.MsgResultYes)
t.equal("CGameUtility.mbbtnRetryCanel", 3, CGameUtility.mbbtnRetryCanel)
t.equal("CGameUtility.MsgResultNo", 4, CGameUtility.MsgResultNo)
t.equal("DeceiveStatus.ConnWiFi", 1, DeceiveStatus.ConnWiFi)
t.equal("DeceiveStatus.NoNetWork", 0, DeceiveStatus.NoNetWork)
t.equal("constants are numbers", "number", type(DeceiveStatus.Conn3G))
t.equal("HttpGetFile.eReceiveFailed", 8, HttpGetFile.eReceiveFailed)

-- Overloads: the one-argument text conversions answer the result and the argument.
local converted, argument = CZConvert:g2u("text")
t.equal("CZConvert.g2u converts nothing", "text", converted)
t.equal("and hands its argument back", "text", argument)
local u, same = CGameUtility:u2g("plain")
t.equal("CGameUtility.u2g with one text", "plain", u)
t.equal("returns its argument too", "plain", same)
t.contains("the four-argument form wants size_t objects",
    t.errorOf(CGameUtility.g2u, CGameUtility, "in", 2, "out", 3), "error in function 'g2u'.")

-- Argument checks and their texts.
t.equal("a wrong type names the argument and the expected type",
    "error in function 'Degree360'.\n     argument #2 is 'string'; 'number' expected.\n",
    t.errorOf(CGameUtility.Degree360, CGameUtility, "x"))
t.equal("surplus arguments are refused",
    "error in function 'Degree360'.\n     argument #3 is 'number'; '[no object]' expected.\n",
    t.errorOf(CGameUtility.Degree360, CGameUtility, 1, 2))
t.contains("a static member wants the class table first",
    t.errorOf(CGameUtility.Degree360, 5), "error in function 'Degree360'.\n     argument #1 is ")
t.contains("a method called with the class table raises its argument error",
    t.errorOf(DeceiveStatus.getBatteryLeve, DeceiveStatus), "error in function 'getBatteryLeve'.")
t.equal("a method on a null object names itself", true,
    string.find(t.errorOf(CZLogger.writeline, nil, "x") or "", "invalid 'self' in function 'writeline'", 1, true) ~= nil)

local version = CZVersion:new_local()
t.contains("a wrong type assigned to a variable is refused",
    t.errorOf(function() version.m_major = "x" end), "invalid type in variable assignment.")
version.m_major = 7
t.equal("variables read and write as fields", 7, version.m_major)

-- Results.
t.equal("Degree360(-30)", 330, CGameUtility:Degree360(-30))
t.equal("Degree360(725)", 5, CGameUtility:Degree360(725))
t.equal("limit clamps high", 3, CGameUtility:limit(5, 0, 3))
t.equal("limit clamps low", 0, CGameUtility:limit(-5, 0, 3))
local a, b = Point(1, 2), Point(3, 4)
t.equal("ccpCross", 1 * 4 - 2 * 3, CGameUtility:ccpCross(a, b))
t.equal("ccpEqual of equal points", true, CGameUtility:ccpEqual(a, Point(1, 2)))
t.equal("ccpEqual of different points", false, CGameUtility:ccpEqual(a, b))
t.equal("ccc3BEqual", true, CGameUtility:ccc3BEqual(Color3B(1, 2, 3), Color3B(1, 2, 3)))
t.equal("ccc3BEqual sees blue", false, CGameUtility:ccc3BEqual(Color3B(1, 2, 3), Color3B(1, 2, 4)))
for i = 1, 200 do
    local r = CGameUtility:random(10, 20)
    if r < 10 or r >= 20 then t.check("random stays in [a, b)", false, tostring(r)) break end
end
t.equal("getSystemTime is the wall clock", true, math.abs(CGameUtility:getSystemTime() - os.time()) < 5)
local united = CGameUtility:UnionRect(Rect(0, 0, 10, 10), Rect(5, -5, 10, 10))
t.equal("UnionRect width", 15, united.size.width)
t.equal("UnionRect origin y", -5, united.origin.y)
local node = Node:create()
node:setContentSize(Size(10, 20))
node:setPosition(Point(100, 100))
t.equal("getRect takes the node as centred", 90, CGameUtility:getRect(node).origin.y)
t.equal("getRect of nil is an empty rectangle", 0, CGameUtility:getRect(nil).size.width)
t.equal("GetTouchPoint of nil is the zero point", 0, CGameUtility:GetTouchPoint(nil).x)
local moved = Rect(1, 1, 2, 2)
CGameUtility:OffsetRect(moved, Point(3, 4))
t.equal("OffsetRect moves the rectangle in place", 5, moved.origin.y)
t.equal("getUTF8Length counts characters", 3, CGameUtility:getUTF8Length("\228\184\173\230\150\135\229\173\151"))
t.equal("stringSubUTF8", "bcd", CGameUtility:stringSubUTF8("abcdef", 1, 3))
local wide = CGameUtility:u2w((CZLuaEngine:defaultEngine():getfiledata("luaScript/archived/plain.lua")))
t.equal("u2w answers a wstring object", "userdata", type(wide))
t.equal("w2u answers a string object", 'return "plain"\n', CGameUtility:w2u(wide):getCString())
t.equal("myUTF8_to_UNICODE decodes no more than the string holds", 5,
    CGameUtility:myUTF8_to_UNICODE(nil, "h\195\169llo", 1000))
t.equal("myUTF8_to_UNICODE honours a shorter length", 1, CGameUtility:myUTF8_to_UNICODE(nil, "hello", 1))
t.equal("myUNICODE_to_UTF8 reads nothing from an object of unknown size", 0,
    CGameUtility:myUNICODE_to_UTF8("out", nil, 4))
local lightBlock = next(snapshot())
t.equal("IsUTF8 reads nothing of a block of unknown size", false, CGameUtility:IsUTF8(lightBlock, 4))
t.equal("IsUTF8 reads no further than a userdata's own size", "boolean",
    type(CGameUtility:IsUTF8(wide, 1000000)))

-- The plain function of AppUniqueID takes no class argument.
local colour = AppUniqueID.ccc4Fromcolorref(0x80FF0000)
t.equal("ccc4Fromcolorref red", 255, colour.r)
t.equal("ccc4Fromcolorref green", 0, colour.g)
t.equal("ccc4Fromcolorref alpha", 128, colour.a)
t.equal("GetAppNotificationDeviceToken is nil", nil, AppUniqueID:GetAppNotificationDeviceToken())
local id1, id2 = AppUniqueID:GetAppUniqueID(), AppUniqueID:GetAppUniqueID()
t.equal("two device ids are two objects", false, rawequal(id1, id2))
t.equal("with equal texts", id1:getCString(), id2:getCString())

-- Device services answered by the desktop Java side.
local status = DeceiveStatus:shareDeceiveStatus()
local ok, total, available, process = status:getMemoryStatus(0, 0, 0)
t.equal("getMemoryStatus answers true first", true, ok)
t.equal("then three numbers", "number number number",
    table.concat({ type(total), type(available), type(process) }, " "))
t.equal("getNetState ignores its text", status:getNetState("a"), status:getNetState("b"))
t.equal("the singletons are singletons", true, rawequal(status, DeceiveStatus:shareDeceiveStatus()))
t.equal("saveLogToFile answers true", true, CZProfiler:saveLogToFile("nowhere/profile.log"))
t.equal("DebugInfo is not in debug", false, DebugInfo:sharedDebugInfo():IsInDebug())
t.equal("Channel answers a text", "string", type(Channel:getInstance():getChannelID()))

-- Files.
local files = CZFileUtils:shareFileUtils()
local nothing, size = files:getFileData("no/such/file.txt")
t.equal("getFileData of an unreadable file is nil", nil, nothing)
t.equal("and the size comes back as it went in", 0, size)
local digest = files:getFileMD5("rvqapzd.bat")
t.check("getFileMD5 answers 32 lowercase hexadecimal digits", digest:match("^[0-9a-f]+$") and #digest == 32, digest)
local written = arg[1] .. "/written.txt"
t.equal("writeFileData writes", true, files:writeFileData(written, "abc", 3))
t.equal("writeFileData never reads past the string it is given", true,
    files:writeFileData(written, "xyz", 1000000))
local check = io.open(written, "rb")
t.equal("only the string's own bytes are written", "xyz", check and check:read("*a"))
if check then check:close() end
t.equal("no data with a length is refused", false, files:writeFileData(written, nil, 3))
check = io.open(written, "rb")
t.equal("and the file is left as it was", "xyz", check and check:read("*a"))
if check then check:close() end
local emptied = arg[1] .. "/emptied.txt"
t.equal("no data with no length writes an empty file", true, files:writeFileData(emptied, nil, 0))
check = io.open(emptied, "rb")
t.equal("which is empty", "", check and check:read("*a"))
if check then check:close() end
t.equal("recurseDirectory answers true", true, files:recurseDirectory(function() end, arg[1], "*"))

-- Objects the script owns.
local logPath = arg[1] .. "/script.log"
local logger = CZLogger:new_local()
t.equal("CZLogger.create opens the file", true, logger:create(logPath))
logger:writeline("first line")
local called = CZLogger()
t.equal("calling the class makes an object", "userdata", type(called))
t.equal("a logger that cannot open still works", false, called:create(arg[1] .. "/no/such/dir/x.log"))
called:writeline("goes nowhere")
local plain = CZLogger:new()
plain:delete()
local file = io.open(logPath, "rb")
t.equal("writeline writes a line", "first line\n", file and file:read("*a"))
if file then file:close() end

-- Engine objects keep one script value.
local parent, child = Node:create(), Node:create()
parent:addChild(child, 0, 7)
t.equal("a pushed engine object is the same script value", true, rawequal(child, parent:getChildByTag(7)))
t.equal("two creations are two objects", false, rawequal(Node:create(), Node:create()))

t.finish()
