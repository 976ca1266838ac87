-- The script gets arg and its arguments as `...`.
local first, second = ...
assert(arg[0]:match("arguments%.lua$"), "arg[0] is the script")
assert(arg[1] == "one" and arg[2] == "two words", "arg holds the arguments")
assert(first == "one" and second == "two words", "... holds the arguments")
print("arguments: " .. #arg)
