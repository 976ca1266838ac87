#!/bin/sh
# run.sh [--serve ROOT [--rules FILE]] COMMAND...
# Runs a Lua test's COMMAND with require "testing" finding testing.lua here.
# With --serve, a test HTTP server on 127.0.0.1 serves ROOT (and answers by
# the rules FILE) while COMMAND runs, and every argument "@URL@" of COMMAND
# becomes the server's base URL. Exits with COMMAND's status.
here=$(cd "$(dirname "$0")" && pwd)
LUA_PATH="$here/?.lua;;"
export LUA_PATH
root=
rules=
while [ $# -gt 0 ]; do
    case "$1" in
        --serve) root=$2; shift 2 ;;
        --rules) rules=$2; shift 2 ;;
        *) break ;;
    esac
done
if [ $# -eq 0 ]; then
    echo "usage: run.sh [--serve ROOT [--rules FILE]] COMMAND..." >&2
    exit 2
fi
if [ -z "$root" ]; then
    exec "$@"
fi

work=$(mktemp -d)
python3 "$here/../support/test_http_server.py" --root "$root" ${rules:+--rules "$rules"} \
    --port-file "$work/port" --lifetime 120 --parent-pid $$ >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$work"' EXIT INT TERM
tries=0
while [ ! -s "$work/port" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
        echo "run.sh: the test HTTP server did not start" >&2
        exit 1
    fi
    sleep 0.05
done
url="http://127.0.0.1:$(cat "$work/port")"
count=$#
for argument in "$@"; do
    [ "$argument" = "@URL@" ] && argument=$url
    set -- "$@" "$argument"
done
shift "$count"
"$@"
