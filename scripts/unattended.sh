# Set-up shared by the scripts that run the release game unattended (the
# soak, the frame-rate scenes). Sourced, not run.

# unattended_build ROOT BUILD_DIR: configures and builds a release tree in
# BUILD_DIR unless it already holds the game; exits on a failed build.
unattended_build() {
    if [ ! -x "$2/zubrik" ]; then
        cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DZUBRIK_BUILD_TESTS=OFF \
            -DZUBRIK_BUILD_BENCHMARKS=OFF >/dev/null && cmake --build "$2" -j "$(nproc)" >/dev/null || exit 1
    fi
}

# unattended_home NAME WIDTH HEIGHT SCREEN: makes `work`, a temporary folder
# removed when the script exits, with a per-user folder (ZUBRIK_HOME) whose
# settings open a WIDTH x HEIGHT window at the top left; silences the audio
# device; sets `wrap` to run under a virtual display of SCREEN (for example
# 640x480x24) when no display is set.
unattended_home() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/zubrik-$1.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    export ZUBRIK_HOME="$work/home" ALSOFT_DRIVERS=null
    mkdir -p "$ZUBRIK_HOME/Kxsoft/Zubrik"
    printf '<settings><window_left value="0"/><window_top value="0"/><window_right value="%s"/><window_bottom value="%s"/><window_maximized value="0"/></settings>' \
        "$2" "$3" >"$ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat"
    wrap=()
    if [ -z "${DISPLAY:-}" ]; then
        wrap=(xvfb-run -a -s "-screen 0 $4")
    fi
}
