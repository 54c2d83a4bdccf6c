#!/usr/bin/env bash
# Checks the runtime's layers by its include lines:
#   - the ground (runtime/src/base) includes nothing of the runtime but itself
#     and the integer names (cpu/types.h);
#   - the CD library (disc/src) includes only itself, the ground and the
#     integer names;
#   - inside the runtime, only the program's start (start) and the launcher
#     it drives (host/launcher) include the start.
# Prints every offending line; the exit status is 1 when there is any.
set -u
root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2
status=0
offend() { printf '%s\n' "$1"; status=1; }

while IFS= read -r line; do offend "$line"; done < <(
  grep -rnE '^\s*#\s*include\s+"' runtime/src/base |
    grep -vE '#\s*include\s+"(base/[^"]+|cpu/types\.h)"')
while IFS= read -r line; do offend "$line"; done < <(
  grep -rnE '^\s*#\s*include\s+"[^"]*/' disc/src |
    grep -vE '#\s*include\s+"(base/[^"]+|cpu/types\.h)"')
while IFS= read -r line; do offend "$line"; done < <(
  grep -rnE '^\s*#\s*include\s+"start/' runtime/src |
    grep -vE '^runtime/src/(start|host/launcher)/')

[ "$status" -eq 0 ] || echo "include lines above cross the runtime's layers" >&2
exit "$status"
