#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a debug
# build (bounds checks on) and once under AddressSanitizer and
# UndefinedBehaviorSanitizer. A German locale (comma decimal point) is
# generated when missing, so that the test that numbers do not follow the
# locale runs. Slurm and munge are for the test of the Slurm job script, which
# runs in the debug build only (ctest -L slurm).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh grads cdo locales slurm-wlm munge
bash scripts/check_layout.sh
jobs=$(nproc)

test_locale=de_DE.UTF-8
if ! locale -a | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the locale $test_locale"
  if grep -q "^# *$test_locale UTF-8" /etc/locale.gen; then
    sed -i "s/^# *\($test_locale UTF-8\)/\1/" /etc/locale.gen
  elif ! grep -q "^$test_locale UTF-8" /etc/locale.gen; then
    echo "$test_locale UTF-8" >> /etc/locale.gen
  fi
  locale-gen
fi

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
cmake --build build/test -j "$jobs"
ctest --test-dir build/test -j "$jobs" --output-on-failure

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DTEVANOR_SANITIZE=ON
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize -j "$jobs" --output-on-failure
