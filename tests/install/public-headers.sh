#!/usr/bin/env bash
# Installs the development files of BUILD into a temporary prefix and compiles
# every installed header alone, with only the installed include root on the
# include path and a client's usual warnings as errors: a header that leans on
# another one it does not include, or on one that is not installed, fails.
set -euo pipefail
build=$1 compiler=$2

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component dev >/dev/null
root=$prefix/include/vona-desktop
[ -d "$root" ] || { echo "no headers installed under $root" >&2; exit 1; }

cd "$root"
headers=$(find . -name '*.hpp' -printf '%P\n' | sort)
[ -n "$headers" ] || { echo "no header installed under $root" >&2; exit 1; }
# xargs runs them four at a time and fails when any one fails.
echo "$headers" | xargs -P 4 -I{} sh -c \
  "echo '#include <{}>' \
   | '$compiler' -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I'$root' -x c++ - \
   || { echo '{}: does not compile alone' >&2; exit 255; }"
echo "$(echo "$headers" | wc -l) installed headers compile alone"
