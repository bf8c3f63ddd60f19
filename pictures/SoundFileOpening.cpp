/*
 * Picks the library's song or stream loader by the file's extension and reports the outcome as two
 * handles, of which at most one is set.
 */
#include "pictures/SoundFileOpening.h"

#include "framework/FilenameTools.h"

TOpenedSoundFile OpenSoundFile(TSoundLibrary& library, const std::string& fileName, bool accurate,
                               const std::atomic<bool>* cancel) {
  constexpr unsigned kStreamMode = 0x131;  // loop off, 16 bits, stereo
  TOpenedSoundFile opened;
  if (ExtractFileExt(fileName) == ".mid") {
    opened.Song = library.FMUSIC_LoadSong(fileName);
  } else {
    opened.Stream =
        library.FSOUND_Stream_Open(fileName, accurate ? kStreamMode | FSOUND_MPEGACCURATE : kStreamMode, 0, 0, cancel);
    if (opened.Stream != 0) library.FSOUND_Sample_SetMode(opened.Stream, FSOUND_LOOP_OFF);
  }
  // Tried only while both handles are 0, so a stream that opened is not loaded a second time as a
  // song.
  if (opened.Stream == 0 && opened.Song == 0) opened.Song = library.FMUSIC_LoadSong(fileName);
  return opened;
}
