#!/usr/bin/env bash
# Installs what the build, the tests and the scripts use, from Debian's
# packages only, and adds deb-src entries for the Debian archives already
# configured, so that scripts/fetch-source.sh can unpack Debian's bzip2 and
# zlib sources. Works with the deb822 sources (debian.sources) and with a
# classic sources.list. Idempotent: a second run installs nothing and only
# checks. Run as root.
set -euo pipefail

packages=(
  # the native build and the cross build
  cmake ninja-build g++
  gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686 libz-mingw-w64-dev
  zlib1g-dev libbz2-dev googletest
  libtomlplusplus-dev libcli11-dev nlohmann-json3-dev libstb-dev
  dpkg-dev                                  # apt-get source unpacks with dpkg-source, dpkg-shlibdeps for the .deb
  # the tests under Wine (scripts/wine-session.sh)
  wine wine32:i386 fonts-wine xvfb
  wine64                                    # the 64-bit loader: win64 prefixes for the x64 tests and pavo check --arch x64
  # the deployment tests: signing with a throw-away certificate, the project schema
  osslsigncode openssl python3-jsonschema
  # scripts/fuzz.sh
  clang libclang-rt-14-dev
  # scripts/bench-*.sh
  python3 bc
)

apt_dir=/etc/apt
own_deb822="$apt_dir/sources.list.d/pavo-deb-src.sources"
own_list="$apt_dir/sources.list.d/pavo-deb-src.list"
# An archive of Debian's own (any mirror): its path ends in /debian or /debian-security.
debian_uri='/debian(-security)?/?$'

has_deb_src() {
  grep -qsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*(^|[[:space:]])deb-src([[:space:]]|$))' \
    "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.list "$apt_dir"/sources.list.d/*.sources
}

# The deb822 stanzas of Debian's archives that are of type deb, as deb-src.
deb822_sources() {
  local f
  for f in "$apt_dir"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v uri="$debian_uri" '
      function flush() {
        if (n && is_deb && debian && enabled) { for (i = 1; i <= n; i++) print lines[i]; print "" }
        n = 0; is_deb = 0; debian = 0; enabled = 1
      }
      BEGIN { enabled = 1 }
      /^[[:space:]]*$/ { flush(); next }
      /^#/ { next }
      {
        line = $0
        if (tolower($1) == "types:") {
          for (i = 2; i <= NF; i++) if ($i == "deb") is_deb = 1
          line = "Types: deb-src"
        } else if (tolower($1) == "uris:") {
          for (i = 2; i <= NF; i++) if ($i ~ uri) debian = 1
        } else if (tolower($1) == "enabled:" && tolower($2) == "no") {
          enabled = 0
        }
        lines[++n] = line
      }
      END { flush() }' "$f"
  done
}

# The classic "deb" lines of Debian's archives, as deb-src.
classic_sources() {
  cat "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.list 2>/dev/null |
    awk -v uri="$debian_uri" '
      $1 == "deb" {
        at = 2
        if ($2 ~ /^\[/) while (at <= NF && $at !~ /\]$/) at++
        if ($2 ~ /^\[/) at++
        if ($at ~ uri) { sub(/^[[:space:]]*deb[[:space:]]/, "deb-src "); print }
      }'
}

# Writes the file only when there is something to write, in one step.
write_if_any() {
  local target=$1 text=$2
  [ -n "$text" ] || return 1
  printf '%s\n' "$text" > "$target.tmp"
  mv "$target.tmp" "$target"
}

need_update=0
# An empty file of our own (left by an earlier failure) counts as none.
for f in "$own_deb822" "$own_list"; do [ -f "$f" ] && [ ! -s "$f" ] && rm -f "$f"; done
if ! has_deb_src; then
  if write_if_any "$own_deb822" "$(deb822_sources)"; then need_update=1; fi
  if write_if_any "$own_list" "$(classic_sources)"; then need_update=1; fi
  if [ "$need_update" = 0 ]; then
    echo "setup-deps: no Debian archive in $apt_dir/sources.list or sources.list.d to add deb-src entries for" >&2
    exit 1
  fi
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

export DEBIAN_FRONTEND=noninteractive
if [ "${#missing[@]}" -gt 0 ] || [ "$need_update" = 1 ]; then
  apt-get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "dependencies: ok"
