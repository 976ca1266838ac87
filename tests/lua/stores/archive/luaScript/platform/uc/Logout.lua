-- What the game runs after a UC logout; the test hears of it.
if UC_LOGOUT_RAN then UC_LOGOUT_RAN() end
