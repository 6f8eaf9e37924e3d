#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it and checks its layout; runs Debian's
# checker on it when lintian is installed; then starts the unpacked program from another folder
# on a virtual X server and checks that its window title comes from the catalogue (so lang/ was
# found beside the program's real path).
set -euo pipefail
build_dir=$1
for tool in cpack dpkg-deb xvfb-run xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done

work=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"; exit 1; }
# The version is the project's, as CMake was given it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build_dir/CMakeCache.txt"; exit 1; }
deb="$work/out/hushleaf_${version}_amd64.deb"
[ -f "$deb" ] || { echo "no package at $deb"; ls "$work/out"; exit 1; }

fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }

depends=$(dpkg-deb -f "$deb" Depends)
check '[[ "$depends" == *libqt6widgets6* ]]' "Depends names the Qt widgets library (got: $depends)"
check '[[ "$depends" == *libc6* ]]' "Depends names libc6 (got: $depends)"
check '[[ "$depends" == *libzxcvbn0* ]]' "Depends names the password strength library (got: $depends)"
check '[[ "$depends" == *qt6-translations-l10n* ]]' "Depends names Qt's translations (got: $depends)"
check '[[ "$depends" == *hunspell-en-us* && "$depends" == *hunspell-de-de* && "$depends" == *libhunspell* ]]' "Depends names Hunspell and its dictionaries (got: $depends)"

# Debian's checker: no error, no warning, nothing at all by default. As root it says so on
# standard error; the findings are on standard output.
if command -v lintian >/dev/null; then
  if ! lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>"$work/lintian.err" ||
    [ -s "$work/lintian.out" ]; then
    echo "FAILED: lintian finds fault with the package:"
    cat "$work/lintian.out" "$work/lintian.err"
    fail=1
  fi
else
  echo "lintian is missing: the package is not checked by it"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
check '[ -x "$root/usr/lib/hushleaf/hushleaf" ]' "program in the private folder"
check '[ -f "$root/usr/lib/hushleaf/lang/Messages.properties" ]' "English catalogue beside it"
check '[ -f "$root/usr/lib/hushleaf/lang/Messages_de.properties" ]' "German catalogue beside it"
check '[ "$(readlink "$root/usr/bin/hushleaf")" = "../lib/hushleaf/hushleaf" ]' "hushleaf link on the PATH"
check '[ -f "$root/usr/lib/hushleaf/modules/hushleaf-pdf.so" ]' "PDF module where hushleaf-cli looks"
check '[ -f "$root/usr/share/applications/org.hushleaf.Hushleaf.desktop" ]' "desktop entry"
check '[ -f "$root/usr/share/mime/packages/hushleaf.xml" ]' "notebook file type"
check '[ -f "$root/usr/share/metainfo/org.hushleaf.Hushleaf.metainfo.xml" ]' "metainfo"
check '[ -f "$root/usr/share/icons/hicolor/scalable/apps/org.hushleaf.Hushleaf.svg" ]' "scalable icon"
check '[ -f "$root/usr/share/doc/hushleaf/copyright" ]' "copyright file"
check 'zcat "$root/usr/share/doc/hushleaf/changelog.gz" | head -1 | grep -qF "hushleaf ($version)"' \
  "changelog for this version"
check '[ -f "$root/usr/share/bash-completion/completions/hushleaf-cli" ]' "bash completion"
for page in hushleaf hushleaf-cli; do
  manpage="$root/usr/share/man/man1/$page.1.gz"
  check '[ "$(zcat "$manpage" | head -1 | cut -d" " -f2 | tr -d "\\\\")" = "${page^^}" ]' \
    "manual page of $page"
done
for size in 16 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/org.hushleaf.Hushleaf.png"
  check '[ -f "$png" ] && file "$png" | grep -q "$size x $size"' "${size}px icon"
done

# Started through the link from another folder, with a fresh HOME.
mkdir -p "$work/home" "$work/elsewhere"
cd "$work/elsewhere"
HOME="$work/home" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1" & app=$!
  for _ in $(seq 1 100); do
    if xwininfo -root -tree | grep -q "$2"; then kill $app; exit 0; fi
    sleep 0.1
  done
  xwininfo -root -tree | grep -i hushleaf || true
  kill $app; exit 1' _ "$root/usr/bin/hushleaf" "Untitled - Hushleaf" \
  || { echo "FAILED: window titled from the catalogue"; fail=1; }

exit $fail
