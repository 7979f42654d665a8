#!/usr/bin/env bash
# The game as players get it, started the way their desktop starts it.
#
#   run_installed.sh install BUILD   `cmake --install` of BUILD under a scratch
#                                    prefix
#   run_installed.sh deb BUILD       `cpack -G DEB` of BUILD, both packages
#                                    unpacked with `dpkg -x` into a scratch root
#
# Either way the installed tree must hold the programs, the data, the desktop
# entry, the AppStream file, the icons and the manual page, and the desktop
# entry's Exec line, run from an unrelated working folder with the tree's
# bin/ on PATH, must start the game for a few frames and end by itself. The
# Debian package must name its dependencies (from the shared libraries), and
# the score server's package must carry its systemd unit. Needs a display
# (exit status 77 without one).
set -u
mode=$1
build=$2
case_name="dist.$mode"
frames=5
run_timeout=${DIST_TIMEOUT:-120}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "SKIP ($case_name): no display" >&2
    exit 77
fi

. "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_common.sh"
e2e_enter_work_dir zubrik-dist

# The tree the game was installed into ($root/$prefix) and how it got there.
case "$mode" in
install)
    root=$work/tree
    prefix=/opt/zubrik-test
    cmake --install "$build" --prefix "$root$prefix" --component game >install.txt 2>&1 ||
        { cat install.txt >&2; fail "cmake --install failed"; }
    ;;
deb)
    root=$work/root
    prefix=/usr
    # Uncompressed: the test checks the contents, not the compression.
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" -D CPACK_DEBIAN_COMPRESSION_TYPE=none \
        >cpack.txt 2>&1 ||
        { cat cpack.txt >&2; fail "cpack -G DEB failed"; }
    game_deb=$(ls "$work"/packages/zubrik_*.deb 2>/dev/null | head -n 1)
    server_deb=$(ls "$work"/packages/zubrik-score-server_*.deb 2>/dev/null | head -n 1)
    [ -n "$game_deb" ] || fail "no zubrik_*.deb"
    [ -n "$server_deb" ] || fail "no zubrik-score-server_*.deb"
    depends=$(dpkg-deb -f "$game_deb" Depends)
    echo "zubrik depends on: $depends"
    for library in libsdl2 libopenal libpng libcurl libc6; do
        case "$depends" in *"$library"*) ;; *) fail "the game's Depends lacks $library: $depends" ;; esac
    done
    server_depends=$(dpkg-deb -f "$server_deb" Depends)
    case "$server_depends" in *libsqlite3*) ;; *) fail "the server's Depends lacks libsqlite3: $server_depends" ;; esac
    dpkg-deb -c "$server_deb" | grep -q '/lib/systemd/system/zubrik-score-server.service$' ||
        fail "the server package has no systemd unit"
    dpkg-deb -c "$game_deb" | grep -q 'zubrik-score-server' && fail "the game package carries the server"
    mkdir -p "$root"
    dpkg -x "$game_deb" "$root" && dpkg -x "$server_deb" "$root" || fail "dpkg -x failed"
    ;;
*)
    echo "usage: run_installed.sh install|deb BUILD" >&2
    exit 2
    ;;
esac

tree=$root$prefix
for file in bin/zubrik bin/zubrik-viewer bin/zubrik-levels share/zubrik/res/res.xml \
    share/applications/org.kxsoft.Zubrik.desktop share/metainfo/org.kxsoft.Zubrik.metainfo.xml \
    share/icons/hicolor/48x48/apps/zubrik.png share/icons/hicolor/128x128/apps/zubrik.png \
    share/icons/hicolor/256x256/apps/zubrik.png share/icons/hicolor/scalable/apps/zubrik.svg \
    share/man/man6/zubrik.6 share/doc/zubrik/playing.md share/doc/zubrik/example-pack/pack.xml; do
    [ -e "$tree/$file" ] || fail "not installed: $prefix/$file"
done
[ "$mode" = install ] && [ -e "$tree/bin/zubrik-score-server" ] && fail "the game's component carries the server"

# The desktop entry's command, split into words as the desktop would (it
# has no field codes), run from elsewhere with only the tree's bin/ added.
exec_line=$(sed -n 's/^Exec=//p' "$tree/share/applications/org.kxsoft.Zubrik.desktop")
read -r -a command <<<"$exec_line"
[ "${#command[@]}" -gt 0 ] || fail "no Exec line"
mkdir -p "$work/elsewhere"
cd "$work/elsewhere" || fail "no working folder"
PATH="$tree/bin:$PATH" timeout "$run_timeout" "${command[@]}" --frames "$frames" >out.txt 2>err.txt
status=$?
[ "$status" -eq 0 ] || fail "'$exec_line --frames $frames' ended with status $status"
grep -q "cannot open\|cannot read" err.txt && fail "the installed game missed its data"
[ -f "$ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat" ] || fail "the installed game saved no settings"

# The installed level tool finds nothing wrong with the example pack.
PATH="$tree/bin:$PATH" zubrik-levels check "$tree/share/doc/zubrik/example-pack" >out.txt 2>err.txt ||
    fail "zubrik-levels check of the installed example pack"
echo "PASS ($case_name)"
