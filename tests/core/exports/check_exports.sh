#!/bin/sh
# Fails when the shared library exports anything but the flat entry points
# and the class library's names: our gRPC, protobuf and core symbols must
# stay local so that a host process with its own copies does not clash.
#
#   check_exports.sh LIBRARY
set -eu
library=$1
symbols=$(nm -D --defined-only -C "$library" | cut -d' ' -f3-)
stray=$(printf '%s\n' "$symbols" |
  grep -Ev '^(qvor_|ziruz_)[a-z0-9_]+$' |
  grep -Ev '^((vtable|typeinfo|typeinfo name|VTT|guard variable) for )?QVO3?::' || true)
if [ -n "$stray" ]; then
  echo "exported but not part of the interface:"
  printf '%s\n' "$stray"
  exit 1
fi
for name in qvor_connect qvor_stable_connect qvor_free_qvo_client qvor_free_qvo_stable_client \
            qvor_free_qvo_string qvor_enable_logging ziruz_free_byte_buffer; do
  if ! printf '%s\n' "$symbols" | grep -qx "$name"; then
    echo "missing: $name"
    exit 1
  fi
done
echo "exports ok: $(printf '%s\n' "$symbols" | wc -l) symbols"
