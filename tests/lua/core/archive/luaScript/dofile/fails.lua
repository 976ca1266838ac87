error("failing on purpose", 0)
