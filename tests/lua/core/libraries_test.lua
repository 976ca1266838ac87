-- The window and sound libraries are mapped only when something needs them: a
-- headless run that plays nothing does not pay for SDL and what it stands on.
local t = require "testing"
local writable = arg[1]

local function mapped(name)
    local maps = assert(io.open("/proc/self/maps"))
    local text = maps:read("*a")
    maps:close()
    return text:find(name, 1, true) ~= nil
end

t.equal("SDL2 is not mapped at start", false, mapped("libSDL2-2.0.so"))
t.equal("nor SDL_mixer", false, mapped("libSDL2_mixer"))

-- A short silent WAV: 100 frames, mono, 16-bit.
local function u32(v)
    return string.char(v % 256, math.floor(v / 256) % 256, math.floor(v / 65536) % 256,
        math.floor(v / 16777216))
end
local data = string.rep("\0\0", 100)
local wav = "RIFF" .. u32(36 + #data) .. "WAVEfmt " .. u32(16) .. "\1\0\1\0" .. u32(44100)
    .. u32(88200) .. "\2\0\16\0" .. "data" .. u32(#data) .. data
local path = writable .. "/quiet.wav"
local out = assert(io.open(path, "wb"))
out:write(wav)
out:close()

local id = AudioEngine:getInstance():playEffect(path)
t.check("the first sound plays", id > 0, "id " .. tostring(id))
t.equal("and maps SDL_mixer", true, mapped("libSDL2_mixer"))
t.equal("with SDL2", true, mapped("libSDL2-2.0.so"))
AudioEngine:getInstance():stopAllEffects()
t.finish()
