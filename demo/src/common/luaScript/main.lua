-- The demo game: runs once the update screen is done. Release @VERSION@.
local VERSION = "@VERSION@"
local writable = FileUtils:getInstance():getWritablePath()

-- The mark tells a test (and the curious) which release's script ran.
local mark = io.open(writable .. "demo_mark.txt", "w")
if mark then
    mark:write(VERSION .. "\n")
    mark:close()
end
print("demo: main.lua of release " .. VERSION)

CZLuaEngine:defaultEngine():dofile("luaScript/game/intro.lua")

local director = Director:getInstance()
local size = director:getWinSize()
local scene = Scene:create()
local layer = Layer:create()
scene:addChild(layer)

local background = Sprite:create("img/ui/startgame/bkgrnd.jpg")
background:setAnchorPoint(Point(0, 0))
layer:addChild(background, -1)

local title = LabelTTF:create("qev demo " .. VERSION, "font/hbgz.TTF", 44)
title:setPosition(Point(size.width / 2, size.height - 140))
layer:addChild(title)

local intro = LabelTTF:create(DEMO_INTRO or "", "font/hbgz.TTF", 28)
intro:setPosition(Point(size.width / 2, size.height - 220))
layer:addChild(intro)

local hero = Sprite:create("img/game/hero.png")
hero:setPosition(Point(size.width / 2, size.height / 2))
hero:runAction(RepeatForever:create(Sequence:createWithTwoActions(
    MoveBy:create(1, Point(0, 120)), MoveBy:create(1, Point(0, -120)))))
layer:addChild(hero)

local quit = LabelTTF:create("Quit", "font/hbgz.TTF", 32)
quit:setPosition(Point(size.width - 70, size.height - 50))
layer:addChild(quit)

if DEMO_FOG then DEMO_FOG(layer, title, quit) end

-- A touch on "Quit" ends the game; any other touch moves the hero to the finger.
layer:registerScriptTouchHandler(function(event, x, y)
    if event == "began" and x > size.width - 140 and y > size.height - 100 then
        print("demo: quit")
        CGameUtility:exitgame(0)
        return true
    elseif event == "began" then
        if DEMO_FOG_TOUCH then DEMO_FOG_TOUCH(x, y) end
        hero:setPosition(Point(x, y))
        print(string.format("demo: touch at %d, %d", x, y))
        return true
    end
end)
layer:setTouchEnabled(true)
-- Pieces a release's own scripts add to the scene.
for _, add in ipairs(DEMO_PIECES or {}) do add(layer, size) end

if DEMO_ADD_SHOP then DEMO_ADD_SHOP(scene, size) end
director:replaceScene(scene)
