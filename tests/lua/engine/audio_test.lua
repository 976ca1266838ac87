-- The sound engine through the bindings, playing into SDL's dummy driver.
local t = require('testing')

-- A mono 16-bit WAV of `frames` frames of a square wave.
local function wav(frames)
    local function u32(v) return string.char(v % 256, math.floor(v / 256) % 256,
                                             math.floor(v / 65536) % 256, math.floor(v / 16777216)) end
    local function u16(v) return string.char(v % 256, math.floor(v / 256) % 256) end
    local data = {}
    for i = 1, frames do data[i] = (i % 50 < 25) and u16(8000) or u16(65536 - 8000) end
    data = table.concat(data)
    return 'RIFF' .. u32(36 + #data) .. 'WAVEfmt ' .. u32(16) .. u16(1) .. u16(1) .. u32(44100)
        .. u32(88200) .. u16(2) .. u16(16) .. 'data' .. u32(#data) .. data
end

local path = (os.getenv('TMPDIR') or '/tmp') .. '/qev-audio-test-' .. os.time() .. '.wav'
local out = assert(io.open(path, 'wb'))
out:write(wav(44100))
out:close()

local audio = AudioEngine:getInstance()
t.check('one engine', audio == AudioEngine:getInstance())

local first = audio:playEffect(path)
local second = audio:playEffect(path, true)
t.check('an effect gives an id', first > 0)
t.check('each play its own', second ~= first and second > 0)
audio:pauseEffect(second)
audio:resumeEffect(second)
audio:stopEffect(second)
audio:pauseAllEffects()
audio:resumeAllEffects()
audio:stopAllEffects()
audio:setEffectsVolume(0.5)
t.near('effects volume', 0.5, audio:getEffectsVolume())
audio:setEffectsVolume(3)
t.near('clamped to 1', 1, audio:getEffectsVolume())

t.check('music plays', audio:playMusic(path, true))
t.check('and is playing', audio:isMusicPlaying())
audio:pauseMusic()
t.check('paused is not playing', not audio:isMusicPlaying())
audio:resumeMusic()
t.check('resumed', audio:isMusicPlaying())
audio:setMusicVolume(0.25)
t.near('music volume', 0.25, audio:getMusicVolume())
audio:stopMusic()
t.check('stopped', not audio:isMusicPlaying())

t.equal('a missing effect gives no id', 0, audio:playEffect('no/such/sound.wav'))
t.check('a missing music does not play', not audio:playMusic('no/such/sound.ogg'))

audio:preloadEffect(path)
audio:unloadEffect(path)
audio:setMusicVolume(1)
audio:setEffectsVolume(1)
audio:shutdown()
os.remove(path)
t.finish()
