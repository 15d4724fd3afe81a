#!/usr/bin/env bash
# scripts/install-deps.sh beside another package installation: while a
# holder keeps package-manager locks as apt and dpkg take them, the script
# asked for one small missing package says that it waits and installs
# nothing; once the locks are released it installs the package and ends
# with 0. One case per kind of installation in progress (each holds the
# locks it would); then a package that does not exist fails at once, not
# after the wait for a lock. The package is removed again at the end.
#
#   bash tests/scripts/install_deps_test.sh INSTALL_DEPS HOLD_FILE_LOCKS
#
# It needs root and Debian's mirror, and skips (77) without either.
set -uo pipefail
me=install_deps_test
if [ $# -ne 2 ]; then
  echo "usage: $me INSTALL_DEPS HOLD_FILE_LOCKS" >&2
  exit 2
fi
install_deps=$(readlink -f "$1")
hold_file_locks=$(readlink -f "$2")
# Small, needs nothing but the C library, and nothing of the project's.
package=hello
# Each line: what holds the locks | the lock files it holds. apt-get waits
# by itself for an install's dpkg locks, not for an update's lists lock.
cases=(
  "an install|/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/cache/apt/archives/lock"
  "an update|/var/lib/apt/lists/lock"
)
# Bounds of the waits for the script and the holder, far above their needs.
line_limit=120
script_limit=240
waiting="Waiting for the package manager's lock, held by another installation (up to 300 s)"

fail() {
  echo "$me: FAILED: $*" >&2
  exit 1
}
installed() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; }

if [ "$(id -u)" -ne 0 ]; then
  echo "$me: SKIPPED: it needs root, to install and remove a package"
  exit 77
fi
if installed; then
  echo "$me: SKIPPED: $package is installed already (the test installs and removes it)"
  exit 77
fi
work=$(mktemp -d /tmp/tevanor-install.XXXXXX) || fail "cannot make a temporary directory"
holder_in= holder_pid= script_pid= keep= said=

remove_package() {
  installed || return 0
  dpkg --purge "$package" > /dev/null || echo "$me: cannot remove $package" >&2
}
# Ends the holder and the script of a case, each by its pid.
end_case() {
  [ -n "$holder_in" ] && exec {holder_in}>&-
  [ -n "$holder_pid" ] && { kill "$holder_pid" 2>/dev/null; wait "$holder_pid" 2>/dev/null; }
  [ -n "$script_pid" ] && { kill "$script_pid" 2>/dev/null; wait "$script_pid" 2>/dev/null; }
  [ -n "$keep" ] && exec {keep}>&-
  [ -n "$said" ] && exec {said}<&-
  holder_in= holder_pid= script_pid= keep= said=
}
at_exit() {
  local status=$?
  end_case
  remove_package
  rm -rf "$work"
  exit "$status"
}
trap at_exit EXIT
trap 'exit 130' INT TERM

# The package can be fetched (the lists are read again when they lack it).
(cd "$work" && { apt-get download -qq "$package" || { apt-get update -qq && apt-get download -qq "$package"; }; }) \
  > /dev/null 2>&1 || { echo "$me: SKIPPED: $package cannot be fetched from Debian's mirror"; exit 77; }
rm -f "$work"/*.deb

# start_script PACKAGE: install-deps.sh PACKAGE in the background, its
# output lines read from the pipe $said; the script has its time limit.
start_script() {
  rm -f "$work/said"
  mkfifo "$work/said" || fail "cannot make a pipe"
  # Held open for writing until the script's first line has come, so that
  # the pipe cannot end before the script has opened it.
  exec {keep}<> "$work/said"
  (
    # The holder's input stays with the test alone, so that closing it ends the holder.
    [ -z "$holder_in" ] || exec {holder_in}>&-
    exec timeout "$script_limit" bash "$install_deps" "$1"
  ) > "$work/said" 2>&1 &
  script_pid=$!
  exec {said}< "$work/said"
}
# next_line: the script's next line in $line; false at its end.
next_line() {
  IFS= read -r -t "$line_limit" line <&"$said" || return 1
  output+=("$line")
  if [ -n "$keep" ]; then
    exec {keep}>&-
    keep=
  fi
}
# finish_script: waits for the script's end, its status in $status.
finish_script() {
  while next_line; do :; done
  wait "$script_pid"
  status=$?
  script_pid=
}
said_so() { printf '    %s\n' "${output[@]}"; }

for case in "${cases[@]}"; do
  IFS='|' read -r holder locks <<< "$case"
  read -ra locks <<< "$locks"
  # The holder says "locked" once it holds them all: read through a pipe.
  rm -f "$work/held"
  mkfifo "$work/held" || fail "cannot make a pipe"
  exec {held}<> "$work/held"
  exec {holder_in}> >(exec "$hold_file_locks" "${locks[@]}" > "$work/held")
  holder_pid=$!
  IFS= read -r -t "$line_limit" line <&"$held"
  exec {held}<&-
  [ "$line" = locked ] || fail "the holder of ${locks[*]} said \"$line\", not \"locked\""

  output=()
  start_script "$package"
  next_line && next_line || fail "with $holder in progress the script said only: $(said_so)"
  [ "${output[0]}" = "Installing: $package" ] && [ "${output[1]}" = "$waiting" ] ||
    fail "with $holder in progress the script said, at first:
$(said_so)
  wanted:
    Installing: $package
    $waiting"
  kill -0 "$script_pid" 2> /dev/null || fail "with $holder in progress the script ended without waiting"
  installed && fail "$package was installed while $holder held ${locks[*]}"

  exec {holder_in}>&-
  holder_in=
  wait "$holder_pid" || fail "the holder of ${locks[*]} failed"
  holder_pid=
  finish_script
  [ "$status" -eq 0 ] && installed ||
    fail "after $holder had ended the script ended with $status, and $package is$(installed || echo ' not') installed:
$(said_so)"
  end_case
  remove_package
  installed && fail "cannot remove $package after $holder"
done

# No lock held: apt-get's own failure ends the script at once.
output=()
start_script tevanor-no-such-package
finish_script
[ "$status" -eq 100 ] || fail "a package that does not exist: status $status, not apt-get's 100:
$(said_so)"
printf '%s\n' "${output[@]}" | grep -qF "$waiting" &&
  fail "a package that does not exist made the script wait for a lock no one holds"
echo "$me: passed"
