#!/usr/bin/env bash
# Installs what is missing, builds Quendal and the stand-in CAD host, and runs the export twice on
# the sample bracket (samples/Halter.json, its shape samples/Konstruktion/Halter.brep): the second
# run shows the existing-file policy (Auto=1: the old picture is replaced). Then it exports the
# bracket's drawing (samples/Halter-Zeichnung.json) with the settings for drawings
# (samples/Halter-Zeichnung.ini), which ask for the sheet as PDF, and last the sheet-metal cover
# (samples/Abdeckung.json) with the settings for sheet metal (samples/Abdeckung.ini), which ask
# for its flat pattern as DXF.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh --native

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target quendal cad-standin >/dev/null

demo=${DEMO_DIR:-$root/demo}
rm -rf "$demo"
mkdir -p "$demo/Konstruktion" "$demo/Programm" "$demo/runtime"
chmod 700 "$demo/runtime"
cp samples/Konstruktion/Halter.par samples/Konstruktion/Halter.dft samples/Konstruktion/Halter.brep "$demo/Konstruktion/"
sed "s|@DEMO@|$demo|g" samples/Halter.json >"$demo/scenario.json"
cp build/bin/quendal "$demo/Programm/"
cp samples/Torvane.ini "$demo/Programm/"

export XDG_RUNTIME_DIR=$demo/runtime
locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && export LC_ALL=de_DE.UTF-8

# The stand-in serves $demo/scenario.json; start_host returns once it says it is ready.
host=
start_host() {
  : >"$demo/host.out"
  build/bin/cad-standin "$demo/scenario.json" --trace "$demo/trace.jsonl" >"$demo/host.out" 2>"$demo/host.err" &
  host=$!
  for _ in $(seq 200); do grep -q '^ready$' "$demo/host.out" 2>/dev/null && break; sleep 0.05; done
  grep -q '^ready$' "$demo/host.out" || { echo "cad-standin did not start:"; cat "$demo/host.err"; exit 1; }
}
stop_host() {
  [ -n "$host" ] || return 0
  kill "$host" 2>/dev/null || true
  wait "$host" 2>/dev/null || true
  host=
}
trap stop_host EXIT
start_host
echo "Stand-in CAD host runs with the bracket $demo/Konstruktion/Halter.par active (Projekt = P-17)."

picture=$demo/Konstruktion/Bilder/Halter_par.jpg
step=$demo/Konstruktion/Bilder/Halter_par.stp
status_text() { grep '"member": *46' "$demo/trace.jsonl" | tail -1 | sed 's/.*"value": *"\([^"]*\)".*/\1/' | sed 's/\\r\\n/ | /'; }

run() {
  set +e
  (cd "$demo/Programm" && ./quendal)
  local rc=$?
  set -e
  echo "quendal ended with exit status $rc"
  return $rc
}

echo
echo "== First run"
run
echo "Picture:   $picture ($(stat -c %s "$picture") bytes): the bracket, shaded, from an isometric view"
echo "STEP copy: $step ($(stat -c %s "$step") bytes)"
echo "Status text in the host: $(status_text)"
djpeg "$picture" >/dev/null && echo "The picture opens as a JPEG ($(djpeg "$picture" | head -c 64 | sed -n 2p | tr -d '\n') pixels)."
touch -d '2000-01-01 00:00' "$picture"

echo
echo "== Second run: the picture exists, Auto=1 moves it aside, and deletes it once the host wrote the new one"
echo "(the old picture is dated $(stat -c %y "$picture" | cut -d. -f1))"
run
echo "The picture is now dated $(stat -c %y "$picture" | cut -d. -f1): written anew."
echo "Status text in the host: $(status_text)"
echo
echo "Output folder $demo/Konstruktion/Bilder:"
ls -l "$demo/Konstruktion/Bilder"

echo
echo "== The bracket's drawing, with [PDF] in the settings: its sheet as PDF"
stop_host
sed "s|@DEMO@|$demo|g" samples/Halter-Zeichnung.json >"$demo/scenario.json"
cp samples/Halter-Zeichnung.ini "$demo/Programm/Torvane.ini"
start_host
run
pdf=$demo/Konstruktion/Bilder/Halter_dft.pdf
echo "PDF:       $pdf ($(stat -c %s "$pdf") bytes): the sheet with four views and the title block"
echo "Picture:   $demo/Konstruktion/Bilder/Halter_dft.jpg (the same sheet as a picture)"
echo "(a drawing has no model of its own: the host refuses its STEP copy, which is no failure)"
command -v pdfinfo >/dev/null && pdfinfo "$pdf" | grep -E '^(Pages|Page size):'

echo
echo "== The sheet-metal cover, with samples/Abdeckung.ini: its flat pattern as DXF"
stop_host
cp samples/Konstruktion/Abdeckung.psm samples/Konstruktion/Abdeckung.brep "$demo/Konstruktion/"
sed "s|@DEMO@|$demo|g" samples/Abdeckung.json >"$demo/scenario.json"
cp samples/Abdeckung.ini "$demo/Programm/Torvane.ini"
start_host
run
dxf=$demo/Konstruktion/Zuschnitte/Abdeckung_Zuschnitt.dxf
echo "DXF:       $dxf ($(stat -c %s "$dxf") bytes): the cover's blank, its holes and four bend lines"
echo "Status text in the host: $(status_text)"
echo
echo "Look at the bracket: $picture"
echo "and at its drawing:  $pdf"
echo "and at the cover's flat pattern: $dxf"
