return { where = "disk" }
