-- Never done: the time limit ends the run.
Director:getInstance():getScheduler():scheduleScriptFunc(function() end, 0, false)
