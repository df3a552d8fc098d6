#!/usr/bin/env bash
# Writes the reliability report (Markdown, to stdout) from the figures folder
# of a run of scripts/ci-reliability.sh.
set -euo pipefail
FIGURES=${1:?usage: reliability-report.sh FIGURES_DIR}

# What each fault case does and what the client must then show.
declare -A WHAT=(
  [TrashRenameRefused]="rm --trash; rename EACCES on the item|interaction ACCESS_DENIED, exit 1; item stays"
  [TrashCopyOutOfSpace]="rm --trash; rename EXDEV (copy path), ENOSPC after 100 kB in the trash|exit 1; original whole, no partial copy"
  [TrashCopyTargetUnwritable]="rm --trash; rename EXDEV, open EACCES in the trash|exit 1; original whole"
  [TrashCopyOriginalBusy]="rm --trash; rename EXDEV, unlink EBUSY on the original|exit 1; original whole, the copy whole in the trash"
  [TrashIndexOutOfSpace]="rm --trash; ENOSPC for every write in the trash (its index)|exit 1; item stays, nothing moved before its entry"
  [TrashIndexNotCreatable]="rm --trash; open EACCES in the trash (its index)|exit 1; item stays, nothing moved before its entry"
  [TrashFolderNoMkdir]="rm --trash folder; mkdir EACCES in the trash|exit 1; folder stays"
  [TrashFolderCopyUnreadable]="rm --trash folder; rename EXDEV, readdir EIO on the folder|exit 1; folder whole"
  [TrashFolderCopyOutOfSpace]="rm --trash folder; rename EXDEV, ENOSPC after 60 kB|exit 1; folder whole, no partial copy"
  [TrashFolderCopyNoMkdir]="rm --trash folder; rename EXDEV, mkdir EACCES in the trash|exit 1; folder whole"
  [TrashFolderCopyOriginalBusy]="rm --trash folder; rename EXDEV, unlink EBUSY on the folder|exit 1; every file whole at home or in the trash"
  [RestoreRenameRefused]="restore; rename EACCES on the trashed item|exit 1; item whole in the trash"
  [RestoreCopyOutOfSpace]="restore; rename EXDEV, ENOSPC after 60 kB at home|exit 1; item whole in the trash"
  [RestoreCopyTargetUnwritable]="restore; rename EXDEV, open EACCES at home|exit 1; item whole in the trash"
  [PurgeIndexNotWritable]="trash --empty; open EACCES in the trash (its index)|exit 1; item whole, listed"
  [PurgeIndexOutOfSpace]="trash --empty; ENOSPC for every write in the trash|exit 1; item whole, listed"
  [PurgeItemBusy]="trash --empty; unlink EBUSY in the trashed folder|exit 1; what is left listed"
  [PurgeFolderUnreadable]="trash --empty; readdir EIO on the trashed folder|exit 1; what is left listed"
  [DesktopTrashRenameRefused]="rm --trash in the desktop's layout; rename EACCES on the item|exit 1; item stays, its .trashinfo removed"
  [DesktopTrashRecordOutOfSpace]="rm --trash in the desktop's layout; ENOSPC for the .trashinfo|exit 1; item stays, no record left"
  [DesktopTrashRecordNotCreatable]="rm --trash in the desktop's layout; open EACCES in info/|exit 1; item stays, no record left"
  [DesktopRestoreRenameRefused]="restore in the desktop's layout; rename EACCES on the trashed item|exit 1; item and its record whole in the trash"
  [PutOutOfSpace]="put over a file; ENOSPC after 1000 bytes|exit 1; old file whole"
  [PutNotOpenable]="put over a file; open for writing EACCES|exit 1; old file whole"
  [PutReplaceRefused]="put over a file; rename of the finished copy EACCES|exit 1; old file whole, temporary removed"
  [PutNewOutOfSpace]="put a new file; ENOSPC after 1000 bytes|exit 1; no half or empty file left"
  [PutNewNotCreatable]="put a new file; open EACCES|exit 1; nothing created"
  [MoveRefused]="mv folder; rename EACCES|exit 1; folder stays"
  [MoveAcrossDevices]="mv folder; rename EXDEV|refused (exit 1); folder stays"
  [RelinkRenameRefused]="relink; rename of the new link EACCES|exit 1; old link untouched, temporary link removed"
  [BookmarkOutOfSpace]="set a key of a .url file; ENOSPC after 10 bytes at the write-back|old file whole (the write-back has nobody to tell)"
  [BookmarkReplaceRefused]="set a key of a .url file; rename EACCES at the write-back|old file whole"
  [BookmarkNotWritable]="set a key of a .url file; open EACCES at the write-back|old file whole"
  [ListUnreadable]="ls folder; readdir EIO|exit 1, not an empty listing"
)

result_of_case() { # gtest verdict of one fault case
    local line
    line=$(grep -E "^\[ +(OK|FAILED) +\] Faults/FaultsTest\.[A-Za-z]+/$1[ ,]" "$FIGURES/faults.log" 2>/dev/null | head -1 || true)
    case "$line" in
    *OK*) echo "passed" ;;
    *FAILED*) echo "**failed**" ;;
    *) echo "not run" ;;
    esac
}

injected_in_case() {
    awk -v c="$1" '$1 == c { n += $2 } END { print n + 0 }' "$FIGURES/faults.tally" 2>/dev/null || echo 0
}

echo "# Reliability"
echo
echo "Produced by \`scripts/reliability-report.sh\` from the run of \`scripts/ci-reliability.sh\`"
echo "on $(date -u +%Y-%m-%d) (commit $(git -C "$(dirname "$0")/.." rev-parse --short HEAD 2>/dev/null || echo unknown))."
echo "Do not edit by hand."
echo
echo "## Suites"
echo
echo "| Suite | Result |"
echo "|---|---|"
while read -r name verdict; do
    echo "| $name | $verdict |"
done <"$FIGURES/results"
echo
echo "## Injected faults"
echo
echo "The client \`vdesk\` runs under \`tests/faults/FaultInjection.c\` (preloaded), which makes the"
echo "named calls fail for paths below the item or its destination only. After each case every file"
echo "must be whole at its place or its destination, and no temporary or partial file may be left."
echo
echo "| Case | Operation and fault | Required outcome | Faults injected | Result |"
echo "|---|---|---|---|---|"
total_injected=0
for key in $(printf '%s\n' "${!WHAT[@]}" | sort); do
    IFS='|' read -r what outcome <<<"${WHAT[$key]}"
    n=$(injected_in_case "$key")
    total_injected=$((total_injected + n))
    echo "| $key | $what | $outcome | $n | $(result_of_case "$key") |"
done
echo
echo "## Crash safety"
echo
echo "\`vdesk put\` over a large file and \`vdesk rm --trash\` into a trash on another file system"
echo "(/dev/shm) are killed with SIGKILL at random moments; afterwards each file must be the old or"
echo "the new version, whole, and leftover \`.vona-tmp-*\` files must be gone after the next write."
echo
if [ -f "$FIGURES/crash.log" ]; then
    echo '```'
    grep -E '^(killed|\[ +(OK|FAILED|SKIPPED) +\]|.*Skipped)' "$FIGURES/crash.log" || true
    echo '```'
fi
echo
echo "### Trash kill loops"
echo
echo "\`vdesk rm --trash\`, \`restore\` and \`trash --empty\` killed at random moments, on one file"
echo "system and across file systems (folders of many files); then one more trash operation settles"
echo "what the kills left. Lost: files neither in place nor in the trash (for emptying: items in the"
echo "trash that are not listed). Orphans: items in the trash that no finished entry names, and"
echo "damaged records (in the desktop's layout, a record without its item). Leftovers: temporaries,"
echo "operation locks and unfinished entries. All must be 0."
echo
echo "| Loop | Kills | Runs | Lost | Orphans | Leftovers |"
echo "|---|---|---|---|---|---|"
if [ -f "$FIGURES/crash.log" ]; then
    sed -nE 's/^(.*) kills: ([0-9]+) of ([0-9]+) runs; lost: ([0-9]+); orphans: ([0-9]+); leftovers: ([0-9]+).*/| \1 | \2 | \3 | \4 | \5 | \6 |/p' \
        "$FIGURES/crash.log"
fi
echo
echo "### A large file across file systems"
echo
echo "A 512 MiB file moved by \`vdesk rm --trash\` into a trash on another file system and back by"
echo "\`vdesk restore\`, killed with SIGKILL at a random moment of each copy. Bytes left: what the"
echo "partial copies (\`.vona-tmp-*\` and their locks) hold in the trash and in the user's folder,"
echo "summed over the runs, right after the kills and after one settling (the next \`vdesk trash\`),"
echo "which must leave 0."
echo
big=$(grep -o 'large cross-device trash and restore .*' "$FIGURES/bigtrash.log" 2>/dev/null | tail -1 || true)
if [ -n "$big" ]; then
    echo "| Size | Kills (of runs) | Bytes left by the kills | After one settling | Result |"
    echo "|---|---|---|---|---|"
    size=$(sed -nE 's/.*\(([0-9]+ MiB)\).*/\1/p' <<<"$big")
    kills=$(sed -nE 's/.*kills: ([0-9]+ of [0-9]+) runs.*/\1/p' <<<"$big")
    left=$(sed -nE 's/.*bytes left by the kills: ([0-9]+).*/\1/p' <<<"$big")
    after=$(sed -nE 's/.*after one settling: ([0-9]+).*/\1/p' <<<"$big")
    echo "| $size | $kills | $left | $after | $(grep -E '^bigtrash ' "$FIGURES/results" | awk '{print $2}') |"
else
    echo "not run"
fi
echo
echo "### Emptying the trash on a full disk"
echo
echo "\`vdesk --answer approve trash --empty\` with the home on a 2 MiB tmpfs filled to the last byte"
echo "after a 1.2 MiB file went to the trash (in a mount namespace of its own): it must exit 0,"
echo "leave the trash empty and free the item's space."
echo
if grep -q 'full-disk empty' "$FIGURES/fullempty.log" 2>/dev/null; then
    echo "| Layout | Exit | Bytes freed | Result |"
    echo "|---|---|---|---|"
    verdict=$(grep -E '^fullempty ' "$FIGURES/results" | awk '{print $2}')
    sed -nE 's/^(own|freedesktop) full-disk empty: exit ([0-9]+), freed ([0-9]+).*/| \1 | \2 | \3 | '"$verdict"' |/p' \
        "$FIGURES/fullempty.log"
elif grep -q 'SKIPPED\|Skipped' "$FIGURES/fullempty.log" 2>/dev/null; then
    echo "skipped: no mount namespace could be made"
else
    echo "not run"
fi
echo
echo "### Relink under SIGKILL"
echo
echo "\`vdesk relink\` of a link with a 240-byte name, killed with SIGKILL at a random moment of its"
echo "run; the link must always point at the old or the new target, and after the next relink in the"
echo "folder no \`.vona-tmp-*\` entry may be left."
echo
relink=$(grep -o 'relink kills: .*' "$FIGURES/relink.log" 2>/dev/null | tail -1 || true)
if [ -n "$relink" ]; then
    IFS=';' read -r kills left after <<<"${relink#relink kills: }"
    echo "| Kills (of runs) | Left by the kills | Leftovers after the next relink | Result |"
    echo "|---|---|---|---|"
    echo "| $kills | ${left#*: } | ${after#*: } | $(grep -E '^relink ' "$FIGURES/results" | awk '{print $2}') |"
else
    echo "not run"
fi
echo
echo "## Bad inputs (fuzzing)"
echo
echo "Each target runs for the configured time under libFuzzer with AddressSanitizer and"
echo "UndefinedBehaviorSanitizer, from the seed corpus in \`tests/fuzz/corpus\`."
echo
echo "| Target | Input | Checked beyond \"no crash, no sanitizer report\" | Executions | Result |"
echo "|---|---|---|---|---|"
declare -A INPUT=(
  [SectionListFuzz]="bookmark (.url) files through the section reader|written back unchanged: the same bytes; one key set: only its line changes"
  [DesktopEntryFuzz]=".desktop files: key file parser, name lookup, rename|a rename reads back; escaping round-trips"
  [UserDirsFuzz]="user-dirs.dirs|the desktop folder is always absolute"
  [SettingsFuzz]="the settings file|parsed or refused (nesting bounded); what is written parses to the same keys"
  [PngFuzz]="PNG icons, decoded and made bitmaps|sizes bounded; bitmaps as large as they claim"
  [PathFuzz]="identifiers through the provider root, path normalisation, new child names|normalisation idempotent; a single name stays one component; identifiers answered or refused"
  [IconCacheFuzz]="icon-theme.cache files, opened and searched|lookups stay within the file; no more images found than it has room for"
  [MimeCacheFuzz]="mime.cache files, opened and names looked up|lookups stay within the file; no suffix longer than the name"
)
total_runs=0
for target in $(printf '%s\n' "${!INPUT[@]}" | sort); do
    IFS='|' read -r input checked <<<"${INPUT[$target]}"
    log=$FIGURES/fuzz-$target.log
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" 2>/dev/null | awk '{print $2}' | tail -1 || true)
    runs=${runs:-0}
    total_runs=$((total_runs + runs))
    verdict=$(grep -E "^fuzz-$target " "$FIGURES/results" 2>/dev/null | awk '{print $2}' || true)
    echo "| $target | $input | $checked | $runs | ${verdict:-not run} |"
done
echo
echo "## Figures"
echo
stress=$(grep -o 'stress operations: .*' "$FIGURES/stress.log" 2>/dev/null | tail -1 || true)
echo "- Stress run: ${stress:-not run}"
echo "- Faults injected: $total_injected"
echo "- Fuzz executions: $total_runs"
