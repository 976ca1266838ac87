-- Handler ids, object identity and invalidation, and error reporting, as a
-- script sees them through the engine bindings.
local t = require('testing')

local director = Director:getInstance()
director:setAnimationInterval(0.25)
local scene = Scene:create()
director:runWithScene(scene)
t.frames(1)

-- Every hand-over of a function gives the next id, even for the same function.
local function noop() end
local first = CallFunc:create(noop):getScriptHandler()
local second = CallFunc:create(noop):getScriptHandler()
t.check('handler ids are positive', first > 0)
t.equal('ids count up by one', first + 1, second)
t.raises('a non-function is refused as a handler', "in function 'create'", function()
    CallFunc:create(12)
end)

-- One native object, one script value; a value pushed as Node keeps its Layer type.
local layer = Layer:create()
scene:addChild(layer, 0, 3)
local again = scene:getChildByTag(3)
t.check('the same value comes back', rawequal(layer, again))
t.check('its type stays Layer', again.setTouchEnabled ~= nil)
layer.note = 'kept on the value'
t.equal('script fields live on the value', 'kept on the value', scene:getChildByTag(3).note)

-- tolua.cast keeps the one value of an engine object.
local asNode = tolua.cast(layer, 'Node')
t.check('cast to a base type gives the same value', rawequal(asNode, layer))
t.check('which keeps its derived members', asNode.setTouchEnabled ~= nil)
local dictionary = Dictionary:create()
dictionary:setObject(layer, 'layer')
t.check('a value read back as Object is the same value',
    rawequal(dictionary:objectForKey('layer'), layer))
local point = tolua.cast(Point(1, 2), 'Point')
t.equal('other values are cast as before', 2, point.y)

-- An object the script did not keep dies with the frame; its value goes invalid.
local orphan = Node:create()
orphan:setTag(5)
t.equal('usable within the frame', 5, orphan:getTag())
t.frames(1)
t.raises('a dead object refuses calls', 'live object', function() return orphan:getTag() end)
t.raises('a dead object is refused as an argument', 'live object', function()
    scene:addChild(orphan)
end)

-- retain keeps it past the frame, release ends it.
local kept = Node:create()
kept:retain()
t.frames(1)
kept:setTag(9)
t.equal('a retained object lives on', 9, kept:getTag())
kept:release()
t.raises('released for the last time', 'live object', function() return kept:getTag() end)

-- A removed child dies at once when nothing else holds it.
local child = Node:create()
layer:addChild(child)
t.frames(1)
child:removeFromParent()
t.raises('removed and freed', 'live object', function() return child:isRunning() end)

-- Wrong argument types raise the member's own error text.
t.raises('argument check', "in function 'setPosition'", function() layer:setPosition('x') end)
t.raises('class table instead of an object', "in function 'getTag'", function()
    return Node.getTag(Node)
end)

-- An error inside a call-back reaches __G__TRACKBACK__ and the frame goes on.
local reported
local saved = __G__TRACKBACK__
__G__TRACKBACK__ = function(message) reported = message return message end
local afterError = false
scene:runAction(Sequence:create(CallFunc:create(function() error('call-back failed', 0) end),
    CallFunc:create(function() afterError = true end)))
t.frames(2)
__G__TRACKBACK__ = saved
t.equal('the script traceback gets the message', 'call-back failed', reported)
t.check('native code carries on after the error', afterError)

t.finish()
