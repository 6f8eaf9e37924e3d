#!/bin/sh
# Fails when a C++ source of the project is not as clang-format (with the project's .clang-format)
# would write it. Usage: check_format.sh <source folder>. Exit 77 (skipped) without clang-format.
set -u
top="$1"
if ! command -v clang-format >/dev/null 2>&1; then
  echo "clang-format is not installed: skipped"
  exit 77
fi
cd "$top" || exit 1
files=$(find src tests bench fuzz packaging \( -name '*.cpp' -o -name '*.h' \) -print)
# shellcheck disable=SC2086
if ! clang-format --dry-run -Werror $files; then
  echo "Some sources are not formatted; run 'make format'."
  exit 1
fi
echo "every source is formatted"
