return "disk"
