#!/usr/bin/env bash
# The library as another program's developer gets it. From the build folder BUILD (default
# build/default, built already) it
#  1. installs into a temporary prefix and moves the prefix elsewhere;
#  2. builds the examples from a copy outside the source tree twice: with find_package
#     (CMAKE_PREFIX_PATH) and with pkg-config on a plain compiler line;
#  3. runs each build of each example on a temporary folder (HOME, the XDG folders and the
#     table of mounted volumes private, so no real trash is touched) and checks its output,
#     once more under valgrind (no leak, no error, no hang at exit);
#  4. makes the Debian packages, checks their file lists and dependencies, unpacks them into
#     a temporary root and builds and runs an example against the unpacked -dev package.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/default}" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/vona-library.XXXXXX")"
trap 'rm -rf "$work"' EXIT
examples=(list-folder watch-folder trash-and-restore)

fail() {
  echo "library check: $*" >&2
  exit 1
}

# The temporary home of one run of an example.
fresh_home() {
  local home=$1
  rm -rf "$home"
  mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/run"
  : >"$home/mountinfo"
}

# run_examples BIN_DIR LABEL [WRAPPER...]: runs the three examples and checks what they print.
run_examples() {
  local bin=$1 label=$2
  shift 2
  local home="$work/home-$label" out="$work/out-$label"
  fresh_home "$home"
  (
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
    export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
    export VONA_MOUNT_TABLE="$home/mountinfo"
    unset VONA_REGISTRY VONA_CHANGENOTIFIER_UPDATEINTERVAL

    mkdir -p "$home/folder/sub"
    printf 'hello\n' >"$home/folder/a.txt"
    "$@" "$bin/list-folder" "$home/folder" >"$out.list" 2>"$out.list.err" \
      || fail "$label: list-folder failed: $(cat "$out.list.err")"
    [ "$(sort "$out.list")" = "$(printf 'a.txt\ttext/plain\t6\nsub\tfolder\t-')" ] \
      || fail "$label: list-folder printed: $(cat "$out.list")"
    "$@" "$bin/list-folder" "$home/missing" >/dev/null 2>"$out.missing" \
      && fail "$label: list-folder of a missing folder succeeded"
    grep -q "$home/missing: no such file or directory" "$out.missing" \
      || fail "$label: list-folder of a missing folder said: $(cat "$out.missing")"

    "$@" "$bin/watch-folder" "$home/folder" 6 >"$out.watch" 2>"$out.watch.err" &
    local watcher=$! tries=0
    until grep -qs '^watching' "$out.watch"; do
      tries=$((tries + 1))
      [ $tries -lt 600 ] || fail "$label: watch-folder did not start"
      sleep 0.1
    done
    printf 'new\n' >"$home/folder/new.txt"
    printf 'more\n' >>"$home/folder/a.txt"
    rm -r "$home/folder/sub"
    wait $watcher || fail "$label: watch-folder failed: $(cat "$out.watch.err")"
    for line in "inserted $home/folder/new.txt" "changed $home/folder/a.txt" \
      "removed $home/folder/sub"; do
      grep -q "^$line" "$out.watch" || fail "$label: watch-folder did not print '$line': $(cat "$out.watch")"
    done

    printf 'keep me\n' >"$home/folder/file"
    "$@" "$bin/trash-and-restore" "$home/folder/file" >"$out.trash" 2>"$out.trash.err" \
      || fail "$label: trash-and-restore failed: $(cat "$out.trash.err")"
    for line in "trashed $home/folder/file to $home/.qv-fsys-trash" \
      "in the trash: $home/folder/file, deleted " "asked: already exists" "answered: retry" \
      "restored $home/folder/file: keep me"; do
      grep -qF "$line" "$out.trash" || fail "$label: trash-and-restore did not print '$line': $(cat "$out.trash")"
    done
    [ "$(cat "$home/folder/file")" = "keep me" ] || fail "$label: the restored file is not the trashed one"
    [ "$(cat "$home/folder/file.newcomer")" = "newcomer" ] || fail "$label: the newcomer is lost"
  )
  echo "examples ($label): output as expected"
}

# 1. An installation that has been moved.
cmake --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/moved"
prefix="$work/moved"

# 2. The examples, outside the source tree.
cp -r "$root/examples" "$work/src"
cmake -S "$work/src" -B "$work/with-cmake" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/with-cmake" >/dev/null
mkdir -p "$work/with-pkg-config"
for example in "${examples[@]}"; do
  # shellcheck disable=SC2046 # the flags are words
  c++ -std=c++20 -O1 -Wall -Wextra -Werror -o "$work/with-pkg-config/$example" \
    "$work/src/$example.cpp" $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs vona-desktop)
done

# 3. Each build runs, then once more under valgrind.
run_examples "$work/with-cmake" cmake
run_examples "$work/with-pkg-config" pkg-config
run_examples "$work/with-cmake" valgrind valgrind --quiet --error-exitcode=3 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect --suppressions="$root/scripts/valgrind.supp"

# 4. The Debian packages.
(cd "$build" && rm -f ./*.deb && cpack -G DEB >/dev/null)
runtime=$(ls "$build"/vona-desktop_*.deb)
dev=$(ls "$build"/libvona-desktop-dev_*.deb)
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
for file in /usr/bin/vdesk /usr/bin/vona-register /usr/lib/vona/libvona.so.0 \
  /usr/lib/vona/libvonaclient.so.0 /usr/lib/vona/libdesktopprovider.so.0.1.0 \
  /usr/lib/vona/libunxdesktop.so /usr/lib/vona/vona.registry /usr/share/man/man1/vdesk.1 \
  /usr/share/bash-completion/completions/vdesk /usr/share/zsh/site-functions/_vdesk; do
  contents "$runtime" | grep -qx "$file" || fail "$(basename "$runtime") lacks $file"
done
for file in /usr/include/vona-desktop/vona/client/Client.hpp \
  /usr/include/vona-desktop/com/kel/vona/ucb.hpp /usr/lib/cmake/VonaDesktop/VonaDesktopConfig.cmake \
  /usr/lib/cmake/VonaDesktop/VonaDesktopConfigVersion.cmake /usr/lib/pkgconfig/vona-desktop.pc \
  /usr/include/vona-desktop/filehelper/file_helper.hpp /usr/lib/vona/libvona.so \
  /usr/lib/vona/libvonaclient.so /usr/lib/vona/libfilehelper.so; do
  contents "$dev" | grep -qx "$file" || fail "$(basename "$dev") lacks $file"
done
# Nothing for development in the runtime, nothing that runs in the -dev package, nothing internal.
contents "$runtime" | grep -E '\.hpp$|\.pc$|\.cmake$|/lib[a-z]*\.so$' | grep -v libunxdesktop.so \
  && fail "$(basename "$runtime") holds development files"
contents "$dev" | grep -E '/bin/|\.so\.[0-9]|/(DirectoryReader|TreeRemoval|Security|FileInStream|hierarchy)\.hpp$' \
  && fail "$(basename "$dev") holds files it should not"
dpkg-deb -f "$runtime" Depends | grep -q 'libc6' || fail "$(basename "$runtime") has no library dependencies"
dpkg-deb -f "$dev" Depends | grep -q 'vona-desktop (= ' || fail "$(basename "$dev") does not depend on its runtime"

debroot="$work/debroot"
dpkg -x "$runtime" "$debroot"
dpkg -x "$dev" "$debroot"
cmake -S "$work/src" -B "$work/with-deb" -G Ninja -DCMAKE_PREFIX_PATH="$debroot/usr" >/dev/null
cmake --build "$work/with-deb" --target list-folder >/dev/null
fresh_home "$work/home-deb"
mkdir -p "$work/home-deb/folder/sub"
HOME="$work/home-deb" XDG_CONFIG_HOME="$work/home-deb/.config" XDG_DATA_HOME="$work/home-deb/.local/share" \
  XDG_CACHE_HOME="$work/home-deb/.cache" VONA_MOUNT_TABLE="$work/home-deb/mountinfo" \
  "$work/with-deb/list-folder" "$work/home-deb/folder" >"$work/out-deb" \
  || fail "list-folder built against the unpacked packages failed"
grep -qx "$(printf 'sub\tfolder\t-')" "$work/out-deb" || fail "list-folder of the packages printed: $(cat "$work/out-deb")"
echo "packages $(basename "$runtime") and $(basename "$dev"): file lists, dependencies and an example as expected"
