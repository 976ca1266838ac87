DEMO_INTRO = "The first release, as shipped with the app."
