return { where = "archive", name = ... }
