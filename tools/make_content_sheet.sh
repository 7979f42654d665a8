#!/usr/bin/env bash
# Renders docs/content.png from a built tree: the viewer photographs every
# voxel model of res.xml, then zubrik-content-sheet lays out the levels,
# textures, models, sounds and songs on one picture.
#   tools/make_content_sheet.sh BUILD_DIR OUT.png
# Needs a display; without one it runs the viewer under xvfb-run.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
run=()
if [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
models=$(grep -o '<item id="[^"]*" value="models/[^"]*"' "$build/res/res.xml" | sed 's/<item id="\([^"]*\)".*/\1/' | grep -v '^sample_')
for model in $models; do
    ASAN_OPTIONS=detect_leaks=0 "${run[@]}" "$build/zubrik-viewer" --res "$build/res" --size 480x360 \
        --screenshot "$shots/$model.png" model "$model" > /dev/null
done
"$build/zubrik-content-sheet" "$out" "$build/res" "$shots"
echo "wrote $out"
