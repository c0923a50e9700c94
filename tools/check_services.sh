#!/usr/bin/env bash
# The seams stay services. Fails when:
# - a hook table (a struct or class named ...Hooks) stands outside the ones
#   cmake/hook_tables_left.txt lists, or a listed one is gone (the list only
#   shrinks: delete its line);
# - a service member has no provider and app/null_services.txt does not list
#   it, or the list names one that a provider answers or that is gone;
# - a service is set anywhere but app/services.cpp (tests swap them through
#   tests/support/scoped_service.h).
# Run from the source root: tools/check_services.sh
set -euo pipefail
cd "${1:-.}"
fail=0
say() { echo "check_services: $*"; fail=1; }

sources() { git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' 2>/dev/null || find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||'; }
game_sources() { sources | grep -v -E '^(tests|tools|bench|fuzz)/'; }

# Hook tables.
# No match is the aim: grep's "nothing found" is not a failure here.
found=$({ game_sources | xargs grep -h -o -E '^\s*(struct|class) [A-Za-z0-9_]+Hooks\b' || true; } |
  awk '{print $2}' | sort -u)
listed=$({ grep -v -E '^\s*(#|$)' cmake/hook_tables_left.txt || true; } | sort -u)
for t in $(comm -23 <(echo "$found") <(echo "$listed")); do
  say "hook table $t is new: ask the providing subsystem's service instead"
done
for t in $(comm -13 <(echo "$found") <(echo "$listed")); do
  say "hook table $t is gone: delete its line from cmake/hook_tables_left.txt"
done

# Service members and their providers.
members=""
for h in services/*_service.h; do
  svc=$(grep -o -E '^class [A-Za-z0-9_]+Service\b' "$h" | awk '{print $2}' | head -n 1)
  [ -n "$svc" ] || continue
  # The name before the first parenthesis of each virtual member.
  names=$(grep -E '^\s+virtual [^~(]*[A-Za-z0-9_]+\(' "$h" |
    sed -E 's/^\s*virtual [^(]*[^A-Za-z0-9_(]([A-Za-z0-9_]+)\(.*$/\1/' | sort -u || true)
  provided=""
  for p in $(game_sources | grep -v '^services/' | xargs grep -l -E "public ($svc|${svc%Service}Provider)\b" 2>/dev/null || true); do
    # Declarations may run over several lines: comments out, lines joined.
    provided+=$'\n'$(sed -E 's://.*$::' "$p" | tr '\n' ' ' |
      grep -o -E '[A-Za-z0-9_]+\([^;{]*\)[^;{(]*\boverride\b' | sed -E 's/\(.*//' || true)
  done
  # comm, not `echo | grep -q`: under pipefail grep's early exit can kill the
  # echo with SIGPIPE and a provided member reads as missing.
  for n in $(comm -23 <(echo "$names") <(echo "$provided" | sort -u)); do
    members+="$svc::$n"$'\n'
  done
done
members=$(printf '%s' "$members" | sort -u | sed '/^$/d')
nulls=$( (grep -v -E '^\s*(#|$)' app/null_services.txt || true) | awk '{print $1}' | sort -u)
for m in $(comm -23 <(echo "$members") <(echo "$nulls")); do
  say "$m has no provider: list it in app/null_services.txt, or answer it"
done
for m in $(comm -13 <(echo "$members") <(echo "$nulls")); do
  say "$m is answered now (or gone): delete its line from app/null_services.txt"
done

# One registration.
for f in $(game_sources | xargs grep -l -E 'ServiceSlot<[A-Za-z0-9_]+>::Set\(' | grep -v -x -e app/services.cpp -e services/service_slot.h || true); do
  say "$f sets a service: only app/services.cpp registers them"
done

exit $fail
