-- This release's effect pieces: a nine-slice panel behind the title, a button
-- that greys out when pressed (and comes back on the next press), and a star
-- whose brightness pulses; quiet music under it all, and a sound for the press.
DEMO_PIECES = DEMO_PIECES or {}

table.insert(DEMO_PIECES, function(layer, size)
    local audio = AudioEngine:getInstance()
    -- Ogg where the release was built with an encoder, WAV otherwise.
    local music = "sound_ios/music.ogg"
    if not FileUtils:getInstance():isFileExist(music) then music = "sound_ios/music.wav" end
    audio:setMusicVolume(0.5)
    audio:playMusic(music, true)
    audio:preloadEffect("sound_ios/press.wav")

    local panel = CZScale9Sprite:create("img/game/panel.png", Rect(0, 0, 48, 48), Rect(16, 16, 16, 16))
    panel:setPreferredSize(Size(560, 200))
    panel:setPosition(Point(size.width / 2, size.height - 180))
    -- Behind the title and the intro, in front of the background.
    layer:addChild(panel, -1)

    local star = CZSprite:create("img/game/star.png")
    star:setPosition(Point(size.width / 2 - 230, size.height - 140))
    star:runAction(RepeatForever:create(Sequence:create(
        CZActionBrightnessTo:create(0.6, 60), CZActionBrightnessTo:create(0.6, -80))))
    layer:addChild(star)

    local button = CZSprite:create("img/game/button.png")
    -- Left of the hero's path, above the fog.
    local position = Point(130, 400)
    button:setPosition(position)
    layer:addChild(button)
    local caption = LabelTTF:create("Press", "font/hbgz.TTF", 30)
    caption:setPosition(Point(100, 32))
    button:addChild(caption)

    -- Before the scene's own touch handler, keeping the touches it takes.
    local touches = Layer:create()
    layer:addChild(touches)
    touches:registerScriptTouchHandler(function(event, x, y)
        if event ~= "began" then return true end
        if math.abs(x - position.x) > 100 or math.abs(y - position.y) > 32 then return false end
        audio:playEffect("sound_ios/press.wav")
        button:setGrayed(not button:getGrayed())
        caption:setString(button:getGrayed() and "Pressed" or "Press")
        print("demo: button " .. (button:getGrayed() and "greyed out" or "lit"))
        return true
    end, false, -1, true)
    touches:setTouchEnabled(true)
end)
