DEMO_INTRO = "Updated twice: winter has come."
CZLuaEngine:defaultEngine():dofile("luaScript/game/fog.lua")
CZLuaEngine:defaultEngine():dofile("luaScript/game/shop.lua")
CZLuaEngine:defaultEngine():dofile("luaScript/game/effects.lua")
