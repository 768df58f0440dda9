#!/usr/bin/env bash
# Prints, after a failed ctest run, what each failed suite said about why: its failure lines and
# the two lines after each, at most 14 lines a suite. The full outputs are inline further up the
# log; a log cut to its head and tail still carries these.
# Usage: failure-summary.sh <build dir>
set -uo pipefail
temp="$1/Testing/Temporary"
[[ -s $temp/LastTestsFailed.log && -f $temp/LastTest.log ]] || exit 0
echo "=== why the failed suites failed (their full output is inline above) ==="
awk -F: 'NR == FNR { failed[substr($0, index($0, ":") + 1)] = 1; next }
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); inside = 0; next }
  /^Output:$/ { inside = 1; after = 0; shown = 0; if (name in failed) print "--- " name; next }
  /^<end of output>$/ { inside = 0; next }
  inside && (name in failed) && shown < 14 {
    if ($0 ~ /Failure|FAILED|Expected|Which is|Value of|Actual|Assertion|Abort|Segmentation|timed out|Timeout|Error|error:/) after = 3
    if (after > 0) { print "  " substr($0, 1, 300); --after; ++shown }
  }' "$temp/LastTestsFailed.log" "$temp/LastTest.log"
