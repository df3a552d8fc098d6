#!/usr/bin/env bash
# Installs what the build needs, configures, builds and runs every test.
# With CI=true warnings are errors; VONA_LINE_TABLES=ON in the environment of
# a first configuration builds with line tables only. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
preset=${VONA_PRESET:-default}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake --preset "$preset" -DVONA_WERROR=$werror >/dev/null
# The tsan test preset runs only the concurrency suites, so only those are built.
target=all
[ "$preset" = tsan ] && target=concurrency_suites
cmake --build --preset "$preset" -j"$(nproc)" --target "$target"
ctest --preset "$preset" -j"$(nproc)" "$@"
