-- Ending the game ends the run at once, even with work still scheduled.
Director:getInstance():getScheduler():scheduleScriptFunc(function()
    print("game ending")
    CGameUtility:exitgame(0)
end, 0, false)
