-- Goes away in a later release.
DEMO_LEGACY = true
