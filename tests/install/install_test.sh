#!/usr/bin/env bash
# The game as a player gets it, run from outside the source tree:
#   - `cmake --install` into a fresh prefix lays out the program, its assets (the JSON packed),
#     the launcher entry, the metainfo and the icon; the validators pass on what was installed;
#   - the installed program runs a headless demo race from any folder, and starts in a window;
#   - it finds its assets each way: --assets, $GLYPHRUN_ASSETS, next to the program, in the
#     installed data folder; with none of them it exits 2 with one line;
#   - the Debian package holds the same files, says what it needs, and its unpacked program runs.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_assets=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../assets" && pwd)
work=$(mktemp -d /tmp/glyph-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"   # nowhere near the sources or the build
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
id=org.glyphrun.Glyphrun
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$work/prefix" >/dev/null

# The file list, in the usual prefix layout.
expected=(
  bin/glyphrun
  share/glyphrun/scenes/build.json share/glyphrun/animation/runner.json share/glyphrun/settings.json
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
)
for size in 16 24 32 48 64 128 256 512; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for f in "${expected[@]}"; do [ -s "$work/prefix/$f" ] || fail "not installed: $f"; done
while IFS= read -r png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  head -c 24 "$png" | od -An -tx1 | tr -d ' \n' | grep -q '^89504e470d0a1a0a' || fail "$png is no PNG"
  # The PNG header holds width and height; each file must be the size its folder says.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "$size" ] || fail "$png is $dims, not $size"
done < <(find "$work/prefix/share/icons" -name '*.png')
if find "$work/prefix" -path '*/tests/*' -o -name '*.a' | grep -q .; then fail "tests or libraries installed"; fi

# The assets are installed packed: every file of the source assets, each JSON file on one line.
diff <(cd "$source_assets" && find . -type f | sort) <(cd "$work/prefix/share/glyphrun" && find . -type f | sort) ||
  fail "the installed assets are not the source assets' files"
while IFS= read -r json; do
  [ "$(wc -l <"$json")" -eq 0 ] || fail "$json is not packed"
done < <(find "$work/prefix/share/glyphrun" -name '*.json')

desktop-file-validate "$work/prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$work/prefix/share/metainfo/$id.metainfo.xml" >/dev/null || fail "appstreamcli validate"
grep -q "^Exec=glyphrun$" "$work/prefix/share/applications/$id.desktop" || fail "the launcher does not start glyphrun"

installed=$work/prefix/bin/glyphrun
demo=$("$installed" --headless --demo --prefs :memory: 2>&1) || fail "installed demo race: $demo"
grep -q "^Winner: " <<<"$demo" || fail "the installed demo race named no winner"

# The installed game starts in a window too: the menu drawn with its font and its assets.
if command -v xvfb-run >/dev/null; then
  out=$(xvfb-run -a -s "-screen 0 1080x1920x24" "$installed" --prefs :memory: --screenshot "$work/menu.png" --at 1 2>&1) ||
    fail "the installed game in a window: $out"
  [ -s "$work/menu.png" ] || fail "the installed game in a window drew nothing"
  if grep -Eq "sound: cannot load|cannot read the font|refused" <<<"$out"; then fail "the installed game in a window could not load something: $out"; fi
fi

# A short race from each place the assets can be.
runs_in() {   # runs_in PROGRAM [ARGS...]: a short race of level 1
  local program=$1; shift
  "$program" --headless --scene 1 --seconds 0.5 --prefs :memory: --watch time.scale "$@" 2>&1
}
copy=$work/copy
cp -r "$work/prefix/share/glyphrun" "$copy"
out=$(runs_in "$installed" --assets "$copy") || fail "--assets: $out"
out=$(GLYPHRUN_ASSETS=$copy runs_in "$installed") || fail "GLYPHRUN_ASSETS: $out"
out=$(runs_in "$installed") || fail "installed data folder: $out"
mkdir -p "$work/portable"
cp "$installed" "$work/portable/glyphrun"
cp -r "$copy" "$work/portable/assets"
out=$(runs_in "$work/portable/glyphrun") || fail "next to the program: $out"

# The option and the variable win over the installed folder: a wrong one is an error, not passed over.
expect_refusal() {   # expect_refusal WHAT TEXT COMMAND...
  local what=$1 text=$2; shift 2
  local out code=0
  out=$("$@" 2>&1) || code=$?
  [ "$code" -eq 2 ] || fail "$what: exit $code, not 2: $out"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "$what: not one line: $out"
  grep -q -- "$text" <<<"$out" || fail "$what: does not say \"$text\": $out"
}
expect_refusal "wrong --assets" "--assets $work: not the game's assets folder" runs_in "$installed" --assets "$work"
expect_refusal "wrong GLYPHRUN_ASSETS" "GLYPHRUN_ASSETS=$work: not" env GLYPHRUN_ASSETS="$work" "$installed" --headless --prefs :memory:
mkdir -p "$work/alone"
cp "$installed" "$work/alone/glyphrun"
expect_refusal "no assets anywhere" "no game assets found" "$work/alone/glyphrun" --headless --prefs :memory:
expect_refusal "no assets for the checker" "no game assets found" "$work/alone/glyphrun" --check "$copy/scenes/level1.json"

# The Debian package: the same files under /usr, what it depends on, and its program runs.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack"
deb=$(ls "$work"/package/glyphrun_*.deb 2>/dev/null | head -n1)
if [ -n "$deb" ]; then
  listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||')
  for f in "${expected[@]}"; do grep -qx "usr/$f" <<<"$listing" || fail "not in the package: usr/$f"; done
  depends=$(dpkg-deb -f "$deb" Depends)
  for need in libsdl2 libsdl2-mixer libbullet fonts-dejavu-core libsqlite3; do
    grep -q "$need" <<<"$depends" || fail "the package does not depend on $need: $depends"
  done
  [ "$(dpkg-deb -f "$deb" Package)" = glyphrun ] || fail "package name"
  dpkg-deb -x "$deb" "$work/unpacked"
  out=$("$work/unpacked/usr/bin/glyphrun" --headless --scene 1 --seconds 0.5 --prefs :memory: 2>&1) || fail "packaged program: $out"
else
  fail "no glyphrun_*.deb made"
fi

[ "$failures" -eq 0 ] && echo "install, package and asset search: all good"
exit $((failures > 0))
