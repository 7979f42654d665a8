#!/usr/bin/env bash
# Installs what is missing, builds everything in Debug with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs all tests through CTest. Exits
# non-zero when anything fails. Without a DISPLAY the tests run under Xvfb;
# audio uses OpenAL Soft's null backend.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh"
build="$root/build/test"
# ccache, when the machine has it, makes rebuilds of other checkouts cheap.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DZUBRIK_SANITIZE=ON -DZUBRIK_BUILD_BENCHMARKS=ON \
    "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

export ALSOFT_DRIVERS=null
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run=(ctest --test-dir "$build" --output-on-failure -j "$(nproc)")
if [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
fi
"${run[@]}" "$@"
