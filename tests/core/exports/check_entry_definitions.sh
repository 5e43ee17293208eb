#!/bin/sh
# Makes sure the entry macros refuse definitions that do not match qvo_api.h:
# compiles SOURCE, which must fail, and expects each error that a
# "// error: " comment of SOURCE names.
#
#   check_entry_definitions.sh SOURCE COMPILER FLAGS...
set -eu
source=$1
shift
if output=$(LC_ALL=C "$@" -fsyntax-only "$source" 2>&1); then
  echo "compiled, but every definition in it must be refused: $source"
  exit 1
fi
status=0
expected=0
while IFS= read -r line; do
  case $line in
    "// error: "*)
      expected=$((expected + 1))
      if ! printf '%s\n' "$output" | grep -qF -- "${line#// error: }"; then
        echo "not refused as expected: ${line#// error: }"
        status=1
      fi
      ;;
  esac
done < "$source"
if [ "$status" -ne 0 ]; then
  printf '%s\n' "$output" | grep 'error:' | head -n 20
  exit 1
fi
echo "entry definitions: $expected refused as expected"
