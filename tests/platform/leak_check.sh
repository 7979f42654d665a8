#!/usr/bin/env bash
# Checks that leak checking works in a process that opens a real window:
# the probe's clean run must exit 0 (the OpenGL driver's own blocks are
# matched by the suppression list), and its run with one deliberate leak of
# its own must fail with a report that names the leaking function.
#
#   leak_check.sh LEAK_PROBE FAKE_DRIVER
#
# Exit status 77 (skipped) without a display.
set -u
probe=$1
driver=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zubrik-leak.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$probe" >"$work/clean.txt" 2>&1
status=$?
if [ "$status" -eq 77 ]; then
    echo "SKIP: no display"
    exit 77
fi
if [ "$status" -ne 0 ]; then
    echo "FAIL: the clean run exited with $status:"
    cat "$work/clean.txt"
    exit 1
fi

"$probe" --leak >"$work/leak.txt" 2>&1
status=$?
if [ "$status" -eq 0 ]; then
    echo "FAIL: a deliberate leak was not reported (exit status 0)"
    cat "$work/leak.txt"
    exit 1
fi
if ! grep -q "LeakOnPurpose" "$work/leak.txt"; then
    echo "FAIL: the run failed (status $status) without reporting the deliberate leak:"
    cat "$work/leak.txt"
    exit 1
fi
if grep -q "unknown module" "$work/leak.txt"; then
    echo "FAIL: a leak report holds frames that name no library:"
    cat "$work/leak.txt"
    exit 1
fi
# A driver that loses a block and is unloaded before exit, as Mesa's is when
# the display closes: its leak must be reported against its library (and so
# be matched by a suppression naming it), not against an unknown module.
supp="$work/driver.supp"
{
    [ -n "${KX_LSAN_SUPPRESSIONS:-}" ] && cat "$KX_LSAN_SUPPRESSIONS"
    echo "leak:kx_fake_gl_driver"
} >"$supp"
LSAN_OPTIONS="suppressions=$supp:print_suppressions=0" "$probe" --driver "$driver" >"$work/driver.txt" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: a driver's own leak was not matched by its library name (status $status):"
    cat "$work/driver.txt"
    exit 1
fi
echo "PASS: clean run passed, the deliberate leak was reported, driver leaks are attributable"
