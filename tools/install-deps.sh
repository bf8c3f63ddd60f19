#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Brisvue need,
# and only those that are missing. Nothing else is downloaded. Extra package
# names on the command line are installed too (the benchmarks' comparison
# tools): tools/install-deps.sh libvips-tools
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkgconf qt6-base-dev
  lld  # the linker: links the sanitized test programs several times faster
  qt6-translations-l10n  # Qt's own dialog texts (standard buttons, file dialogs) in the program's language
  libgcc-12-dev  # libbacktrace: the crash reporter's symbolised backtraces
  libfontconfig-dev libjpeg62-turbo-dev zlib1g-dev libtiff-dev
  libopenjp2-7-dev  # OpenJPEG: JPEG 2000 pictures
  libwmf-dev libemf2svg-dev librsvg2-dev  # Windows metafiles: WMF drawn by libwmf, EMF turned into SVG by libemf2svg and drawn by librsvg
  fonts-urw-base35  # run: the fonts libwmf lays out a metafile's text with; tests: OpenType (CFF) fonts
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev  # first frames of movies
  libswresample-dev  # sound: decoded streams converted to the mix rate
  libsdl2-dev  # sound output (SDL2's dummy driver where there is no device)
  libopenmpt-dev  # tracker modules
  libfluidsynth-dev fluid-soundfont-gm  # MIDI songs and their General MIDI sound font
  libtag1-dev  # the ID3 tags of MP3 files
  libcurl4-openssl-dev  # the update check's HTTPS request
  libzip-dev  # ZIP archives: movement-path preset exports, the CD/DVD wizard
  xorriso  # the CD/DVD wizard's discs (the tests read its images back)
  libglib2.0-dev  # GIO: the desktop's applications for a file type ("Öffnen mit")
  qt6-multimedia-dev  # the movie preview's player
  libgstreamer1.0-dev  # tests: the movie player's tests keep GStreamer off the sound devices
  # run: the movie preview's GStreamer decoders (ugly: ASF/WMV; libav: the FFmpeg codecs)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav
  xdg-utils  # run: xdg-open and xdg-email, which open and mail the files of objects
  file  # run: xdg-open's file types where no desktop's opener runs (the folder entry's test)
  # tests
  libgtest-dev
  libxcb1-dev  # the screen tests look at the X screen from a thread of their own
  shared-mime-info  # file types by content (the context menu's refusal to open programs)
  fonts-dejavu-core
  fonts-liberation2  # metric twins of Arial, Times New Roman, Courier New; all four styles
  libimage-exiftool-perl
  netpbm  # pngtopam: the reference decoder of the PNG reader's tests
  libtiff-tools  # ppm2tiff, tiffcp, tiffset: the TIFF reader's fixtures
  imagemagick  # convert: the reference decoder of the TIFF reader's tests
  gifsicle  # the reference decoder of the GIF writer's tests
  libopenjp2-tools  # opj_compress, opj_decompress, opj_dump: the JPEG 2000 fixtures and reference decoder
  libwmf-bin emf2svg librsvg2-bin  # wmf2gd, emf2svg-conv, rsvg-convert: the metafiles' reference renderings
  ffmpeg  # the movie fixtures and the reference first frames
  sox libsox-fmt-mp3 espeak-ng  # sound fixtures: tones, mixes, speech
  openmpt123 fluidsynth  # the reference renderings of modules and MIDI songs
  openssl  # a self-signed HTTPS server for the sound library's TLS peer check
  python3  # the check that the German base language file matches the code
  unzip  # lists the exported preset archives
  xvfb xauth  # xvfb-run (it needs xauth): the main window's test on a real X server
  libxtst6  # XTest: that test's clicks as the X server delivers a mouse's
  xdotool  # presses the keys of the player program's tests on that server
  xclip  # another program that owns the clipboard and the selection: the text fields' paste test
  openbox  # the window manager of the main window's placement test
  util-linux  # prlimit: the file size limits of the programs' quit tests
  gdb  # the threads of a program a screen test found waiting, in that test's failure message
  genisoimage  # isoinfo: lists the CD/DVD wizard's images on its own
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
