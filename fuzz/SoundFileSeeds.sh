#!/usr/bin/env bash
# Writes the seeds of SoundFileFuzzer into the given folder: tiny sounds
# (0.2 s at 8000 Hz) of the formats the sound library plays, made by the
# ffmpeg tool, a ProTracker module and a MIDI file written from their byte
# layouts, each behind the selector byte of the path it is meant for.
# Usage: fuzz/SoundFileSeeds.sh <folder>
set -euo pipefail
folder=${1:?usage: $0 <folder>}
if ! command -v ffmpeg >/dev/null || ! command -v python3 >/dev/null; then
  echo "the sound seeds need the ffmpeg tool and python3" >&2
  exit 1
fi
mkdir -p "$folder"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sound=sine=frequency=440:sample_rate=8000:duration=0.2
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "$sound" \
  -c:a pcm_s16le "$work/s16.wav" -c:a pcm_u8 "$work/u8.wav" -c:a pcm_s16be "$work/s16.aiff" \
  -c:a flac "$work/a.flac" -c:a libvorbis -ar 8000 "$work/a.ogg" -c:a libmp3lame -b:a 16k "$work/cbr.mp3" \
  -c:a libmp3lame -q:a 9 "$work/vbr.mp3" -c:a libmp3lame -b:a 16k -write_xing 0 "$work/plain.mp3" \
  -c:a wmav2 "$work/a.wma"
for file in "$work"/*; do
  name=$(basename "$file")
  for selector in 0 1; do
    { printf "\\x0$selector"; cat "$file"; } >"$folder/$selector-$name"
  done
done
python3 - "$folder" <<'PY'
import struct, sys
folder = sys.argv[1]
# A four-channel module: one 64-byte square sample, four notes, then a break.
mod = bytearray(1084)
mod[0:4] = b"fuzz"
mod[20:26] = b"square"
mod[42:44] = struct.pack(">H", 32)
mod[45] = 64
mod[48:50] = struct.pack(">H", 32)
mod[950] = 1
mod[951] = 127
mod[1080:1084] = b"M.K."
pattern = bytearray(64 * 16)
for row, period in enumerate([428, 381, 339, 320]):
    pattern[row * 16:row * 16 + 4] = bytes([period >> 8, period & 0xFF, 0x10, 0])
pattern[4 * 16 + 2] = 0x0D
mod += pattern + bytes([100] * 32 + [156] * 32)
open(f"{folder}/2-tiny.mod", "wb").write(b"\x02" + mod)
# A MIDI track: a program change, four notes, the end of the track.
track = bytes([0, 0xC0, 0])
for note in (60, 64, 67, 72):
    track += bytes([0, 0x90, note, 100, 0x60, 0x80, note, 0])
track += bytes([0, 0xFF, 0x2F, 0])
body = struct.pack(">HHH", 0, 1, 96) + b"MTrk" + struct.pack(">I", len(track)) + track
open(f"{folder}/2-tiny.mid", "wb").write(b"\x02MThd" + struct.pack(">I", 6) + body)
open(f"{folder}/3-tiny.mid", "wb").write(b"\x03" + body)
PY
