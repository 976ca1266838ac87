-- The run ends with the script's os.exit code.
print("leaving with 3")
os.exit(3)
