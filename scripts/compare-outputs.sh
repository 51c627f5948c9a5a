#!/usr/bin/env bash
# Writes a named set of outputs of helvora-cli (pictures, SVGs, exports,
# dumps, frames of the demo project) into a folder, and compares two such
# folders byte for byte. Run it before and after a change that must not alter
# what a user gets:
#
#   bash scripts/compare-outputs.sh write OLD/helvora-cli /tmp/before
#   bash scripts/compare-outputs.sh write build/cli/helvora-cli /tmp/after
#   bash scripts/compare-outputs.sh compare /tmp/before /tmp/after
#
# Videos are compared by the ffmpeg tool's frame hashes of their pictures,
# since a container may carry the encoder's version.
set -euo pipefail

usage() {
  echo "usage: $0 write HELVORA_CLI OUTDIR | compare DIR_A DIR_B" >&2
  exit 2
}

write_outputs() {
  local cli out
  cli=$(realpath "$1")
  out=$2
  rm -rf "$out"
  mkdir -p "$out"
  export TZ=Europe/Warsaw LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
  # One fixed work folder, since some outputs name their input's path.
  local w=${TMPDIR:-/tmp}/helvora-compare-work
  rm -rf "$w"
  mkdir -p "$w"
  "$cli" demo "$w" >/dev/null
  "$cli" plants "$w/demo.db" >"$out/plants.txt"
  "$cli" info "$w/demo.avi" --json >"$out/info.json"
  for n in 0 17 89; do
    "$cli" frame "$w/demo.avi" $n "$out/frame-$n.png"
  done
  local plants
  plants=$(sqlite3 "$w/demo.db" "select id from plants order by id" 2>/dev/null ||
    python3 -c "import sqlite3,sys; print('\n'.join(str(r[0]) for r in sqlite3.connect(sys.argv[1]).execute('select id from plants order by id')))" "$w/demo.db")
  for p in $plants; do
    "$cli" export-cycles "$w/demo.db" --plant "$p" -o "$out/cycles-$p.csv"
    "$cli" export-cycles "$w/demo.db" --plant "$p" --type excel -o "$out/cycles-$p.xls"
    "$cli" export-cycles "$w/demo.db" --plant "$p" --sep semicolon --no-headers -o "$out/cycles-$p-semi.csv"
    "$cli" export-samples "$w/demo.db" --plant "$p" -o "$out/samples-$p.csv"
    "$cli" export-samples "$w/demo.db" --plant "$p" --type excel -o "$out/samples-$p.xls"
    "$cli" render "$w/demo.db" --plant "$p" -o "$out/render-$p.svg"
    "$cli" render "$w/demo.db" --plant "$p" -o "$out/render-$p.png"
    "$cli" render "$w/demo.db" --plant "$p" --fit --size 640x480 -o "$out/render-$p-fit.png"
    "$cli" render "$w/demo.db" --plant "$p" --cycle 1 --fit -o "$out/render-$p-cycle1.svg"
    mkdir -p "$out/dump-$p"
    "$cli" dump "$w/demo.db" --plant "$p" --svg-dir "$out/dump-$p" 2>/dev/null
    "$cli" dump "$w/demo.db" --plant "$p" --video "$w/dump-$p.avi" 2>/dev/null
    ffmpeg -v error -i "$w/dump-$p.avi" -f framemd5 - >"$out/dump-$p.framemd5"
  done
  # The correction and the re-dating, on a copy.
  cp "$w/demo.db" "$w/edited.db"
  "$cli" correct "$w/edited.db" >"$out/correct.txt"
  "$cli" redate "$w/edited.db" >"$out/redate.txt"
  for p in $plants; do
    "$cli" export-samples "$w/edited.db" --plant "$p" -o "$out/edited-samples-$p.csv"
    "$cli" export-cycles "$w/edited.db" --plant "$p" -o "$out/edited-cycles-$p.csv"
  done
  # Periods, the plants' summary and the cycles proposed (commands that a
  # helvora-cli without them leaves out of the set).
  "$cli" periods "$w/demo.db" -o "$out/periods.csv" --spectrum "$out/spectrum.csv" >"$out/periods.txt" 2>&1 || true
  "$cli" summary "$w/demo.db" -o "$out/summary.csv" >/dev/null 2>&1 || true
  for p in $plants; do
    "$cli" find-cycles "$w/demo.db" --plant "$p" >"$out/find-cycles-$p.txt" 2>&1 || true
  done
  "$cli" track "$w/demo.avi" --at 160,120 --from 0 --to 5 -o "$out/track.csv" >"$out/track.txt" || true
  rm -rf "$w"
}

compare_outputs() {
  local a=$1 b=$2 bad=0
  while IFS= read -r f; do
    if [ ! -e "$b/$f" ]; then
      echo "missing in $b: $f"
      bad=1
    elif ! cmp -s "$a/$f" "$b/$f"; then
      echo "differs: $f"
      bad=1
    fi
  done < <(cd "$a" && find . -type f | sort)
  while IFS= read -r f; do
    [ -e "$a/$f" ] || {
      echo "new in $b: $f"
      bad=1
    }
  done < <(cd "$b" && find . -type f | sort)
  if [ $bad -eq 0 ]; then
    echo "all $(cd "$a" && find . -type f | wc -l) outputs are the same"
  fi
  return $bad
}

case "${1:-}" in
write) [ $# -eq 3 ] || usage; write_outputs "$2" "$3" ;;
compare) [ $# -eq 3 ] || usage; compare_outputs "$2" "$3" ;;
*) usage ;;
esac
