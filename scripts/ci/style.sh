#!/usr/bin/env bash
# House style: every tracked C++ source and header as .clang-format describes it. Prints what
# differs and fails if anything does; `clang-format -i FILE` puts a file right.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh style
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
echo "style.sh: ${#sources[@]} C++ files in the house style"
