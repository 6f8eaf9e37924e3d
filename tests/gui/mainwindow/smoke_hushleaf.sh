#!/bin/sh
# Starts the real program on a virtual X server with a fresh HOME, waits until its main window is
# on the screen, checks that the settings file was created, then ends the program.
# Usage: smoke_hushleaf.sh <program>. Exit 77 (skipped) when xvfb-run is not installed.
set -u
program="$1"
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed: skipped"
  exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT INT TERM

HOME="$home" QT_QPA_PLATFORM=xcb xvfb-run -a sh -c '
  "$1" &
  pid=$!
  found=no
  # Up to about a minute on a busy machine; the window usually appears within a second.
  i=0
  while [ $i -lt 300 ]; do
    if ! kill -0 $pid 2>/dev/null; then
      echo "the program ended before its window appeared"
      exit 1
    fi
    if xwininfo -root -tree 2>/dev/null | grep -q "Untitled - Hushleaf"; then
      found=yes
      break
    fi
    sleep 0.2
    i=$((i + 1))
  done
  kill $pid
  wait $pid 2>/dev/null
  [ $found = yes ] || { echo "no main window titled \"Untitled - Hushleaf\" appeared"; exit 1; }
' smoke "$program" || exit 1

settings="$home/.config/Hushleaf/settings.properties"
if [ ! -s "$settings" ]; then
  echo "the settings file was not created: $settings"
  exit 1
fi
echo "main window shown; settings file created"
