DEMO_LEVELS = { "meadow", "cave", "glacier" }
