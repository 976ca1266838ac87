return "archive"
