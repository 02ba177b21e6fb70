#!/usr/bin/env bash
# wine-run.sh - runs a Windows program under Wine for CTest. When many
# programs start at once, Wine now and then fails to start one ("ShellExecuteEx
# failed"), before the program has run at all: that start is tried again, a
# few times. Any other failure is the program's and is passed on as it is.
#
#   wine-run.sh PROGRAM.exe [ARGUMENT...]
wine="${ENGINE_WINE:-$(command -v wine)}"
status=0
for try in 1 2 3 4; do
    errors="$(mktemp)"
    "$wine" "$@" 2> >(tee "$errors" >&2)
    status=$?
    wait $!  # tee has written everything
    if [ "$status" -ne 0 ] && grep -q "ShellExecuteEx failed" "$errors"; then
        rm -f "$errors"
        echo "wine-run: Wine could not start $1 (try $try), starting it again" >&2
        sleep "$try"
        continue
    fi
    rm -f "$errors"
    exit "$status"
done
exit "$status"
