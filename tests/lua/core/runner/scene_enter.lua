-- A scene the script switches to enters in the next frame: the run lasts until
-- it has, so its handler gets to speak.
local scene = Scene:create()
scene:registerScriptHandler(function(event)
    if event == "enter" then print("the scene entered") end
end)
Director:getInstance():replaceScene(scene)
