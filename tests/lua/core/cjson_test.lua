-- "cjson" is preloaded: require finds it without any file.
local t = require "testing"
local cjson = require "cjson"

t.equal("the module is served by the preload searcher", cjson, package.loaded.cjson)
local decoded = cjson.decode('{"name":"qev","list":[1,2.5,"three",true],"nested":{"empty":[]}}')
t.equal("strings decode", "qev", decoded.name)
t.equal("numbers decode", 2.5, decoded.list[2])
t.equal("booleans decode", true, decoded.list[4])
t.equal("nested objects decode", "table", type(decoded.nested.empty))
local again = cjson.decode(cjson.encode(decoded))
t.equal("a round trip keeps strings", "three", again.list[3])
t.equal("a round trip keeps numbers", 1, again.list[1])
t.equal("an array encodes as an array", "[1,2,3]", cjson.encode({ 1, 2, 3 }))
t.equal("escapes survive a round trip", 'a "quoted"\n\tline', cjson.decode(cjson.encode('a "quoted"\n\tline')))
t.check("malformed text raises", t.errorOf(cjson.decode, '{"open":') ~= nil)
t.finish()
