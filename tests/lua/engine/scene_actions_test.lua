-- A scene built through the engine bindings, run over simulated frames of 0.25 s.
local t = require('testing')

local director = Director:getInstance()
director:setAnimationInterval(0.25)

local scene = Scene:create()
local root = Node:create()
scene:addChild(root)
local mover = Node:create()
root:addChild(mover, 0, 7)
director:runWithScene(scene)
t.frames(1)
t.check('the scene is running', rawequal(director:getRunningScene(), scene))
t.check('a child of the scene has entered', mover:isRunning())

-- MoveTo: a quarter of the way per frame, then it stays.
mover:setPosition(0, 0)
mover:runAction(MoveTo:create(1, Point(100, 50)))
for frame = 1, 4 do
    t.frames(1)
    local position = mover:getPosition()
    t.near('MoveTo x after frame ' .. frame, 25 * frame, position.x)
    t.near('MoveTo y after frame ' .. frame, 12.5 * frame, position.y)
end
t.frames(2)
t.near('MoveTo stops at its end', 100, mover:getPositionX())
t.equal('a finished action is removed', 0, mover:numberOfRunningActions())

-- Sequence: move, wait, call back with the node, move again.
local calledWith, positionAtCall
mover:runAction(Sequence:create(MoveBy:create(0.5, Point(10, 0)), DelayTime:create(0.5),
    CallFuncN:create(function(node)
        calledWith = node
        positionAtCall = node:getPosition()
    end), MoveBy:create(0.5, Point(0, 10))))
t.frames(2)
t.near('first MoveBy done after two frames', 110, mover:getPositionX())
t.check('call-back not yet called during the delay', calledWith == nil)
t.frames(5)
t.check('CallFuncN passes the same script value of its node', rawequal(calledWith, mover))
t.near('call-back ran after the first move', 110, positionAtCall and positionAtCall.x or -1)
t.near('call-back ran before the second move', 50, positionAtCall and positionAtCall.y or -1)
t.near('second MoveBy done', 60, mover:getPositionY())

-- Repeat runs its action exactly the given number of times.
local repeats = 0
mover:runAction(Repeat:create(Sequence:create(DelayTime:create(0.25),
    CallFunc:create(function() repeats = repeats + 1 end)), 3))
t.frames(8)
t.equal('Repeat count', 3, repeats)

-- RepeatForever keeps going until stopped.
local ticks = 0
mover:runAction(RepeatForever:create(Sequence:create(DelayTime:create(0.25),
    CallFunc:create(function() ticks = ticks + 1 end))))
t.frames(6)
t.check('RepeatForever repeats', ticks >= 4)
mover:stopAllActions()
local ticksAtStop = ticks
t.frames(4)
t.equal('stopAllActions stops it', ticksAtStop, ticks)

-- Scale, rotation, opacity and colour reach their targets.
local tinted = NodeRGBA:create()
root:addChild(tinted)
tinted:runAction(ScaleTo:create(0.5, 2))
tinted:runAction(RotateBy:create(0.5, 90))
tinted:runAction(FadeTo:create(0.5, 55))
tinted:runAction(TintTo:create(0.5, 10, 20, 30))
t.frames(1)
t.near('ScaleTo halfway', 1.5, tinted:getScale())
t.near('RotateBy halfway', 45, tinted:getRotation())
t.frames(2)
t.near('ScaleTo end', 2, tinted:getScale())
t.near('RotateBy end', 90, tinted:getRotation())
t.equal('FadeTo end', 55, tinted:getOpacity())
local colour = tinted:getColor()
t.equal('TintTo red', 10, colour.r)
t.equal('TintTo green', 20, colour.g)
t.equal('TintTo blue', 30, colour.b)

-- Children come in z-order, then order of arrival, as the same script values.
local parent = Node:create()
root:addChild(parent)
local a, b, c = Node:create(), Node:create(), Node:create()
parent:addChild(a, 2)
parent:addChild(b, -1)
parent:addChild(c, 2)
local children = parent:getChildren()
t.equal('child count', 3, #children)
t.check('lowest z first', rawequal(children[1], b))
t.check('equal z by arrival', rawequal(children[2], a) and rawequal(children[3], c))
t.check('getParent gives the parent value', rawequal(a:getParent(), parent))
t.check('getChildByTag gives the child value', rawequal(root:getChildByTag(7), mover))

-- Transforms: a child's origin in world space.
parent:setPosition(100, 200)
a:setPosition(10, 20)
local world = a:convertToWorldSpace(Point(0, 0))
t.near('world x', 110, world.x)
t.near('world y', 220, world.y)
parent:setScale(2)
world = a:convertToWorldSpace(Point(1, 1))
t.near('scaled world x', 122, world.x)
t.near('scaled world y', 242, world.y)
local back = a:convertToNodeSpace(Point(122, 242))
t.near('back to node space', 1, back.x)

-- Scene stack: push, then pop back to the first scene.
local second = Scene:create()
director:pushScene(second)
t.frames(1)
t.check('pushed scene runs', rawequal(director:getRunningScene(), second))
t.check('the first scene has exited', not scene:isRunning())
director:popScene()
t.frames(1)
t.check('popped back to the first scene', rawequal(director:getRunningScene(), scene))

t.finish()
