#!/usr/bin/env bash
# scripts/check-layers.sh on a small tree of its own: the tree passes as it is, and each planted
# include below makes the check fail and name the file, the line and the include.
#   check_layers_test.sh CHECK_SCRIPT
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/clean planted=$work/planted

put() { mkdir -p "$tree/$(dirname "$1")"; printf '%s\n' "${@:2}" >"$tree/$1"; }
put platform/platform.h '#pragma once' '#include <string>'
put messages/messages.cpp '#include "messages/messages.h"' '#include "platform/platform.h"'
put host/host_automation.cpp '#include "host/dispatch.h"' '#include "messages/messages.h"'
put naming/output_base.cpp '#include "host/host_automation.h"' '#include "host/host_ref.h"' \
    '#include "text.h"' '#include <sys/stat.h>'
put standin/win/main_win.cpp '#include "standin/object_model.h"' '#include "host/wire.h"' \
    '#include "platform/wide_text_win.h"'

if ! out=$(bash "$check" "$tree" 2>&1); then
  echo "FAIL: the clean tree was refused:"; echo "$out"; exit 1
fi

failures=0
# file | planted include | what the report must name
while IFS='|' read -r file include why; do
  cp -R "$tree" "$planted"
  echo "#include \"$include\"" >>"$planted/$file"
  line=$(wc -l <"$planted/$file")
  set +e
  out=$(bash "$check" "$planted" 2>&1)
  rc=$?
  set -e
  rm -rf "$planted"
  if [ "$rc" -ne 1 ] || ! grep -qF "$file:$line: includes $include: $why" <<<"$out"; then
    echo "FAIL: $file including $include: exit $rc, expected 1 and \"$why\":"; echo "$out"
    failures=$((failures + 1))
  fi
done <<'CASES'
messages/messages.cpp|host/host_automation.h|host/ is a layer above messages/
naming/output_base.cpp|export/export.h|export/ is a layer above naming/
naming/output_base.cpp|host/dispatch.h|above host/ only
platform/platform.h|standin/trace.h|standin/ is not part of the program
standin/win/main_win.cpp|naming/naming.h|the stand-in shares only
CASES
[ "$failures" -eq 0 ]
