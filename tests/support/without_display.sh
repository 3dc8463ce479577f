#!/usr/bin/env bash
# A GUI suite started without a display: it still lists its tests (ctest's
# discovery does that), and a run fails with a message about the display
# rather than passing or crashing.
set -u
exe=$1
unset DISPLAY WAYLAND_DISPLAY

list=$("$exe" --gtest_list_tests 2>&1)
rc=$?
if [ "$rc" -ne 0 ] || ! grep -q '^  [A-Za-z]' <<<"$list"; then
    printf 'listing the tests failed (exit %s):\n%s\n' "$rc" "$list"
    exit 1
fi

out=$(ASAN_OPTIONS=detect_leaks=0 "$exe" 2>&1)
rc=$?
printf '%s\n' "$out" | tail -n 5
if [ "$rc" -eq 0 ] || [ "$rc" -ge 128 ] || grep -q 'Sanitizer\|SEGV' <<<"$out"; then
    echo "exit $rc: expected a plain failure"
    exit 1
fi
if ! grep -qi 'display' <<<"$out"; then
    echo "no message about the display"
    exit 1
fi
