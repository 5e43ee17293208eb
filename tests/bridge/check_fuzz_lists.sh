#!/bin/sh
# Fails when a bridge header defines a codec type list that the records fuzz
# target does not walk, so a new family of records cannot be left out of it.
#
#   check_fuzz_lists.sh BRIDGE_DIR FUZZ_SOURCE
set -eu
bridge=$1
source=$2
lists=$(grep -ho '^#define QVO3_[A-Z0-9_]*_CODEC_TYPES' "$bridge"/*.h | sed 's/^#define //' | sort -u)
if [ -z "$lists" ]; then
  echo "no codec type lists found in $bridge"
  exit 1
fi
missing=0
for list in $lists; do
  if ! grep -q "^ *$list(" "$source"; then
    echo "not walked by the fuzz target: $list"
    missing=1
  fi
done
exit $missing
