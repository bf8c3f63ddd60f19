#!/usr/bin/env bash
# Builds a fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build/fuzz and runs it for the given number
# of seconds (default 600) over fuzz/corpus-work/<target>/, which starts from
# its seeds (fuzz/seeds/*.orv for the container target, fuzz/seeds/<target>/
# for the others; the JPEG target also reads the camera files of the test
# corpora, the PNG target the PngSuite, the TIFF target the camera TIFFs,
# without writing there). Findings go to build/fuzz/artifacts/<target>/.
# Usage: fuzz/run.sh [seconds] [target]   (target: OrvStreamFuzzer (default),
# JpegFuzzer, ExifSaveFuzzer, DropFilesFuzzer, ThumbnailBlockFuzzer,
# SoundThumbnailBlockFuzzer, SoundWaveDataFuzzer, SoundTagDataFuzzer, MP3MetaDataFuzzer,
# DecodersFuzzer, BmpFuzzer, PNGFuzzer, TIFFFuzzer, SlideShowDocumentFuzzer,
# TimeCurveFuzzer, TransitionFuzzer, PackFileFuzzer, ToolBoxPresetFuzzer, OldSlideShowImportFuzzer,
# VectorTextEffectFuzzer, M3UPlayListFuzzer, VideoFirstFrameFuzzer, whose seeds the ffmpeg tool makes,
# SoundFileFuzzer (sound files on every decoder path; seeds by fuzz/SoundFileSeeds.sh),
# BrowserSettingsFuzzer,
# ParameterParserFuzzer, ThumbnailCacheFuzzer, TreeStateFuzzer, ClipboardFormatsFuzzer,
# ColumnSizeListFuzzer, DockTreeRecordFuzzer, ViewLayoutFuzzer, LegacyPictureFuzzer,
# GIFImageFuzzer, which also reads the GIF test suite's files, Jpeg2000Fuzzer,
# UpdateAnswerFuzzer, LanguageFileFuzzer, MetafileFuzzer)
# LegacyPictureFuzzer takes a reader's extension as a third argument (tga, pcx,
# rla, sgi, psd, ppm, cel, pcd, gif, cut, psp, ged) and then fuzzes that reader
# alone, with a corpus and log of its own. MetafileFuzzer takes wmf (libwmf's
# path, the default) or emf (libemf2svg's and librsvg's) the same way.
# Runs of different targets may go side by side (the build is locked);
# BRISVUE_FUZZ_BUILD picks another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
target=${2:-OrvStreamFuzzer}
reader=${3:-}
run_name=$target${reader:+-$reader}
if [ -n "$reader" ]; then
  case "$target" in
    LegacyPictureFuzzer) export BRISVUE_LEGACY_READER=$reader ;;
    MetafileFuzzer) export BRISVUE_METAFILE_FORMAT=$reader ;;
    *)
      echo "only LegacyPictureFuzzer and MetafileFuzzer take a reader" >&2
      exit 2
      ;;
  esac
fi

# Seconds one input may take before it counts as a hang.
timeout=5
case "$target" in
  OrvStreamFuzzer) options=(-dict=fuzz/OrvStream.dict -max_len=65536) ;;
  JpegFuzzer) options=(-max_len=65536) ;;
  ExifSaveFuzzer) options=(-max_len=70000) ;;
  DropFilesFuzzer) options=(-max_len=4096) ;;
  ThumbnailBlockFuzzer) options=(-max_len=32768) ;;
  SoundThumbnailBlockFuzzer | SoundWaveDataFuzzer | SoundTagDataFuzzer | MP3MetaDataFuzzer)
    options=(-max_len=8192) ;;
  DecodersFuzzer) options=(-max_len=8192) ;;
  PNGFuzzer) options=(-dict=fuzz/PNG.dict -max_len=65536) ;;
  BmpFuzzer) options=(-max_len=16384) ;;
  TIFFFuzzer) options=(-max_len=300000) ;;
  SlideShowDocumentFuzzer) options=(-dict=fuzz/SlideShow.dict -max_len=16384) ;;
  TimeCurveFuzzer) options=(-dict=fuzz/TimeCurve.dict -max_len=8192) ;;
  TransitionFuzzer) options=(-dict=fuzz/Transition.dict -max_len=4096) ;;
  PackFileFuzzer) options=(-max_len=65536) ;;
  ToolBoxPresetFuzzer) options=(-dict=fuzz/ToolBoxPreset.dict -max_len=16384) ;;
  OldSlideShowImportFuzzer) options=(-dict=fuzz/OldSlideShowImport.dict -max_len=16384) ;;
  VectorTextEffectFuzzer) options=(-max_len=4096) ;;
  M3UPlayListFuzzer) options=(-max_len=4096) ;;
  ClipboardFormatsFuzzer) options=(-dict=fuzz/ClipboardFormats.dict -max_len=8192) ;;
  # FFmpeg's own messages would flood the log: stderr closed (libFuzzer keeps its own).
  VideoFirstFrameFuzzer) options=(-max_len=32768 -close_fd_mask=2) ;;
  SoundFileFuzzer) options=(-max_len=65536 -close_fd_mask=2) ;;
  BrowserSettingsFuzzer) options=(-dict=fuzz/BrowserSettings.dict -max_len=4096) ;;
  ParameterParserFuzzer) options=(-max_len=1024) ;;
  ThumbnailCacheFuzzer) options=(-dict=fuzz/ThumbnailCache.dict -max_len=16384) ;;
  TreeStateFuzzer) options=(-max_len=4096) ;;
  ColumnSizeListFuzzer) options=(-max_len=4096) ;;
  DockTreeRecordFuzzer) options=(-max_len=4096) ;;
  ViewLayoutFuzzer) options=(-max_len=4096) ;;
  Jpeg2000Fuzzer) options=(-max_len=65536) ;;
  # libwmf is old: its inputs stay small. An input may keep the helper up to
  # its time limit (10 s) twice: drawn, then drawn again at another size.
  MetafileFuzzer)
    options=(-max_len=32768)
    timeout=25
    ;;
  UpdateAnswerFuzzer) options=(-max_len=4096) ;;
  LanguageFileFuzzer) options=(-max_len=16384) ;;
  # Photo CD seeds are some 50 KB.
  LegacyPictureFuzzer) options=(-max_len=65536) ;;
  # A few kilobytes may make the reader fill frames up to the model's cap of
  # 2^28 pixels: about two seconds under the sanitizers, more on a busy machine.
  GIFImageFuzzer)
    options=(-max_len=32768)
    timeout=30
    ;;
  *)
    echo "unknown fuzz target: $target" >&2
    exit 2
    ;;
esac

if ! command -v clang++ >/dev/null; then
  echo "fuzzing needs clang (Debian package clang)" >&2
  exit 1
fi

build=${BRISVUE_FUZZ_BUILD:-build/fuzz}
mkdir -p "$build"
(
  flock 9
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DBRISVUE_FUZZ=ON -DBRISVUE_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target "$target"
) 9>"$build/.build-lock"

# The metafile target does not lie beside the helper program it runs: it is
# told where the build put it.
if [ "$target" = MetafileFuzzer ]; then
  BRISVUE_METAFILE_HELPER=$(cd "$build" && pwd)/browser/brisvue-metafile
  export BRISVUE_METAFILE_HELPER
fi

corpus=fuzz/corpus-work/$run_name
artifacts=$build/artifacts/$run_name
mkdir -p "$corpus" "$artifacts"
if [ "$target" = OrvStreamFuzzer ]; then
  # The container target's corpus once lay directly in fuzz/corpus-work/.
  find fuzz/corpus-work -maxdepth 1 -type f -exec mv -f -t "$corpus" {} +
  cp -f fuzz/seeds/*.orv "$corpus"/
elif [ "$target" = VideoFirstFrameFuzzer ]; then
  fuzz/VideoFirstFrameSeeds.sh "$corpus"
elif [ "$target" = SoundFileFuzzer ]; then
  fuzz/SoundFileSeeds.sh "$corpus"
else
  cp -f fuzz/seeds/"$target"/* "$corpus"/
fi
# Camera files as further (read-only) starting points, where the corpora are.
readonly_corpora=()
corpora=${BRISVUE_CORPORA_DIR:-../shared/corpora}
if [ "$target" = JpegFuzzer ] && [ -d "$corpora/exif-samples/jpg" ]; then
  readonly_corpora+=("$corpora/exif-samples/jpg")
fi
if [ "$target" = PNGFuzzer ] && [ -d "$corpora/pngsuite/png" ]; then
  readonly_corpora+=("$corpora/pngsuite/png")
fi
if [ "$target" = TIFFFuzzer ] && [ -d "$corpora/exif-samples/tiff" ]; then
  readonly_corpora+=("$corpora/exif-samples/tiff")
fi
if [ "$target" = GIFImageFuzzer ] && [ -d "$corpora/gif-test-suite/test-suite" ]; then
  readonly_corpora+=("$corpora/gif-test-suite/test-suite")
fi

log=$build/$run_name.log
status=0
# System libraries that keep allocations until the end (fuzz/lsan.supp).
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$build/fuzz/$target" "$corpus" "${readonly_corpora[@]}" "${options[@]}" \
  -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?

tail -n 25 "$log"
executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
if [ -z "$executions" ]; then
  executions=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
fi
echo "executions: ${executions:-0}"
if [ "$status" -ne 0 ]; then
  echo "the fuzzer stopped with a finding (exit $status); see $log and $artifacts/" >&2
fi
exit "$status"
