#!/bin/sh
# Fails when the shared library exports anything but the flat entry points
# and the class library's names: our gRPC, protobuf and core symbols must
# stay local so that a host process with its own copies does not clash.
# The flat functions are exactly the ones qvo_api.h declares, as READER
# (scripts/api-entries) lists them: each declared one is a defined and
# exported function, and no qvor_/ziruz_ name is exported undeclared.
#
#   check_exports.sh LIBRARY HEADER READER...
set -eu
library=$1
header=$2
shift 2
declared=$("$@" --names "$header")
symbols=$(nm -D --defined-only -C "$library" | cut -d' ' -f3-)
stray=$(printf '%s\n' "$symbols" |
  grep -Ev '^(qvor_|ziruz_)[a-z0-9_]+$' |
  grep -Ev '^((vtable|typeinfo|typeinfo name|VTT|guard variable) for )?QVO3?::' || true)
if [ -n "$stray" ]; then
  echo "exported but not part of the interface:"
  printf '%s\n' "$stray"
  exit 1
fi
functions=$(nm -D --defined-only "$library" | awk '$2 == "T" { print $3 }')
status=0
for name in $declared; do
  if ! printf '%s\n' "$functions" | grep -qx "$name"; then
    echo "declared in qvo_api.h but not an exported function: $name"
    status=1
  fi
done
for name in $(printf '%s\n' "$symbols" | grep -E '^(qvor_|ziruz_)' || true); do
  if ! printf '%s\n' "$declared" | grep -qx "$name"; then
    echo "exported but not declared in qvo_api.h: $name"
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1
echo "exports ok: $(printf '%s\n' "$symbols" | wc -l) symbols, $(printf '%s\n' "$declared" | wc -l) declared functions"
