#!/usr/bin/env bash
# The art is the same on every machine: the images and icons that the build's own tools draw do not
# depend on how the compiler and the CPU round floating point. Builds the drawing tools (not the game)
# four ways and requires the same bytes from each:
#   plain   the usual build;
#   fma     every a * b + c the compiler can fuse into one multiply-add, as GCC does on arm64, ppc64el
#           and s390x (only where this CPU has FMA);
#   x87     arithmetic in the x87 unit's 80-bit registers, as on i386;
#   x87-O0  the same unoptimised, which rounds values to 64 bits at other places: which values stay
#           in 80 bits differs from one compiler and build to the next.
# A small probe first shows that each variant really rounds differently from the plain build.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/common.sh
scripts/install-deps.sh play package
root=${ART_BUILD_DIR:-build-art}
jobs=$(job_count)

if [ "$(uname -m)" != x86_64 ]; then
  note "the fused and x87 variants need an x86-64 machine; nothing checked on $(uname -m)"
  exit 0
fi
declare -A flags=([plain]="" [x87]="-mfpmath=387" [x87-O0]="-mfpmath=387")
declare -A build_type=([plain]=RelWithDebInfo [x87]=RelWithDebInfo [x87-O0]=Debug [fma]=RelWithDebInfo)
declare -A opt=([RelWithDebInfo]=-O2 [Debug]=-O0)
variants=(plain x87 x87-O0)
if grep -qw fma /proc/cpuinfo; then
  flags[fma]="-mfma -ffp-contract=fast"
  variants+=(fma)
else
  note "this CPU has no FMA; the fused variant is left out"
fi

# 66 + (24 - 66) * (12.5 / 14) is 28.5 and 170 * (176 / 320) is 93.5 in exact arithmetic; plain
# double arithmetic gives 28.5 and 93.500000000000014, a fused multiply-add 28.499999999999996, x87
# 93.5. The inputs are volatile so that the compiler cannot fold them.
mkdir -p "$root"
cat >"$root/probe.cpp" <<'PROBE'
#include <cstdio>
int main()
{
    volatile double a = 66, b = -42, n = 12.5, d = 14, r = 170, m = 176, s = 320;
    std::printf("%.17g %.17g\n", a + b * (n / d), r * (m / s));
}
PROBE
declare -A probe
for v in "${variants[@]}"; do
  # shellcheck disable=SC2086 # the flags are words
  g++ "${opt[${build_type[$v]}]}" ${flags[$v]} -o "$root/probe-$v" "$root/probe.cpp"
  probe[$v]=$("$root/probe-$v")
  echo "== $v: ${build_type[$v]} ${flags[$v]}; probe: ${probe[$v]}"
  if [ "$v" != plain ] && [ "${probe[$v]}" = "${probe[plain]}" ]; then
    die "the $v flags round the probe as the plain build does; they would test nothing"
  fi
done

for v in "${variants[@]}"; do
  cmake -S . -B "$root/$v" -DCMAKE_BUILD_TYPE="${build_type[$v]}" -DCAR_GAME_WERROR=ON -DCAR_GAME_TESTS=OFF \
        -DCAR_GAME_ICONS=ON "-DCMAKE_CXX_FLAGS=${flags[$v]}" >/dev/null
  cmake --build "$root/$v" -j"$jobs" --target game_assets car_game_icons >/dev/null
done

mapfile -t art < <(cd "$root/plain" && find run/IMG packaging/icons -type f \( -name '*.bmp' -o -name '*.png' \) | sort)
[ ${#art[@]} -gt 0 ] || die "the plain build drew nothing"
differ=0
for v in "${variants[@]}"; do
  [ "$v" != plain ] || continue
  for f in "${art[@]}"; do
    if ! cmp -s "$root/plain/$f" "$root/$v/$f"; then
      echo "$me: $f differs in the $v build (cmp: $(cmp "$root/plain/$f" "$root/$v/$f" 2>&1))" >&2
      differ=1
    fi
  done
done
[ "$differ" -eq 0 ] || exit 1
note "${#art[@]} images and icons byte for byte the same in ${variants[*]}"
