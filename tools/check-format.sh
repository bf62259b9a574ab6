#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the repository differs from what
# clang-format makes of it with the repository's .clang-format.
# Usage: tools/check-format.sh [repository root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.hpp' '*.c' '*.cpp')
else
  mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) -print | sed 's|^\./||')
fi
# Four at a time: the machine is shared.
mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -r -P 4 -n 16 sh -c '
  for f; do
    [ -f "$f" ] || continue
    clang-format --style=file "$f" | cmp -s - "$f" || echo "$f"
  done' sh | sort)
if [ ${#bad[@]} -ne 0 ]; then
  printf '%s: not as clang-format writes it\n' "${bad[@]}"
  echo "check-format: ${#bad[@]} file(s) to format with clang-format -i"
  exit 1
fi
echo "check-format: every C++ file is formatted"
