-- CZSprite and its nine actions as scripts see them: constants, creators,
-- effect setters, argument errors, and the actions run over frames.
local t = require "testing"

local constants = { sstNone = 0, sstGray = 1, sstBlur = 2, sstBrightness = 3, sstContrast = 4,
    sstSaturation = 5 }
for name, value in pairs(constants) do
    t.equal("CZSprite." .. name, value, CZSprite[name])
end

-- Creators.
SpriteFrameCache:getInstance():addSpriteFramesWithFile("img/pieces.plist")
local texture = TextureCache:getInstance():addImage("img/panel.png")
local made = {
    { "create()", function() return CZSprite:create() end, 0, 0 },
    { "create(file)", function() return CZSprite:create("img/panel.png") end, 90, 60 },
    { "create(file, rect)", function() return CZSprite:create("img/panel.png", Rect(0, 0, 30, 20)) end, 30, 20 },
    { "createWithTexture(texture)", function() return CZSprite:createWithTexture(texture) end, 90, 60 },
    { "createWithTexture(texture, rect)",
        function() return CZSprite:createWithTexture(texture, Rect(5, 5, 10, 12)) end, 10, 12 },
    { "createWithSpriteFrame(frame)", function()
        return CZSprite:createWithSpriteFrame(SpriteFrameCache:getInstance():spriteFrameByName("button.png"))
    end, 30, 20 },
    { "createWithSpriteFrameName(name)", function() return CZSprite:createWithSpriteFrameName("turned.png") end, 20, 40 },
    { "new()", function() return CZSprite:new() end, 0, 0 },
}
for _, case in ipairs(made) do
    local label, make, w, h = case[1], case[2], case[3], case[4]
    local sprite = make()
    t.equal(label .. " makes a CZSprite", "CZSprite", tolua.type(sprite))
    if sprite then
        t.equal(label .. " width", w, sprite:getContentSize().width)
        t.equal(label .. " height", h, sprite:getContentSize().height)
        t.equal(label .. " has no effect", CZSprite.sstNone, sprite:getShaderType())
    end
end
t.equal("a missing image gives nil", nil, CZSprite:create("img/none.png"))
t.equal("an unknown frame name gives nil", nil, CZSprite:createWithSpriteFrameName("nope.png"))
t.equal("a nil frame gives nil", nil, CZSprite:createWithSpriteFrame(nil))
local one, two = CZSprite:create(), CZSprite:create()
t.check("two creates give two objects", not rawequal(one, two))
local parent = Node:create()
parent:addChild(one, 0, 5)
t.check("the same sprite pushed again is the same value", rawequal(parent:getChildByTag(5), one))

-- Setters: clamps, one effect at a time, equality.
local s = CZSprite:create("img/panel.png")
t.equal("a new sprite is not grey", false, s:getGrayed())
s:setBrightness(250)
t.equal("brightness is clamped to 100", 100, s:getBrightness())
t.equal("and switches brightness on", CZSprite.sstBrightness, s:getShaderType())
s:setSaturation(50)
t.equal("saturation clears brightness", 0, s:getBrightness())
t.equal("saturation is in force", CZSprite.sstSaturation, s:getShaderType())
s:setBrightness(0)
t.equal("brightness 0 equals the stored 0: saturation stays", 50, s:getSaturation())
s:setContrast(-101)
t.equal("contrast is clamped to -100", -100, s:getContrast())
t.equal("contrast in force", CZSprite.sstContrast, s:getShaderType())
s:setBlurSize(5)
t.equal("blur is clamped to 3", 3, s:getBlurSize())
t.equal("blur in force", CZSprite.sstBlur, s:getShaderType())
s:setGrayed(false)
t.equal("grey off over a blur changes nothing", CZSprite.sstBlur, s:getShaderType())
s:setGrayed(true)
t.equal("grey on", true, s:getGrayed())
t.equal("grey clears the blur", 0, s:getBlurSize())
s:setGrayed(false)
t.equal("grey off is no effect", CZSprite.sstNone, s:getShaderType())

-- Argument errors.
local errors = {
    { "setBrightness wants a number", function() s:setBrightness("x") end, "error in function 'setBrightness'." },
    { "setGrayed wants a boolean", function() s:setGrayed(1) end, "error in function 'setGrayed'." },
    { "create wants text", function() CZSprite:create(true) end, "error in function 'create'." },
    { "create refuses surplus arguments",
        function() CZSprite:create("img/panel.png", Rect(0, 0, 1, 1), 3) end, "error in function 'create'." },
    { "a method wants an object", function() CZSprite.getGrayed(CZSprite) end, "error in function 'getGrayed'." },
    { "createWithTexture wants a texture", function() CZSprite:createWithTexture("x") end,
        "error in function 'createWithTexture'." },
    { "CZActionGray wants a boolean", function() CZActionGray:create(1) end, "error in function 'create'." },
    { "CZActionBrightnessTo wants two numbers", function() CZActionBrightnessTo:create(1) end,
        "error in function 'create'." },
    { "CZActionBlurSize wants a number", function() CZActionBlurSize:create(true) end, "error in function 'create'." },
}
for _, case in ipairs(errors) do
    t.contains(case[1], t.errorOf(case[2]), case[3])
end

-- The actions over real frames, one after the other in a sequence.
local scene = Scene:create()
Director:getInstance():replaceScene(scene)
local target = CZSprite:create("img/panel.png")
scene:addChild(target)
local function checkpoint(label, f)
    return CallFunc:create(function() f(label) end)
end
target:runAction(Sequence:create(
    CZActionBrightnessTo:create(0.1, 25),
    checkpoint("CZActionBrightnessTo reaches its target", function(label)
        t.equal(label, 25, target:getBrightness())
    end),
    CZActionContrast:create(40),
    checkpoint("CZActionContrast sets at once", function(label)
        t.equal(label, 40, target:getContrast())
        t.equal("and clears brightness", 0, target:getBrightness())
    end),
    CZActionContrastTo:create(0.1, -20),
    checkpoint("CZActionContrastTo reaches its target", function(label)
        t.equal(label, -20, target:getContrast())
    end),
    CZActionSaturation:create(-30),
    CZActionSaturationTo:create(0.1, 60),
    checkpoint("CZActionSaturationTo reaches its target", function(label)
        t.equal(label, 60, target:getSaturation())
    end),
    CZActionBrightness:create(-10),
    checkpoint("CZActionBrightness sets at once", function(label)
        t.equal(label, -10, target:getBrightness())
    end),
    CZActionBlurSize:create(0.5),
    CZActionBlurSizeTo:create(0.1, 1.5),
    checkpoint("CZActionBlurSizeTo reaches its target", function(label)
        t.equal(label, 1.5, target:getBlurSize())
    end),
    CZActionGray:create(true),
    checkpoint("CZActionGray switches grey on", function(label)
        t.equal(label, CZSprite.sstGray, target:getShaderType())
    end),
    CZActionGray:create(false),
    checkpoint("CZActionGray switches grey off", function(label)
        t.equal(label, CZSprite.sstNone, target:getShaderType())
        t.finish()
    end)))
