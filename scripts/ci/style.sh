#!/usr/bin/env bash
# House style: every tracked C++ source and header as .clang-format describes it. Prints what
# differs and fails if anything does; `clang-format -i FILE` puts a file right. The sources are laid
# out so that the clang-format of each supported release (14 on Debian 12, 19 on 13, 21 on unstable)
# wants them the same; the version is printed with the result.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/common.sh
scripts/install-deps.sh style
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
note "${#sources[@]} C++ files in the house style ($(clang-format --version))"
