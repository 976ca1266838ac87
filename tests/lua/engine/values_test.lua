-- Geometry, colours, string objects, dictionaries, file utilities and the view.
local t = require('testing')

local p = Point(3, 4)
t.equal('Point x', 3, p.x)
t.near('Point length', 5, p:length())
t.near('Point distance', 5, Point(0, 0):distance(p))
t.check('Point equals', p:equals(Point(3, 4)) and not p:equals(Point(4, 3)))
local r = Rect(10, 20, 30, 40)
t.near('Rect max x', 40, r:getMaxX())
t.check('Rect contains', r:containsPoint(Point(15, 25)) and not r:containsPoint(Point(5, 25)))
t.equal('Rect origin field', 20, r.origin.y)
t.equal('Size field', 40, Size(30, 40).height)
local c = Color3B(1, 2, 250)
t.equal('Color3B blue', 250, c.b)
t.equal('Color4B alpha', 128, Color4B(0, 0, 0, 128).a)

local s = String:create('a\0b')
t.equal('String keeps zero bytes', 'a\0b', s:getCString())
t.equal('String length counts them', 3, s:length())
t.equal('String number value', 42, String:create('42'):intValue())

local d = Dictionary:create()
d:setObject(String:create('one'), 'first')
d:setObject(String:create('two'), 'second')
t.equal('Dictionary count', 2, d:count())
t.equal('Dictionary value', 'two', d:valueForKey('second'):getCString())
local keys = d:allKeys()
table.sort(keys)
t.equal('Dictionary keys', 'first,second', table.concat(keys, ','))
t.check('absent key gives nil', d:objectForKey('third') == nil)

local files = FileUtils:getInstance()
local writable = files:getWritablePath()
t.equal('writable path ends with a slash', '/', writable:sub(-1))
t.check('a missing file reads as nil', files:getFileData('/nonexistent/file.txt') == nil)
t.check('absolute path', files:isAbsolutePath('/tmp') and not files:isAbsolutePath('img/a.png'))

t.raises('another object is not the file utilities', "invalid 'self' in function 'getFileData'",
    function() return FileUtils.getFileData(Node:create(), 'x') end)

local view = Director:getInstance():getOpenGLView()
t.equal('design width', 640, view:getDesignResolutionSize().width)
t.equal('policy values', 2, ResolutionPolicy.SHOW_ALL)
view:setDesignResolutionSize(320, 480, ResolutionPolicy.EXACT_FIT)
t.equal('policy set', ResolutionPolicy.EXACT_FIT, view:getResolutionPolicy())
t.near('scale follows the design size', 2, view:getScaleX())
t.equal('director win size', 480, Director:getInstance():getWinSize().height)

t.equal('the target platform values', 3, TargetPlatform.Android)
t.equal('language values', 1, LanguageType.CHINESE)

t.finish()
