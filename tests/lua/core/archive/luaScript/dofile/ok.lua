dofileRuns = (dofileRuns or 0) + 1
return "ignored"
