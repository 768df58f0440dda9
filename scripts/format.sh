#!/usr/bin/env bash
# Formats the C and C++ sources of the project with clang-format and the project's .clang-format.
#
#   bash scripts/format.sh            formats every source file in place
#   bash scripts/format.sh --check    changes nothing; lists the files that are not formatted and
#                                     fails when there is any
#   bash scripts/format.sh [--check] FILE...   only these files
#
# The sources are the files git tracks under src/, tests/, bench/ and scripts/ ending in .cpp,
# .h or .c (every such file below those folders outside a git checkout). clang-format's output
# differs between its major versions, so only the version Debian 12 ships (14) is used:
# another one could never agree with the tree. TESSARY_CLANG_FORMAT names another binary of
# that version.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

check=false
if [[ ${1:-} == --check ]]; then
  check=true
  shift
fi

tool=${TESSARY_CLANG_FORMAT:-clang-format}
if ! command -v "$tool" >/dev/null; then
  echo "format: $tool is missing (bash scripts/setup-deps.sh installs it)" >&2
  exit 2
fi
version=$("$tool" --version | grep -oE 'version [0-9]+' | grep -oE '[0-9]+')
if [[ $version != 14 ]]; then
  echo "format: $tool is version $version; the tree is formatted with version 14 (Debian 12)" >&2
  exit 2
fi

files=()
if (($# > 0)); then
  files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
    'scripts/*.c')
else
  mapfile -t files < <(find src tests bench scripts -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) | sort)
fi
((${#files[@]} > 0)) || exit 0

jobs=${TESSARY_JOBS:-$(nproc)}
if ! $check; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "$jobs" "$tool" -i --style=file
  exit 0
fi

# clang-format names every place that it would change ("file:line:col: error: ..."). The files
# are checked in batches, each batch to its end and into a report file of its own, so that
# batches running side by side do not mix their lines.
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
printf '%s\0' "${files[@]}" | REPORTS=$reports xargs -0 -n 50 -P "$jobs" sh -c \
  '"$0" --style=file --dry-run --Werror --ferror-limit=1 "$@" >"$(mktemp -p "$REPORTS")" 2>&1' "$tool" &&
  status=0 || status=$?
report=$(cat "$reports"/*)
unformatted=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error: code should be clang-formatted' <<<"$report" | cut -d: -f1 | sort -u || true)
if [[ -n $unformatted ]]; then
  echo "format: these files are not formatted (bash scripts/format.sh formats them):" >&2
  echo "$unformatted" | sed 's/^/  /' >&2
  exit 1
fi
if ((status != 0)); then
  echo "format: clang-format failed:" >&2
  echo "$report" >&2
  exit 1
fi
echo "format: all ${#files[@]} files are formatted"
