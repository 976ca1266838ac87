-- CZScale9Sprite as scripts see it: every creator and initialiser, sizes and
-- insets, colour, effects on the pieces, and argument errors.
local t = require "testing"

SpriteFrameCache:getInstance():addSpriteFramesWithFile("img/pieces.plist")
local frames = SpriteFrameCache:getInstance()

local function size(label, w, h, value)
    t.equal(label .. " width", w, value.width)
    t.equal(label .. " height", h, value.height)
end

local function rect(label, x, y, w, h, value)
    t.equal(label .. " x", x, value.origin.x)
    t.equal(label .. " y", y, value.origin.y)
    t.equal(label .. " width", w, value.size.width)
    t.equal(label .. " height", h, value.size.height)
end

-- Creators: the overloads in the order they are tried.
local creators = {
    { "create()", function() return CZScale9Sprite:create() end, 0, 0 },
    { "create(file)", function() return CZScale9Sprite:create("img/panel.png") end, 90, 60 },
    { "create(insets, file)", function() return CZScale9Sprite:create(Rect(10, 10, 70, 40), "img/panel.png") end, 90, 60 },
    { "create(file, rect)", function() return CZScale9Sprite:create("img/panel.png", Rect(0, 0, 45, 30)) end, 45, 30 },
    { "create(file, rect, insets)",
        function() return CZScale9Sprite:create("img/panel.png", Rect(0, 0, 45, 30), Rect(5, 5, 35, 20)) end, 45, 30 },
    { "createWithSpriteFrame(frame)",
        function() return CZScale9Sprite:createWithSpriteFrame(frames:spriteFrameByName("button.png")) end, 30, 20 },
    { "createWithSpriteFrame(frame, insets)", function()
        return CZScale9Sprite:createWithSpriteFrame(frames:spriteFrameByName("button.png"), Rect(2, 2, 26, 16))
    end, 30, 20 },
    { "createWithSpriteFrameName(name)", function() return CZScale9Sprite:createWithSpriteFrameName("turned.png") end, 20, 40 },
    { "createWithSpriteFrameName(name, insets)",
        function() return CZScale9Sprite:createWithSpriteFrameName("turned.png", Rect(4, 4, 12, 32)) end, 20, 40 },
    { "new()", function() return CZScale9Sprite:new() end, 0, 0 },
}
for _, case in ipairs(creators) do
    local node = case[2]()
    t.equal(case[1] .. " makes a CZScale9Sprite", "CZScale9Sprite", tolua.type(node))
    if node then size(case[1] .. " original size", case[3], case[4], node:getOriginalSize()) end
end
t.equal("an unknown frame name gives nil", nil, CZScale9Sprite:createWithSpriteFrameName("nope.png"))
t.equal("a nil frame gives nil", nil, CZScale9Sprite:createWithSpriteFrame(nil))

-- Initialisers on a fresh node.
local inits = {
    { "initWithFile(file)", function(n) return n:initWithFile("img/panel.png") end, 90 },
    { "initWithFile(insets, file)", function(n) return n:initWithFile(Rect(1, 1, 88, 58), "img/panel.png") end, 90 },
    { "initWithFile(file, rect)", function(n) return n:initWithFile("img/panel.png", Rect(0, 0, 60, 30)) end, 60 },
    { "initWithFile(file, rect, insets)",
        function(n) return n:initWithFile("img/panel.png", Rect(0, 0, 60, 30), Rect(3, 3, 54, 24)) end, 60 },
    { "initWithBatchNode(batch, rect, insets)", function(n)
        return n:initWithBatchNode(SpriteBatchNode:create("img/panel.png", 9), Rect(0, 0, 50, 50), Rect())
    end, 50 },
    { "initWithBatchNode(batch, rect, rotated, insets)", function(n)
        return n:initWithBatchNode(SpriteBatchNode:create("img/panel.png", 9), Rect(0, 0, 40, 20), true, Rect())
    end, 40 },
    { "initWithBatchNode(nil, ...)", function(n) return n:initWithBatchNode(nil, Rect(), Rect()) end, 0 },
    { "initWithSpriteFrame(frame)", function(n) return n:initWithSpriteFrame(frames:spriteFrameByName("button.png")) end, 30 },
    { "initWithSpriteFrame(frame, insets)",
        function(n) return n:initWithSpriteFrame(frames:spriteFrameByName("button.png"), Rect(1, 1, 28, 18)) end, 30 },
    { "initWithSpriteFrameName(name)", function(n) return n:initWithSpriteFrameName("button.png") end, 30 },
    { "initWithSpriteFrameName(name, insets)",
        function(n) return n:initWithSpriteFrameName("button.png", Rect(1, 1, 28, 18)) end, 30 },
    { "init()", function(n) return n:init() end, 0 },
}
for _, case in ipairs(inits) do
    local node = CZScale9Sprite:new()
    t.equal(case[1] .. " succeeds", true, case[2](node))
    t.equal(case[1] .. " width", case[3], node:getOriginalSize().width)
end
t.equal("initWithSpriteFrameName of an unknown name fails", false, CZScale9Sprite:new():initWithSpriteFrameName("nope.png"))

-- Sizes and insets.
local panel = CZScale9Sprite:create("img/panel.png")
rect("zero insets as given", 0, 0, 0, 0, panel:getCapInsets())
panel:setPreferredSize(Size(200, 100))
size("preferred size", 200, 100, panel:getPreferredSize())
size("content size follows", 200, 100, panel:getContentSize())
panel:visit()
panel:setInsetLeft(10)
t.equal("getInsetLeft", 10, panel:getInsetLeft())
rect("left inset 10 alone", 10, 0, 80, 60, panel:getCapInsets())
size("single insets keep the content size", 200, 100, panel:getContentSize())
panel:setInsetTop(5)
panel:setInsetRight(15)
panel:setInsetBottom(20)
t.equal("getInsetTop", 5, panel:getInsetTop())
t.equal("getInsetRight", 15, panel:getInsetRight())
t.equal("getInsetBottom", 20, panel:getInsetBottom())
rect("four single insets", 10, 5, 65, 35, panel:getCapInsets())
panel:setCapInsets(Rect(5, 5, 80, 50))
rect("setCapInsets", 5, 5, 80, 50, panel:getCapInsets())
panel:setContentSize(Size(150, 75))
size("setContentSize", 150, 75, panel:getContentSize())
panel:setSpriteFrame(frames:spriteFrameByName("button.png"))
size("setSpriteFrame resets the size", 30, 20, panel:getContentSize())
t.equal("and the single insets", 0, panel:getInsetLeft())
t.equal("updateWithBatchNode", true,
    panel:updateWithBatchNode(SpriteBatchNode:create("img/panel.png", 9), Rect(0, 0, 90, 60), false, Rect()))
size("updateWithBatchNode takes the rectangle's size", 90, 60, panel:getOriginalSize())
local resized = panel:resizableSpriteWithCapInsets(Rect(20, 20, 50, 20))
rect("resizableSpriteWithCapInsets", 20, 20, 50, 20, resized:getCapInsets())
size("of the same image", 90, 60, resized:getOriginalSize())

-- Colour and effects reach the pieces.
panel:setOpacity(100)
t.equal("opacity", 100, panel:getOpacity())
panel:setColor(Color3B(10, 20, 30))
t.equal("colour", 20, panel:getColor().g)
panel:setOpacityModifyRGB(true)
t.equal("isOpacityModifyRGB", true, panel:isOpacityModifyRGB())
panel:setBrightness(30)
t.equal("brightness on the pieces", 30, panel:getBrightness())
t.equal("shader type of the pieces", CZSprite.sstBrightness, panel:getShaderType())
panel:setContrast(-20)
t.equal("contrast clears brightness", 0, panel:getBrightness())
t.equal("contrast", -20, panel:getContrast())
panel:setSaturation(70)
t.equal("saturation", 70, panel:getSaturation())
panel:setBlurSize(9)
t.equal("blur is clamped", 3, panel:getBlurSize())
panel:setGrayed(true)
t.equal("grey", true, panel:getGrayed())
local centre = panel:getChildren()[1]:getChildren()[1]
t.equal("the pieces are CZSprites", "CZSprite", tolua.type(centre))
t.equal("every piece carries the effect", true, centre:getGrayed())
panel:setCapInsets(Rect(1, 1, 88, 58))
t.equal("a rebuild drops the effect", false, panel:getGrayed())
local empty = CZScale9Sprite:create()
empty:setBrightness(50)
t.equal("without an image the effect getters give 0", 0, empty:getBrightness())
t.equal("and no effect", CZSprite.sstNone, empty:getShaderType())

-- Argument errors.
local errors = {
    { "create wants text or rectangles", function() CZScale9Sprite:create(false) end, "error in function 'create'." },
    { "setPreferredSize refuses nil", function() panel:setPreferredSize(nil) end, "error in function 'setPreferredSize'." },
    { "setCapInsets wants a rectangle", function() panel:setCapInsets(Size(1, 1)) end, "error in function 'setCapInsets'." },
    { "setInsetLeft wants a number", function() panel:setInsetLeft("x") end, "error in function 'setInsetLeft'." },
    { "initWithBatchNode wants a batch", function() CZScale9Sprite:new():initWithBatchNode(Node:create(), Rect(), Rect()) end,
        "error in function 'initWithBatchNode'." },
    { "a method wants an object", function() CZScale9Sprite.getOriginalSize(CZScale9Sprite) end,
        "error in function 'getOriginalSize'." },
}
for _, case in ipairs(errors) do
    t.contains(case[1], t.errorOf(case[2]), case[3])
end

t.finish()
