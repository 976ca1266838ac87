#!/bin/sh
# with_server.sh SERVER ROOT COMMAND...: runs COMMAND with the URL of a test HTTP
# server on 127.0.0.1 serving ROOT appended as its last argument.
server=$1
root=$2
shift 2
portFile=$(mktemp)
rm -f "$portFile"
python3 "$server" --root "$root" --port-file "$portFile" --lifetime 120 --parent-pid $$ >/dev/null &
serverPid=$!
tries=0
while [ ! -s "$portFile" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
        echo "with_server.sh: the test HTTP server did not start"
        kill "$serverPid" 2>/dev/null
        exit 1
    fi
    sleep 0.05
done
port=$(cat "$portFile")
rm -f "$portFile"
"$@" "http://127.0.0.1:$port"
status=$?
kill "$serverPid" 2>/dev/null
wait "$serverPid" 2>/dev/null
exit $status
