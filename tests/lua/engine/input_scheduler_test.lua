-- Touches, notifications, script timers and node events through the bindings.
local t = require('testing')

local director = Director:getInstance()
director:setAnimationInterval(0.25)
local scene = Scene:create()
local layer = Layer:create()
scene:addChild(layer)

local events = {}
layer:registerScriptHandler(function(event) events[#events + 1] = event end)
director:runWithScene(scene)
t.frames(1)
t.equal('node event on entering', 'enter', events[1])

-- One-by-one touches arrive in GL coordinates (origin bottom-left).
local touches = {}
layer:registerScriptTouchHandler(function(event, x, y)
    touches[#touches + 1] = {event, x, y}
    return true
end)
layer:setTouchEnabled(true)
local dispatcher = director:getTouchDispatcher()
dispatcher:handleTouchesBegin(1, 100, 900)
dispatcher:handleTouchesMove(1, 110, 880)
dispatcher:handleTouchesEnd(1, 110, 880)
t.equal('three touch events', 3, #touches)
t.equal('began first', 'began', touches[1] and touches[1][1])
t.near('began x', 100, touches[1] and touches[1][2])
t.near('began y is flipped', 60, touches[1] and touches[1][3])
t.equal('then moved', 'moved', touches[2] and touches[2][1])
t.near('moved y', 80, touches[2] and touches[2][3])
t.equal('then ended', 'ended', touches[3] and touches[3][1])

-- All-at-once touches arrive as one table of x, y, id triples.
layer:unregisterScriptTouchHandler()
local batches = {}
layer:registerScriptTouchHandler(function(event, points)
    batches[#batches + 1] = {event, points}
end, true)
dispatcher:handleTouchesBegin(4, 200, 960)
dispatcher:handleTouchesEnd(4, 200, 960)
t.equal('two batches', 2, #batches)
local began = batches[1] and batches[1][2] or {}
t.equal('batch event', 'began', batches[1] and batches[1][1])
t.near('batch x', 200, began[1])
t.near('batch y', 0, began[2])
t.equal('batch id', 4, began[3])
t.equal('then ended', 'ended', batches[2] and batches[2][1])
t.equal('one-by-one handler no longer called', 3, #touches)

-- Notifications reach script observers with their object.
local center = NotificationCenter:getInstance()
local received = {}
center:registerScriptObserver(layer, function(name, object)
    received[#received + 1] = {name, object}
end, 'score_changed')
center:postNotification('score_changed', scene)
center:postNotification('other_name')
t.equal('one notification for the name', 1, #received)
t.equal('its name', 'score_changed', received[1] and received[1][1])
t.check('its object is the posted one', received[1] and rawequal(received[1][2], scene))
center:unregisterScriptObserver(layer, 'score_changed')
center:postNotification('score_changed')
t.equal('no call after unregistering', 1, #received)

-- A script timer with an interval of two frames.
local scheduler = director:getScheduler()
local calls, lastDt = 0, nil
local entry = scheduler:scheduleScriptFunc(function(dt)
    calls = calls + 1
    lastDt = dt
end, 0.5, false)
t.frames(4)
t.equal('timer fired every other frame', 2, calls)
t.near('it receives the time passed', 0.5, lastDt)
scheduler:unscheduleScriptEntry(entry)
t.frames(4)
t.equal('no calls after unscheduling', 2, calls)

-- Per-frame script update of a node.
local updates = 0
layer:scheduleUpdateWithPriorityLua(function(dt) updates = updates + 1 end, 0)
t.frames(3)
t.equal('update every frame', 3, updates)
layer:unscheduleUpdate()

-- Leaving the scene sends exit.
local before = #events
director:replaceScene(Scene:create())
t.frames(1)
local leaving = {}
for i = before + 1, #events do leaving[#leaving + 1] = events[i] end
t.check('node event on leaving: ' .. table.concat(leaving, ','),
    table.concat(leaving, ','):find('exit', 1, true) ~= nil)

t.finish()
