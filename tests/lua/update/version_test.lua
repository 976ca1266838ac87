-- CZVersion as scripts see it: parsing, printing, fields and ordering.
local t = require "testing"

local function v(text)
    local version = CZVersion:new()
    version:fromString(text)
    return version
end

local parsed = CZVersion:new()
t.equal("fromString finds a version inside text", true, parsed:fromString("build 2.0.1.15 beta"))
t.equal("and prints it back", "2.0.1.15", parsed:toString())
t.equal("fields are numbers", 15, parsed.m_build)
t.equal("the first of several", "1.2.3.4", v("1.2.3.4.5"):toString())
t.equal("leading zeros are dropped", "7.0.0.1", v("007.0.0.1"):toString())

local cleared = v("9.9.9.9")
t.equal("three parts are no version", false, cleared:fromString("1.2.3"))
t.equal("a failed parse clears the version", true, cleared:empty())

t.equal("createWithString without a version is nil", nil, CZVersion:createWithString("a.b.c.d"))
local created = CZVersion:createWithString("v4.3.2.1")
t.equal("createWithString parses", "4.3.2.1", created and created:toString())

t.equal("components order numerically", true, v("1.10.0.0"):gretthan(v("1.9.0.0")))
t.equal("the first difference decides", true, v("2.0.0.0"):gretthan(v("1.99.99.99")))
t.equal("not the other way", false, v("1.9.0.0"):gretthan(v("1.10.0.0")))
t.equal("equal versions", true, v("1.2.3.4"):equal(v("01.2.3.04")))
t.equal("an equal version is not greater", false, v("1.2.3.4"):gretthan(v("1.2.3.4")))

local copy = CZVersion:new(v("5.6.7.8"))
copy.m_major = 6
t.equal("the copy constructor copies, fields are writable", "6.6.7.8", copy:toString())

t.finish()
