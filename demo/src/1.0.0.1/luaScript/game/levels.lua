DEMO_LEVELS = { "meadow", "cave" }
