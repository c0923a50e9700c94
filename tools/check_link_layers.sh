#!/usr/bin/env bash
# The layers hold at link time as well as in the includes: reads each game
# folder library's symbols (nm) and fails when a library calls or reads a
# symbol that only a folder listed above it in cmake/layers.cmake defines (a
# higher layer, or a later folder of its own layer). The edges the tree still
# has are listed in cmake/link_edges_left.txt, each "from -> to"; the list
# only shrinks: a new edge fails, and so does a listed one that is gone.
# Usage: tools/check_link_layers.sh <build folder> [source folder]
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
ROOT=$(cd "${2:-$(dirname "$0")/..}" && pwd)
NM=${NM:-nm}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Folder → its place in the layer table, bottom first.
cat > "$work/folders.cmake" <<'CMAKE'
include(${ROOT}/cmake/layers.cmake)
set(rank 0)
foreach(layer IN LISTS GAME_LAYERS)
  foreach(folder IN LISTS GAME_LAYER_${layer})
    string(REPLACE "/" "_" lib ${folder})
    message("${lib} ${rank}")
    math(EXPR rank "${rank} + 1")
  endforeach()
endforeach()
CMAKE
cmake -DROOT="$ROOT" -P "$work/folders.cmake" > "$work/folders" 2>&1

# Strong definitions (not weak or common: inline code and templates are
# defined wherever they are used) and undefined references, per library.
# Type information (_ZTI, _ZTS) is left out: the sanitizers' type checks ask
# for it wherever a class is used, so it would make the answer depend on the
# build; type use is the include check's to judge.
# One nm per library and kind, in parallel.
list_symbols() {
  local lib="$1" a="$BUILD/lib$1.a"
  [ -f "$a" ] || return 0
  "$NM" -g --defined-only --format=posix "$a" 2>/dev/null |
    awk -v lib="$lib" 'NF >= 2 && $2 ~ /^[TDBRG]$/ {print $1, lib}' > "$work/defs.$lib"
  "$NM" -g --undefined-only --format=posix "$a" 2>/dev/null |
    awk -v lib="$lib" 'NF >= 2 && $2 == "U" && $1 !~ /^_ZT[IS]/ {print lib, $1}' > "$work/refs.$lib"
}
export -f list_symbols
export BUILD NM work
cut -d' ' -f1 "$work/folders" | xargs -P "$(nproc)" -I{} bash -c 'list_symbols {}'
cat "$work"/defs.* > "$work/defs" 2>/dev/null || : > "$work/defs"
cat "$work"/refs.* > "$work/refs" 2>/dev/null || : > "$work/refs"
sort -u "$work/defs" -o "$work/defs"
sort -u "$work/refs" -o "$work/refs"

# An edge "from -> to" for each library whose references resolve only in
# another; the symbol is kept for the message.
awk 'FNR == NR { rank[$1] = $2; next }
     FILENAME ~ /defs$/ { def[$1] = def[$1] " " $2; next }
     {
       from = $1; sym = $2
       if (!(sym in def)) next
       n = split(def[sym], libs, " ")
       own = 0; best = ""
       for (i = 1; i <= n; i++) {
         if (libs[i] == from) own = 1
         if (rank[libs[i]] <= rank[from] && best == "") best = libs[i]
       }
       if (own) next
       to = best != "" ? best : libs[1]
       if (to == from) next
       if (!((from, to) in seen)) { seen[from, to] = sym }
     }
     END {
       for (k in seen) {
         split(k, p, SUBSEP); f = p[1]; t = p[2]
         if (rank[t] > rank[f]) print f " -> " t "\t" seen[k]
       }
     }' "$work/folders" "$work/defs" "$work/refs" | sort > "$work/edges"

cut -f1 "$work/edges" > "$work/found"
grep -v -E '^\s*(#|$)' "$ROOT/cmake/link_edges_left.txt" 2>/dev/null | sort -u > "$work/listed" || true
fail=0
while IFS=$'\t' read -r edge sym; do
  grep -qxF "$edge" "$work/listed" && continue
  echo "check_link_layers: $edge (needs $(echo "$sym" | c++filt)): a link up the layer table; ask a service instead"
  fail=1
done < "$work/edges"
while read -r edge; do
  grep -qxF "$edge" "$work/found" && continue
  echo "check_link_layers: $edge is gone: delete its line from cmake/link_edges_left.txt"
  fail=1
done < "$work/listed"
exit $fail
