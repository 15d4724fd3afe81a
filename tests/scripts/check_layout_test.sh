#!/usr/bin/env bash
# The layout check on a small tree of every library and driver folder: the
# tree as built passes, and each planted include that runs back up (or is
# not flat, names no header of ours, or is ambiguous) fails with its line.
#
#   bash tests/scripts/check_layout_test.sh PATH/TO/check_layout.sh
set -uo pipefail
checker=$(readlink -f "$1")
failures=0

# A tree whose includes all run down the layers, the skipped ones too.
make_tree() {
  local root=$1
  mkdir -p "$root"/{messages/platform,io,grads} "$root"/driver/{run,products,storm,fields,kernels,common}
  printf '#pragma once\n' > "$root/messages/text.hpp"
  printf '#include "text.hpp"\n' > "$root/messages/platform/cpu_features.hpp"
  printf '#include "cpu_features.hpp"\n#include <netcdf.h>\n#include "netcdf.h"\n' > "$root/io/qmx_io.hpp"
  printf '#include "text.hpp"\n#include "cpu_features.hpp"\n' > "$root/grads/output_file.hpp"
  printf '#include "output_file.hpp"\n#include "qmx_io.hpp"\n#include <vector>\n' > "$root/driver/common/run_settings.hpp"
  printf '#include "run_settings.hpp"\n' > "$root/driver/kernels/interp_kernels.hpp"
  printf '#include "interp_kernels.hpp"\n#include "run_settings.hpp"\n' > "$root/driver/fields/agrid_fields.hpp"
  printf '#include "agrid_fields.hpp"\n' > "$root/driver/storm/storm_fix.hpp"
  printf '#include "storm_fix.hpp"\n#include "interp_kernels.hpp"\n' > "$root/driver/products/level_product.hpp"
  printf '#include "level_product.hpp"\n#include "storm_fix.hpp"\n#include "agrid_fields.hpp"\n' > "$root/driver/run/frame_loop.hpp"
  printf '#include "frame_loop.hpp"\n#include "text.hpp"\n#include <gtest/gtest.h>\n' > "$root/driver/run/main.cpp"
}

# check NAME EXPECTED_STATUS EXPECTED_OUTPUT: runs the checker on $tree.
check() {
  local name=$1 want_status=$2 want_output=$3 output status
  output=$(bash "$checker" "$tree" 2>&1)
  status=$?
  if [ "$status" != "$want_status" ] || [ "$output" != "$want_output" ]; then
    printf 'FAILED: %s\n  status %s, expected %s\n  output:\n%s\n  expected:\n%s\n' \
      "$name" "$status" "$want_status" "$output" "$want_output"
    failures=$((failures + 1))
  fi
}

work=$(mktemp -d) || { echo "check_layout_test: cannot make a temporary directory" >&2; exit 1; }
# An end before the summary line (a failed command of bash itself, a
# signal) still says where it came from.
summary=
trap 'status=$?; rm -rf "$work"
if [ "$status" -ne 0 ] && [ -z "$summary" ]; then
  echo "check_layout_test: ended at line $LINENO with status $status before its summary" >&2
fi' EXIT
order='(run -> products -> storm -> fields -> kernels -> common)'

tree=$work/clean
make_tree "$tree"
check "a tree layered one way" 0 "check_layout: every include runs down the layers"

# Cases: file planted | the include line it holds | the broken rule
# printed | an empty header planted beside it, if any.
cases=(
  "driver/fields/a.cpp|#include \"frame_loop.hpp\"|#include \"frame_loop.hpp\": the header is in driver/run/: driver/fields/ may not include a folder above it $order"
  "driver/kernels/a.hpp|#include \"agrid_fields.hpp\"|#include \"agrid_fields.hpp\": the header is in driver/fields/: driver/kernels/ may not include a folder above it $order"
  "driver/common/a.cpp|  #  include \"interp_kernels.hpp\"|#include \"interp_kernels.hpp\": the header is in driver/kernels/: driver/common/ may not include a folder above it $order"
  "driver/storm/a.cpp|#include \"level_product.hpp\"|#include \"level_product.hpp\": the header is in driver/products/: driver/storm/ may not include a folder above it $order"
  "driver/products/a.cpp|#include \"main_parts.hpp\"|#include \"main_parts.hpp\": no header of messages/, io/, grads/ or driver/ has this name"
  "io/a.cpp|#include \"output_file.hpp\"|#include \"output_file.hpp\": the header is in grads/: io/ may include only messages/ and itself"
  "grads/a.cpp|#include \"run_settings.hpp\"|#include \"run_settings.hpp\": the header is in driver/common/: grads/ may include only messages/ and itself"
  "messages/a.cpp|#include \"qmx_io.hpp\"|#include \"qmx_io.hpp\": the header is in io/: messages/ may include only messages/"
  "messages/platform/a.cpp|#include \"output_file.hpp\"|#include \"output_file.hpp\": the header is in grads/: messages/ may include only messages/"
  "driver/run/a.cpp|#include \"../common/run_settings.hpp\"|#include \"../common/run_settings.hpp\": includes are flat: name the header alone, its folder is an include directory"
  "driver/extra/a.cpp|#include \"run_settings.hpp\"|#include \"run_settings.hpp\": driver/extra/ is not in the layer order of driver/ $order"
  "driver/run/a.cpp|#include \"b.hpp\"|#include \"b.hpp\": the header is in driver/extra/, which is not in the layer order of driver/ $order|driver/extra/b.hpp"
)
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r file line reason header <<< "$entry"
  n=$((n + 1))
  tree=$work/case$n
  make_tree "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  printf '// a planted include\n%s\n' "$line" > "$tree/$file"
  if [ -n "$header" ]; then
    mkdir -p "$tree/$(dirname "$header")"
    : > "$tree/$header"
  fi
  check "$file: $line" 1 "check_layout: $file:2: $reason
check_layout: 1 include(s) break the layering"
done

# A flat name held by two folders, and every broken include of a file listed.
tree=$work/ambiguous
make_tree "$tree"
printf '#pragma once\n' > "$tree/driver/run/util.hpp"
printf '#pragma once\n' > "$tree/messages/util.hpp"
printf '#include "util.hpp"\n#include "frame_loop.hpp"\n' > "$tree/driver/kernels/a.cpp"
check "an ambiguous name and two broken includes" 1 \
"check_layout: driver/kernels/a.cpp:1: #include \"util.hpp\": held by both driver/run/ and messages/: flat header names must be unique
check_layout: driver/kernels/a.cpp:2: #include \"frame_loop.hpp\": the header is in driver/run/: driver/kernels/ may not include a folder above it $order
check_layout: 2 include(s) break the layering"

if [ "$failures" -gt 0 ]; then
  summary="$failures case(s) failed"
  echo "$summary"
  exit 1
fi
summary="every case passed"
echo "$summary"
