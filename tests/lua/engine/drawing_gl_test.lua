-- The drawable nodes, textures, frames and animations through the bindings, drawn
-- into a headless GL context.
local t = require('testing')

local director = Director:getInstance()
director:setAnimationInterval(0.25)
local scene = Scene:create()
director:runWithScene(scene)
t.frames(1)

t.equal('horizontal alignment values', 2, TextAlignment.RIGHT)
t.equal('vertical alignment values', 2, VerticalTextAlignment.BOTTOM)

local sprite = Sprite:create()
scene:addChild(sprite)
sprite:setFlipX(true)
t.check('a flipped sprite', sprite:isFlipX() and not sprite:isFlipY())
t.check('a child comes back as a Sprite', scene:getChildren()[1].isFlipX ~= nil)
t.check('a missing image makes no sprite', Sprite:create('no/such/image.png') == nil)
t.check('nor a texture', TextureCache:getInstance():addImage('no/such/image.png') == nil)

local label = LabelTTF:create('Hello', 'DejaVuSans.ttf', 24)
scene:addChild(label)
t.equal('label text', 'Hello', label:getString())
t.near('label font size', 24, label:getFontSize())
t.check('a label is a Sprite', label.setFlipX ~= nil)
local texture = label:getTexture()
t.check('the label rendered a texture', texture ~= nil and texture:getPixelsWide() > 0)
t.check('and has a size', label:getContentSize().width > 0)
label:setHorizontalAlignment(TextAlignment.LEFT)
t.equal('alignment set', TextAlignment.LEFT, label:getHorizontalAlignment())

local definition = FontDefinition()
definition.m_fontName = 'DejaVuSans.ttf'
definition.m_fontSize = 18
definition.m_alignment = TextAlignment.RIGHT
definition.m_fontFillColor = Color3B(200, 100, 50)
local fromDefinition = LabelTTF:createWithFontDefinition('Defined', definition)
local copy = fromDefinition:getTextDefinition()
t.equal('definition size', 18, copy.m_fontSize)
t.equal('definition alignment', TextAlignment.RIGHT, copy.m_alignment)
t.equal('definition colour', 100, copy.m_fontFillColor.g)

-- An animation of two frames of the label's texture, 0.5 s each (fetched
-- again: the alignment change rendered a new one).
texture = label:getTexture()
local first = SpriteFrame:createWithTexture(texture, Rect(0, 0, 4, 4))
local second = SpriteFrame:createWithTexture(texture, Rect(4, 0, 4, 4))
local animation = Animation:create()
animation:addSpriteFrame(first)
animation:addSpriteFrame(second)
animation:setDelayPerUnit(0.5)
-- Kept past the action's end, which frees it and its frames.
animation:retain()
t.near('animation duration', 1, animation:getDuration())
sprite:runAction(Animate:create(animation))
t.frames(1)
t.check('first frame shown at a quarter', sprite:isFrameDisplayed(first))
t.frames(2)
t.check('second frame shown at three quarters', sprite:isFrameDisplayed(second))
animation:release()

-- A bar that fills with its percentage, and a render target with its sprite.
local bar = ProgressTimer:create(Sprite:create())
bar:setType(ProgressTimer.BAR)
bar:setPercentage(40)
scene:addChild(bar)
t.equal('progress type', ProgressTimer.BAR, bar:getType())
t.near('progress percentage', 40, bar:getPercentage())
t.raises('an unknown type is refused', 'unknown progress timer type', function() bar:setType(7) end)
local target = RenderTexture:create(64, 32)
t.check('a render target has a sprite', target:getSprite() ~= nil)
target:beginWithClear(0, 0, 0, 1)
label:visit()
target['end'](target)
local size = target:getSprite():getTexture():getContentSize()
t.equal('render target width', 64, size.width)
t.frames(1)

local box = EditBox:create(Size(200, 40))
box:setText('abc')
t.equal('edit box text', 'abc', box:getText())
t.frames(1)

t.finish()
