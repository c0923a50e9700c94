#!/usr/bin/env bash
# Checks that every C++ file in the repository is as clang-format 14 (Debian
# bookworm's) would write it, by the house style in .clang-format. Prints the
# files that are not. Usage: tools/format_check.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
FORMAT=${CLANG_FORMAT:-clang-format-14}
command -v "$FORMAT" > /dev/null || { echo "format_check: $FORMAT not found" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ "${1:-}" == "--fix" ]]; then
  printf '%s\n' "${files[@]}" | xargs -r -n 50 "$FORMAT" -i
  exit 0
fi
# Each misplaced spot is one warning naming its file; each batch reduces its
# own warnings to file names, so parallel batches print whole lines.
bad=$(printf '%s\n' "${files[@]}" | xargs -r -n 50 -P "$(nproc)" sh -c \
  '"$0" --dry-run "$@" 2>&1 | sed -n "s/^\([^:]*\):[0-9]*:[0-9]*: warning: .*/\1/p" | sort -u' \
  "$FORMAT" | sort -u)
if [[ -n "$bad" ]]; then
  echo "$bad"
  echo "format_check: $(echo "$bad" | wc -l) files need clang-format ($FORMAT -i FILE)"
  exit 1
fi
echo "format_check: ${#files[@]} files formatted"
