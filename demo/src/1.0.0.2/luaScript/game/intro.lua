DEMO_INTRO = "Updated twice: winter has come."
