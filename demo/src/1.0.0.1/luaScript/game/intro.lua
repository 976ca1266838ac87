DEMO_INTRO = "Updated once: new levels."
