#!/usr/bin/env bash
# House style: every tracked C++ source and header as .clang-format describes it. Prints what
# differs and fails if anything does; `clang-format -i FILE` puts a file right. The sources are laid
# out so that the clang-format of each supported release (14 on Debian 12, 19 on 13, 21 on unstable)
# wants them the same; the version is printed with the result.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/common.sh
scripts/install-deps.sh style
# The list is taken whole first, so that a git that fails (no checkout) stops the check, and one that
# lists nothing is refused: clang-format given no file reads its standard input and passes.
listed=$(git ls-files '*.cpp' '*.h') || die "git cannot list the C++ files to check (above)"
[ -n "$listed" ] || die "git lists no C++ file to check"
mapfile -t sources <<<"$listed"
clang-format --dry-run --Werror "${sources[@]}"
note "${#sources[@]} C++ files in the house style ($(clang-format --version))"
