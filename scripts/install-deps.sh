#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Hushleaf need.
# Does nothing when all of them are present; uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6 libgl-dev libx11-dev
  libpugixml-dev libutf8proc-dev libzxcvbn-dev nlohmann-json3-dev libattr1-dev
  libmd4c-dev libmd4c-html0-dev # Markdown to HTML for the HTML export
  libsqlite3-dev # CherryTree's .ctb documents, for the import
  libsecret-1-dev # the key of an untitled notebook's recovery copy, in the Secret Service
  libhunspell-dev # spell checking
  hunspell-en-us hunspell-de-de # its dictionaries, which the program reads at run time
  libgtest-dev libgmock-dev
  libbenchmark-dev libssl-dev
  xvfb xauth x11-utils xdotool
  dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0 # the screen reader test reads AT-SPI
  fonts-dejavu-core
  dpkg-dev file desktop-file-utils appstream lintian
  qt6-translations-l10n
  clang-format
  git # hushleaf-cli merge is tested as git's merge driver
  syncthing # hushleaf-cli resolve is tested on the conflict copy two real daemons make
  poppler-utils # pdftotext: the PDF export's pages are read back in the tests
  acl # setfacl: saves are tested to keep a file's ACL
)
# Extra tool sets, asked for by the make targets that need them.
for extra in "$@"; do
  case "$extra" in
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
