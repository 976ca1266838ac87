local function deeper() error("broken on purpose") end
deeper()
