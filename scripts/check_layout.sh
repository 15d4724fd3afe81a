#!/usr/bin/env bash
# Fails when an #include runs back up the layers of the source tree.
#
#   bash scripts/check_layout.sh [SOURCE_ROOT]
#
# The libraries: messages/ (with messages/platform/) needs none of ours,
# io/ and grads/ need only messages/, driver/ needs all three. Inside
# driver/ the folders are layered one way,
#   run -> products -> storm -> fields -> kernels -> common,
# a folder including only its own headers and those of the folders after
# it. Includes are flat ("x.hpp", every folder an include directory), so
# each included name is looked up among the headers of messages/, io/,
# grads/ and driver/ to find the folder that holds it; a flat name held by
# two folders is refused, since the include would then be ambiguous.
# Angle-bracket includes and the netCDF and GoogleTest headers are not ours
# and are skipped. Every broken rule is printed with the file, the line and
# the include; the exit status is 1 if any was found.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

libraries=(messages io grads driver)
for dir in "${libraries[@]}"; do
  [ -d "$dir" ] || { echo "check_layout: no folder $dir/ under $(pwd)" >&2; exit 2; }
done

headers=$(find "${libraries[@]}" -type f -name '*.hpp' | LC_ALL=C sort)
sources=$(find "${libraries[@]}" -type f \( -name '*.hpp' -o -name '*.cpp' \) | LC_ALL=C sort)

# Lines "H path/of/header.hpp" first, then "I file:line:text" for every
# #include line of every source.
{
  printf 'H %s\n' $headers
  # shellcheck disable=SC2086
  grep -Hn '^[[:space:]]*#[[:space:]]*include' $sources | sed 's/^/I /' || true
} | LC_ALL=C awk '
function folder_of(path) { sub(/\/[^\/]*$/, "", path); return path }
function base_of(path) { sub(/^.*\//, "", path); return path }
function library_of(folder) { sub(/\/.*$/, "", folder); return folder }

# The libraries a library may include (itself always).
function library_allows(from, to) {
  if (from == to || to == "messages") return 1
  return from == "driver"
}

# The rank of a driver folder: a folder includes only ranks at or below
# its own. -1 for a folder outside the order.
function driver_rank(folder) {
  return (folder in rank) ? rank[folder] : -1
}

function report(file, line, include, text) {
  printf "check_layout: %s:%s: #include \"%s\": %s\n", file, line, include, text
  broken++
}

BEGIN {
  split("common kernels fields storm products run", order, " ")
  for (i = 1; i <= 6; i++) rank["driver/" order[i]] = i - 1
  order_text = "run -> products -> storm -> fields -> kernels -> common"
  broken = 0
}

$1 == "H" {
  name = base_of($2); folder = folder_of($2)
  if (name in holder && holder[name] != folder)
    ambiguous[name] = ambiguous[name] ? ambiguous[name] : holder[name]
  holder[name] = folder
  next
}

$1 == "I" {
  line_text = substr($0, 3)
  # file:line:text; file names hold no colon.
  file = line_text; sub(/:.*$/, "", file)
  rest = substr(line_text, length(file) + 2)
  line = rest; sub(/:.*$/, "", line)
  text = substr(rest, length(line) + 2)
  if (text ~ /#[[:space:]]*include[[:space:]]*</) next
  if (!match(text, /"[^"]*"/)) {
    report(file, line, text, "not a quoted or angle-bracket include")
    next
  }
  include = substr(text, RSTART + 1, RLENGTH - 2)
  if (include ~ /^netcdf[^\/]*\.h$/ || include ~ /^gtest\// || include ~ /^gmock\//) next
  if (include ~ /\//) {
    report(file, line, include, "includes are flat: name the header alone, its folder is an include directory")
    next
  }
  if (!(include in holder)) {
    report(file, line, include, "no header of messages/, io/, grads/ or driver/ has this name")
    next
  }
  to = holder[include]
  if (include in ambiguous) {
    report(file, line, include, "held by both " ambiguous[include] "/ and " to "/: flat header names must be unique")
    next
  }
  from = folder_of(file)
  from_library = library_of(from); to_library = library_of(to)
  if (!library_allows(from_library, to_library)) {
    report(file, line, include, "the header is in " to "/: " from_library "/ may include only " \
           (from_library == "messages" ? "messages/" : "messages/ and itself"))
    next
  }
  if (from_library == "driver" && to_library == "driver") {
    from_rank = driver_rank(from); to_rank = driver_rank(to)
    if (from_rank < 0) {
      report(file, line, include, from "/ is not in the layer order of driver/ (" order_text ")")
    } else if (to_rank < 0) {
      report(file, line, include, "the header is in " to "/, which is not in the layer order of driver/ (" order_text ")")
    } else if (to_rank > from_rank) {
      report(file, line, include, "the header is in " to "/: " from "/ may not include a folder above it (" order_text ")")
    }
  }
}

END {
  if (broken > 0) {
    printf "check_layout: %d include(s) break the layering\n", broken
    exit 1
  }
  print "check_layout: every include runs down the layers"
}
'
