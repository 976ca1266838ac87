-- The fog layer and the two labels as scripts drive them: every operation, the
-- settings records and the argument errors.
local t = require "testing"

local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)

-- A texture to make the fog from: a render target's.
local canvas = RenderTexture:create(64, 64)
local texture = canvas:getSprite():getTexture()

-- CZBattleFog
local fog = CZBattleFog:create()
t.check("CZBattleFog:create gives a layer", fog ~= nil)
t.equal("no grid yet", 0, fog:getQuadsToDraw())
t.equal("initWithTexture answers true", true, fog:initWithTexture(texture, 4, 3, 32, 32))
t.equal("content width is columns x tile width", 128, fog:getContentSize().width)
t.equal("content height is rows x tile height", 96, fog:getContentSize().height)
t.equal("one quad a cell", 12, fog:getQuadsToDraw())
t.equal("a fog is an atlas node", 32, fog:getItemWidth())
fog:setTileSpritePos(1, 32, 0)
fog:setTile(1, Point(3, 2))
fog:setTile(1, Point(4, 0))
fog:setTileRange(3, { 0, 1, 0 }, { 0, 0, 0 }, { 1, 2, 3 })
fog:setTileRange(10, { 0 }, { 1, 2 }, { 1, 2, 3 })
fog:setTileSpritePos(16, 0, 0)
t.equal("zero columns are refused", false, fog:initWithTexture(texture, 0, 3, 32, 32))
t.equal("and the grid stays", 12, fog:getQuadsToDraw())
t.equal("re-initialising resizes", true, fog:initWithTexture(texture, 2, 2, 8, 8))
t.equal("to the new grid", 4, fog:getQuadsToDraw())
t.equal("a fog without a texture is refused", false, CZBattleFog:create():initWithTexture(nil, 2, 2, 8, 8))
scene:addChild(fog)
t.equal("the same fog comes back from the scene", true, rawequal(fog, scene:getChildren()[1]))
t.contains("setTileRange wants tables",
    t.errorOf(fog.setTileRange, fog, 1, { 0 }, "x", { 0 }), "error in function 'setTileRange'.")
t.contains("nil is not a table",
    t.errorOf(fog.setTileRange, fog, 1, nil, { 0 }, { 0 }), "error in function 'setTileRange'.")
t.contains("setTile wants a point",
    t.errorOf(fog.setTile, fog, 1, 2), "error in function 'setTile'.")
t.contains("a method called with the class table raises its argument error",
    t.errorOf(CZBattleFog.setTile, CZBattleFog, 1, Point(0, 0)), "error in function 'setTile'.")
t.contains("surplus arguments are refused",
    t.errorOf(fog.setTileSpritePos, fog, 1, 2, 3, 4), "error in function 'setTileSpritePos'.")

-- cyFontDefinition and CYLabelTTF
local cy = cyFontDefinition:new_local()
t.equal("m_underline starts false", false, cy.m_underline)
cy.m_underline = true
t.equal("m_underline is writable", true, cy.m_underline)
t.contains("m_underline takes booleans only",
    t.errorOf(function() cy.m_underline = 1 end), "invalid type in variable assignment.")
local called = cyFontDefinition()
t.equal("calling the class makes a record", false, called.m_underline)

local label = CYLabelTTF:create("Quit", "", 24)
t.check("create(text, font, size)", label ~= nil and label:getString() == "Quit")
t.equal("the underline starts off", false, label.m_underlineEnabled)
label:setCyTextDefinition(cy)
t.equal("setCyTextDefinition turns it on", true, label.m_underlineEnabled)
label:setCyTextDefinition(cyFontDefinition())
t.equal("a definition without it keeps it", true, label.m_underlineEnabled)
label:setCyTextDefinition(nil)
t.equal("nil is accepted and ignored", true, label.m_underlineEnabled)
label:disableUnderline()
t.equal("disableUnderline with its default", false, label.m_underlineEnabled)
label:enableUnderline(false)
t.equal("enableUnderline(false) turns it on without rendering", true, label.m_underlineEnabled)
label:_updateWithCyTextDefinition(cyFontDefinition(), true)
t.equal("_updateWithCyTextDefinition keeps it", true, label.m_underlineEnabled)
label.m_underlineEnabled = false
t.equal("m_underlineEnabled is writable", false, label.m_underlineEnabled)
label:enableUnderline()
local copy = CYLabelTTF:create(label)
t.check("the copy is another label", copy ~= nil and not rawequal(copy, label))
t.equal("with the text", "Quit", copy:getString())
t.equal("and the underline", true, copy.m_underlineEnabled)
t.equal("create()", "", CYLabelTTF:create():getString())
local boxed = CYLabelTTF:create("a", "", 20, Size(60, 30), TextAlignment.LEFT)
t.equal("the five-argument form", TextAlignment.LEFT, boxed:getHorizontalAlignment())
t.equal("with vertical alignment top", VerticalTextAlignment.TOP, boxed:getVerticalAlignment())
local six = CYLabelTTF:create("a", "", 20, Size(60, 30), TextAlignment.RIGHT, VerticalTextAlignment.BOTTOM)
t.equal("the six-argument form", VerticalTextAlignment.BOTTOM, six:getVerticalAlignment())
local font = FontDefinition()
font.m_fontSize = 30
local defined = CYLabelTTF:createWithFontDefinition("Defined", font)
t.equal("createWithFontDefinition", 30, defined:getFontSize())
local made = CYLabelTTF:new()
t.equal("initWithStringAndCyTextDefinition", true, made:initWithStringAndCyTextDefinition("Made", font, cy))
t.equal("takes the text", "Made", made:getString())
t.equal("and the underline", true, made.m_underlineEnabled)
scene:addChild(made)
made:delete()
t.equal("a label deleted by the script stays with its parent", 2, scene:getChildrenCount())
t.contains("create wants a label, not nil", t.errorOf(CYLabelTTF.create, CYLabelTTF, nil), "error in function 'create'.")
t.contains("the underline flag wants a boolean",
    t.errorOf(label.enableUnderline, label, "yes"), "error in function 'enableUnderline'.")

-- cxFontStroke, cxFontDefinition and CXLabelTTF
local stroke = cxFontStroke:new_local()
t.equal("the stroke starts off", false, stroke.m_strokeEnabled)
stroke.m_strokeEnabled = true
stroke.m_strokeColor = Color3B(255, 0, 0)
stroke.m_strokeSize = 2
t.equal("m_strokeColor is writable", 255, stroke.m_strokeColor.r)
t.equal("m_strokeSize is writable", 2, stroke.m_strokeSize)
t.contains("m_strokeColor takes a colour",
    t.errorOf(function() stroke.m_strokeColor = 3 end), "invalid type in variable assignment.")
local cx = cxFontDefinition()
cx.m_stroke = stroke
t.equal("m_stroke takes a stroke record", true, cx.m_stroke.m_strokeEnabled)
t.equal("by value", 2, cx.m_stroke.m_strokeSize)
cx.m_stroke.m_strokeSize = 3
t.equal("its fields are writable in place", 3, cx.m_stroke.m_strokeSize)
t.contains("m_stroke takes a stroke record only",
    t.errorOf(function() cx.m_stroke = cy end), "invalid type in variable assignment.")

local title = CXLabelTTF:create()
t.equal("no label yet", nil, title:getLabel())
local inner = title:createLabel()
t.equal("getLabel answers the made label", true, rawequal(inner, title:getLabel()))
t.equal("not yet a child", 0, title:getChildrenCount())
inner:setString("Fog")
t.equal("initWithCxTextDefinition", true, title:initWithCxTextDefinition(cx))
t.equal("label and stroke are children", 2, title:getChildrenCount())
t.equal("the label lies at z-order 10", 10, inner:getZOrder())
local strokeNode
for _, child in ipairs(title:getChildren()) do
    if not rawequal(child, inner) then strokeNode = child end
end
t.equal("the stroke lies at z-order 0", 0, strokeNode and strokeNode:getZOrder())
inner:setString("Fog of war")
title:update()
t.equal("update takes the stroke again", 2, title:getChildrenCount())
title:createStroke()
t.equal("createStroke replaces the old one", 2, title:getChildrenCount())
title:setCxTextDefinition(cxFontDefinition())
title:update()
t.equal("with the stroke off update removes it", 1, title:getChildrenCount())
title:setCxTextDefinition(nil)
t.equal("a nil definition is ignored", 1, title:getChildrenCount())
scene:addChild(title)
t.contains("update takes no arguments",
    t.errorOf(title.update, title, 1), "error in function 'update'.")
t.contains("a record is not a node",
    t.errorOf(CXLabelTTF.getLabel, cx), "error in function 'getLabel'.")

-- Local engine objects live until the end of the frame unless a parent keeps them.
local passing = CYLabelTTF:new_local()
local kept = CXLabelTTF()
scene:addChild(kept)
passing:delete()
-- delete gives up only a reference the script owns, and only once.
made:delete()
local held = CYLabelTTF:create("Held", "", 20)
scene:addChild(held)
held:delete()

-- A frame draws all of them.
fog:setTile(1, Point(1, 1))
director:mainLoop()
t.equal("the scene holds the fog, the labels, the title and the kept nodes", 5, scene:getChildrenCount())
t.equal("a created label its parent holds outlives a delete", "Held", held:getString())
t.equal("so does one made by new and deleted twice", "Made", made:getString())
t.contains("a local label nobody kept is gone after the frame",
    t.errorOf(passing.getString, passing), "live object")
t.equal("a local node its parent kept lives on", 0, kept:getChildrenCount())

t.finish()
