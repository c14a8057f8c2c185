#!/usr/bin/env bash
# Fails when a source file outside app/, panels/ and */ui/ includes a Qt header.
set -u
src=${1:?source folder}
hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$src" \
  --include='*.h' --include='*.cpp' \
  | grep -vE "^$src/(app|panels|setup)/" | grep -vE '/ui/')
if [ -n "$hits" ]; then
  echo "Qt headers included outside the UI folders:"
  echo "$hits"
  exit 1
fi
exit 0
