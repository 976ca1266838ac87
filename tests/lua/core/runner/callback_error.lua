-- An error inside a call-back fails the run when the script leaves reporting to qevrun.
CGameUtility:MessageBox("?", "error in a call-back", CGameUtility.mbbtnOK, 1, function()
    error("the handler broke")
end)
