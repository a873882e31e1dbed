#!/usr/bin/env bash
# Checks that includes run one way, downwards. Each program folder is a layer; a file may include
# headers of its own layer and of the layers below it:
#   run > export > naming > settings > host > messages > platform
# Above host/, code sees only host's named operations and opaque references, never the dispatch
# layer, the wire or a transport. The stand-in (standin/) includes its own headers and the few
# program headers it shares, listed below. tests/, bench/ and fuzz/ are not checked.
# Prints each include that breaks a rule as "file:line: includes X: why" and exits 1 if any does.
#   scripts/check-layers.sh [ROOT]   ROOT: the source tree (default: this repository)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

layers=(run export naming settings host messages platform)   # top to bottom
# The host headers that the layers above host/ may include.
host_api=(host/host_automation.h host/host_result.h host/host_link.h host/error_mode.h host/host_ref.h host/host_session.h
          host/transport_session.h)
# The program headers the stand-in shares: the wire protocol (with its POSIX socket writes), the
# dispatch value type and the error numbers, the text helpers (the UTF-8 decoder and paths, the
# UTF-16 conversion of its Windows face), and for its Windows face the COM owners and the one
# VARIANT <-> value conversion.
standin_shared=(host/wire.h host/wire_posix.h host/value.h host/error_numbers.h platform/utf8.h
                platform/wide_text_win.h host/com_scoped.h host/variant_value_win.h)

dirs=()
for d in "${layers[@]}" standin; do
  [ -d "$d" ] && dirs+=("$d")
done
[ ${#dirs[@]} -gt 0 ] || { echo "check-layers: no program folders under $PWD" >&2; exit 2; }

mapfile -t files < <(find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \
                                               -o -name '*.cc' -o -name '*.c' \) | LC_ALL=C sort)
[ ${#files[@]} -gt 0 ] || { echo "check-layers: no sources under $PWD" >&2; exit 2; }

awk -v layers="${layers[*]}" -v host_api="${host_api[*]}" -v shared="${standin_shared[*]}" '
  BEGIN {
    n = split(layers, order, " ")
    for (i = 1; i <= n; i++) rank[order[i]] = n - i + 1   # platform 1 ... run n
    split(host_api, a, " "); for (i in a) api[a[i]] = 1
    split(shared, a, " "); for (i in a) share[a[i]] = 1
    other["standin"] = other["tests"] = other["bench"] = other["fuzz"] = 1
    bad = 0
  }
  function report(why) {
    printf "%s:%d: includes %s: %s\n", FILENAME, FNR, inc, why
    bad++
  }
  match($0, /^[ \t]*#[ \t]*include[ \t]*[<"][^>"]+[>"]/) {
    inc = substr($0, RSTART, RLENGTH)
    quoted = inc ~ /"/
    sub(/^[^<"]*[<"]/, "", inc); sub(/[>"]$/, "", inc)
    split(FILENAME, p, "/"); from = p[1]
    # "name.h" without a folder is found beside the file; <name.h> is a system header.
    if (inc !~ /\//) { if (quoted) to = from; else next }
    else { split(inc, q, "/"); to = q[1] }
    if (!(to in rank) && !(to in other)) next   # not one of ours (a system or library header)

    if (from == "standin") {
      if (to != "standin" && !(inc in share))
        report("the stand-in shares only standin/ and " shared)
      next
    }
    if (!(to in rank)) { report(to "/ is not part of the program"); next }
    if (rank[to] > rank[from]) { report(to "/ is a layer above " from "/"); next }
    if (to == "host" && rank[from] > rank["host"] && !(inc in api))
      report("above host/ only " host_api " may be included")
  }
  END {
    if (bad) { printf "check-layers: %d include(s) against the direction\n", bad; exit 1 }
  }
' "${files[@]}"
echo "check-layers: ${#files[@]} files, every include runs downwards"
