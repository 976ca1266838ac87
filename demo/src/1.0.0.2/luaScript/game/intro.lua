DEMO_INTRO = "Updated twice: winter has come."
CZLuaEngine:defaultEngine():dofile("luaScript/game/fog.lua")
