#!/bin/sh
# Starts the test HTTP server on 127.0.0.1 serving ROOT, runs qevrun with the
# server's base URL and the writable folder as the script's arguments, and stops
# the server again.
#   run_with_server.sh SERVER_PY ROOT QEVRUN ASSETS WRITABLE SCRIPT
set -eu
server_py=$1 root=$2 qevrun=$3 assets=$4 writable=$5 script=$6
work=$(mktemp -d)
printf '[{"path": "/echo", "echo": true}]' > "$work/rules.json"
python3 "$server_py" --root "$root" --rules "$work/rules.json" --port-file "$work/port" \
    --parent-pid $$ --lifetime 120 >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$work"' EXIT INT TERM
tries=0
while [ ! -s "$work/port" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then echo "run_with_server: the server did not start" >&2; exit 1; fi
    sleep 0.05
done
mkdir -p "$writable"
"$qevrun" --assets "$assets" --writable "$writable" --timeout 60 "$script" \
    "http://127.0.0.1:$(cat "$work/port")" "$writable"
