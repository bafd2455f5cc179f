#!/usr/bin/env bash
# Makes the telephone's sound files (8 kHz, mono, 16-bit PCM WAV) from a text table and the tone
# table into the program home. Only entries whose text or recipe changed since the last run are
# made again, in parallel; files that left the tables are removed.
#
#   make-prompts.sh --table ko.tsv --tones tones.tsv --voice ko --home DIR --work DIR --stamp FILE
#
# Table lines: <file under the home> TAB <text>; '#' starts a comment line. A text "@pause <s>"
# makes a silence of <s> seconds. Tone lines: <file> TAB <sox effects>.
set -euo pipefail

ESPEAK_NG=${ESPEAK_NG:-espeak-ng}
SOX=${SOX:-sox}
RECIPE=1                     # raise when the way a file is made changes
FORMAT=(-r 8000 -c 1 -b 16 -e signed-integer)

make_one() {   # <out> <kind> <voice> <text>
  local out=$1 kind=$2 voice=$3 text=$4
  local part="$out.part"
  mkdir -p "$(dirname "$out")"
  case $kind in
    speak)
      # Text on stdin, so that nothing in it is taken for an option. -R and -D keep the output
      # the same from run to run (no random dither).
      printf '%s' "$text" | "$ESPEAK_NG" -v "$voice" -s 150 --stdout >"$part.in"
      "$SOX" -R -D -t wav "$part.in" -t wav "${FORMAT[@]}" "$part" gain -n -3
      rm -f "$part.in" ;;
    pause)
      "$SOX" -R -D -n -t wav "${FORMAT[@]}" "$part" trim 0 "$text" ;;
    tone)
      local -a effects
      read -r -a effects <<<"$text"
      "$SOX" -R -D -n -t wav "${FORMAT[@]}" "$part" "${effects[@]}" ;;
    *) echo "make-prompts: unknown kind $kind" >&2; return 1 ;;
  esac
  mv -f "$part" "$out"
}

if [ "${1:-}" = --one ]; then
  shift
  make_one "$@"
  exit
fi

table= tones= voice= home= work= stamp=
while [ $# -gt 0 ]; do
  case $1 in
    --table) table=$2 ;; --tones) tones=$2 ;; --voice) voice=$2 ;;
    --home) home=$2 ;; --work) work=$2 ;; --stamp) stamp=$2 ;;
    *) echo "make-prompts: unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done
for v in table tones voice home work stamp; do
  [ -n "${!v}" ] || { echo "make-prompts: --$v missing" >&2; exit 2; }
done
mkdir -p "$work" "$home"

declare -A sig kind text
order=()
read_table() {   # <file> <kind of its entries>
  local file=$1 k=$2 n=0 path body
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    line=${line%$'\r'}
    [ -z "$line" ] || [ "${line:0:1}" = '#' ] && continue
    if [[ "$line" != *$'\t'* ]]; then
      echo "$file:$n: expected <file> TAB <text>" >&2; exit 1
    fi
    path=${line%%$'\t'*}
    body=${line#*$'\t'}
    if [[ ! "$path" =~ ^[A-Za-z0-9_]+/[A-Za-z0-9_.-]+\.wav$ ]] || [ -z "$body" ]; then
      echo "$file:$n: bad entry '$path'" >&2; exit 1
    fi
    if [ -n "${sig[$path]+x}" ]; then
      echo "$file:$n: $path is listed twice" >&2; exit 1
    fi
    local kk=$k
    if [ "$k" = speak ] && [[ "$body" == @pause\ * ]]; then
      kk=pause body=${body#@pause }
    fi
    kind[$path]=$kk text[$path]=$body
    sig[$path]="$RECIPE|$kk|$voice|$body"
    order+=("$path")
  done <"$file"
}
read_table "$table" speak
read_table "$tones" tone

manifest="$work/manifest.tsv"
declare -A old
if [ -f "$manifest" ]; then
  while IFS=$'\t' read -r path s; do old[$path]=$s; done <"$manifest"
fi

jobs="$work/jobs.bin"
: >"$jobs"
todo=0
for path in "${order[@]}"; do
  if [ "${old[$path]:-}" != "${sig[$path]}" ] || [ ! -f "$home/$path" ]; then
    printf '%s\0%s\0%s\0%s\0' "$home/$path" "${kind[$path]}" "$voice" "${text[$path]}" >>"$jobs"
    todo=$((todo + 1))
  fi
done
if [ "$todo" -gt 0 ]; then
  echo "make-prompts: making $todo of ${#order[@]} files"
  xargs -0 -n 4 -P "$(nproc)" "$0" --one <"$jobs"
fi
rm -f "$jobs"

for path in "${!old[@]}"; do
  [ -n "${sig[$path]+x}" ] || rm -f "$home/$path"
done

for path in "${order[@]}"; do printf '%s\t%s\n' "$path" "${sig[$path]}"; done >"$manifest.new"
mv -f "$manifest.new" "$manifest"
touch "$stamp"
