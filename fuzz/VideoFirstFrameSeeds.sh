#!/usr/bin/env bash
# Writes the seeds of VideoFirstFrameFuzzer into the given folder: tiny
# movies (32x24, five frames) of the containers and codecs the video picture
# class meets, made by the ffmpeg tool in one run.
# Usage: fuzz/VideoFirstFrameSeeds.sh <folder>
set -euo pipefail
folder=${1:?usage: $0 <folder>}
if ! command -v ffmpeg >/dev/null; then
  echo "the video seeds need the ffmpeg tool (Debian package ffmpeg)" >&2
  exit 1
fi
mkdir -p "$folder"
picture=testsrc=size=32x24:rate=25:duration=0.2
sound=sine=frequency=440:sample_rate=8000:duration=0.2
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i "$picture" -f lavfi -i "$sound" \
  -f lavfi -i "color=c=0x3080C0@0.5:size=32x24:rate=25:duration=0.2,format=argb" \
  -map 0:v -c:v msmpeg4v2 "$folder/msmpeg4v2.avi" \
  -map 1:a -map 0:v -c:a pcm_u8 -c:v mjpeg "$folder/audio-first.avi" \
  -map 0:v -c:v mjpeg "$folder/mjpeg.mov" \
  -map 2:v -c:v qtrle -pix_fmt argb "$folder/qtrle-alpha.mov" \
  -map 0:v -c:v mpeg1video -f mpeg "$folder/mpeg1.mpg" \
  -map 0:v -map 1:a -c:v mpeg2video -c:a mp2 -f mpegts "$folder/mpeg2-ts.mpg" \
  -map 0:v -c:v wmv2 "$folder/wmv2.wmv" \
  -map 0:v -c:v mpeg4 -bf 2 "$folder/mpeg4-bframes.mp4" \
  -map 0:v -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$folder/h264.mov" \
  -map 0:v -c:v ffv1 "$folder/ffv1.mkv" \
  -map 0:v -c:v mjpeg -f mjpeg "$folder/bare-mjpeg.mov"
