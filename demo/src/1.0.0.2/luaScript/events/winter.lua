DEMO_EVENT = "winter"
