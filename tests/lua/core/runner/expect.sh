#!/bin/sh
# expect.sh CODE PATTERN COMMAND...: runs COMMAND and passes when it exits with
# CODE and its output (stdout and stderr) matches the extended regex PATTERN.
code=$1
pattern=$2
shift 2
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -ne "$code" ]; then
    echo "expect.sh: exit code $status, expected $code"
    exit 1
fi
if ! printf '%s\n' "$output" | grep -Eq -- "$pattern"; then
    echo "expect.sh: no line matches: $pattern"
    exit 1
fi
