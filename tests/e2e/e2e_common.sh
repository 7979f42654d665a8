# Helpers shared by the end-to-end drivers (sourced, not run). The driver
# sets `case_name` and `zubrik`, then calls e2e_enter_work_dir; `run` and
# `fail` then report in the driver's name.

# e2e_need_display: ends the case as skipped (exit status 77) when there is
# no display to open a window on.
e2e_need_display() {
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "SKIP ($case_name): no display" >&2
        exit 77
    fi
}

# e2e_enter_work_dir PREFIX: makes a fresh working folder with an empty
# per-user folder (ZUBRIK_HOME) inside, enters it and removes both when the
# driver exits.
e2e_enter_work_dir() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    export ZUBRIK_HOME="$work/home"
    mkdir -p "$ZUBRIK_HOME"
    cd "$work" || exit 1
}

# fail MESSAGE...: reports the failure with the last run's output and ends
# the case.
fail() {
    echo "FAIL ($case_name): $*" >&2
    [ -f out.txt ] && sed 's/^/  stdout: /' out.txt >&2
    [ -f err.txt ] && sed 's/^/  stderr: /' err.txt >&2
    exit 1
}

# run EXPECTED_STATUS ARGS...: runs zubrik with ARGS, its output in out.txt
# and err.txt, within E2E_TIMEOUT seconds (default 120); fails on another
# exit status. A run whose window could not reach the display server (the
# virtual display now and then turns a connection away while the suite
# opens many windows at once) is tried again, twice at most.
run() {
    local expected=$1
    shift
    local status attempt
    for attempt in 1 2 3; do
        timeout "${E2E_TIMEOUT:-120}" "$zubrik" "$@" >out.txt 2>err.txt
        status=$?
        [ "$status" -ne "$expected" ] && grep -q "cannot open the display" err.txt || break
        sleep 1
    done
    [ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"
}
