-- The shop: a "Shop" button that logs the player in through the XY store and
-- buys a gem, then shows the order id or the error that came back. On the
-- desktop the XY store is qevdesktop's sandbox (--store xy:login=...,pay=...).
function DEMO_ADD_SHOP(scene, size)
    local layer = Layer:create()
    scene:addChild(layer, 10)

    local button = LabelTTF:create("Shop", "font/hbgz.TTF", 40)
    button:setPosition(Point(size.width / 2, 120))
    layer:addChild(button)
    local status = LabelTTF:create("", "font/hbgz.TTF", 26)
    status:setPosition(Point(size.width / 2, 70))
    layer:addChild(status)

    local function show(text)
        status:setString(text)
        print("demo: shop: " .. text)
    end

    local xy = SDKXYServ:getInstance()
    local busy = false

    xy:setPayCheckScriptHandler(function(code, message, order)
        busy = false
        if code == 0 then
            show("Bought a gem, order " .. order)
        else
            show("Payment failed, code " .. code)
        end
    end)

    xy:setScriptHandler(function(ok, uid, token, text)
        if not ok then
            busy = false
            show("Login failed: " .. tostring(text))
            return
        end
        show("Logged in as " .. uid .. ", paying...")
        local gem = XYPayInfo:new_local()
        gem.mPay_RMB = "6"
        gem.mPrice_game = "6"
        gem.mProduct_name = "Gem"
        gem.mProduct_count = "1"
        gem.mAppExt1 = XYPassportMgr:GetSigString("product=gem&uid=" .. uid)
        xy:setPayInfo(gem)
        xy:doPay()
    end)

    -- Ahead of the game's own touch handler, and only for touches on the button.
    layer:registerScriptTouchHandler(function(event, x, y)
        if event ~= "began" or math.abs(x - size.width / 2) > 90 or math.abs(y - 120) > 40 then
            return false
        end
        if not busy then
            busy = true
            show("Logging in to XY...")
            xy:Login()
        end
        return true
    end, false, -10, true)
    layer:setTouchEnabled(true)
end
