#!/usr/bin/env bash
# Reliability run: fault injection, crash safety and stress in the default
# build, each fuzz target for a while under libFuzzer (Clang, AddressSanitizer,
# UndefinedBehaviorSanitizer), then docs/RELIABILITY.md from this run's figures.
#
#   scripts/ci-reliability.sh            full run (about 10 minutes)
#   FUZZ_SECONDS=5 STRESS_SECONDS=10 RELINK_KILLS=100 BIG_TRASH_KILLS=4 scripts/ci-reliability.sh
#                                        a quick one
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
STRESS_SECONDS=${STRESS_SECONDS:-60}
JOBS=${JOBS:-$(nproc)}
FIGURES=${FIGURES:-$ROOT/build/reliability}
DEFAULT_BUILD=$ROOT/build/default
FUZZ_BUILD=$ROOT/build/fuzz
FUZZ_TARGETS="SectionListFuzz DesktopEntryFuzz UserDirsFuzz SettingsFuzz PngFuzz PathFuzz IconCacheFuzz MimeCacheFuzz"

rm -rf "$FIGURES"
mkdir -p "$FIGURES"
failed=0

step() { echo "== $*"; }

step "default build"
cmake --preset default -S "$ROOT" >"$FIGURES/configure-default.log"
cmake --build "$DEFAULT_BUILD" -j"$JOBS" --target vdesk vona_registry vona_faults \
    tests_faults_FaultsTest tests_faults_CrashSafetyTest tests_stress_StressConcurrencyTest \
    tests_vdesk_VdeskTrashFullDiskTest \
    $(for t in $FUZZ_TARGETS; do echo "fuzz_$t"; done) >"$FIGURES/build-default.log"

run_test() { # name binary...: runs one suite, keeps its output, notes a failure
    local name=$1
    shift
    step "$name"
    if "$@" >"$FIGURES/$name.log" 2>&1; then
        echo "$name passed" | tee -a "$FIGURES/results"
    else
        echo "$name FAILED" | tee -a "$FIGURES/results"
        tail -40 "$FIGURES/$name.log"
        failed=1
    fi
}

# Preloading and the sanitizers do not mix: these run in the default build only.
VONA_FAULT_TALLY=$FIGURES/faults.tally run_test faults "$DEFAULT_BUILD/bin/tests_faults_FaultsTest"
# The trash kill loops: at least 100 kills each, a folder of 800 files across file systems
# (each cross-device restore first trashes its folder whole, so the files set the loop's time).
VONA_CRASH_KILLS=${CRASH_KILLS:-110} VONA_CRASH_FILES=${CRASH_FILES:-800} \
    run_test crash "$DEFAULT_BUILD/bin/tests_faults_CrashSafetyTest"
# A 512 MiB file trashed across file systems and restored, killed at random moments of its copy
# BIG_TRASH_KILLS times (each run copies at most 512 MiB, so the loop stays within a minute or
# two on two processors): after one settling no byte of a partial copy may be left.
VONA_BIG_TRASH_MIB=${BIG_TRASH_MIB:-512} VONA_BIG_TRASH_KILLS=${BIG_TRASH_KILLS:-20} \
    run_test bigtrash "$DEFAULT_BUILD/bin/tests_faults_CrashSafetyTest" \
    --gtest_filter='TrashCrashTest.KillingALargeCrossDeviceTrashAndRestore*'
# The trash emptied on a full 2 MiB disk, in both layouts.
run_test fullempty "$DEFAULT_BUILD/bin/tests_vdesk_VdeskTrashFullDiskTest"
VONA_STRESS_SECONDS=$STRESS_SECONDS run_test stress "$DEFAULT_BUILD/bin/tests_stress_StressConcurrencyTest"

# vdesk relink run RELINK_KILLS times, killed at a random moment of each (about half the kills
# land, so well over 100): the link points at the old or the new target, and the next relink
# leaves no leftover.
VONA_RELINK_KILLS=${RELINK_KILLS:-250} run_test relink \
    "$DEFAULT_BUILD/bin/tests_faults_CrashSafetyTest" --gtest_filter='RelinkCrashTest.*'

fuzz_one() { # target: fuzzes one target for FUZZ_SECONDS from its seed corpus
    local target=$1 corpus=$FIGURES/corpus/$1
    mkdir -p "$corpus"
    cp "$ROOT/tests/fuzz/corpus/$target"/* "$corpus/"
    step "fuzz $target for ${FUZZ_SECONDS}s"
    if (cd "$FIGURES" && "$FUZZ_BUILD/bin/fuzz_$target" -max_total_time="$FUZZ_SECONDS" \
        -print_final_stats=1 -max_len=65536 -rss_limit_mb=2048 -timeout=20 \
        -artifact_prefix="$FIGURES/$target-" "$corpus") >"$FIGURES/fuzz-$target.log" 2>&1; then
        echo "fuzz-$target passed" >>"$FIGURES/results"
    else
        echo "fuzz-$target FAILED" >>"$FIGURES/results"
    fi
}

step "fuzz build"
if command -v clang++ >/dev/null; then
    SAN="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    cmake -S "$ROOT" -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVONA_FUZZ=ON -DVONA_BUILD_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="$SAN" -DCMAKE_C_FLAGS="$SAN" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" >"$FIGURES/configure-fuzz.log"
    cmake --build "$FUZZ_BUILD" -j"$JOBS" --target vona_registry \
        $(for t in $FUZZ_TARGETS; do echo "fuzz_$t"; done) >"$FIGURES/build-fuzz.log"
    # One fuzzer a CPU at a time: every target gets its full time on any machine.
    running=0
    for target in $FUZZ_TARGETS; do
        fuzz_one "$target" &
        running=$((running + 1))
        if [ "$running" -ge "$(nproc)" ]; then
            wait -n || true
            running=$((running - 1))
        fi
    done
    wait
    for target in $FUZZ_TARGETS; do
        grep "^fuzz-$target " "$FIGURES/results" || echo "fuzz-$target FAILED (no verdict)"
        if ! grep -q "^fuzz-$target passed" "$FIGURES/results"; then
            grep -A30 'ERROR\|==ERROR\|deadly' "$FIGURES/fuzz-$target.log" | head -60
            failed=1
        fi
    done
else
    echo "no clang++: fuzzing skipped" | tee -a "$FIGURES/results"
fi

step "report"
mkdir -p "$ROOT/docs"
"$ROOT/scripts/reliability-report.sh" "$FIGURES" >"$ROOT/docs/RELIABILITY.md"
echo "docs/RELIABILITY.md written"
exit $failed
