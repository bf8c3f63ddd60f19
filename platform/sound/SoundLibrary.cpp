/*
 * Mixes playing streams and songs into one block of signed 16-bit stereo frames, passes it through
 * a chain of callbacks, and hands it to an SDL2 device, a thread that only keeps time, or a caller
 * who pulls blocks. Handles lead to entries in tables under one state lock. A mix copies what it
 * needs from those tables, releases the lock, and then reads each source under that source's own
 * mutex. For a device, an output must be chosen before initialisation, and chosen again after a
 * close, because closing gives up SDL2's audio. Streams, songs and units can be created only while
 * the library is initialised.
 */
#include "platform/sound/SoundLibrary.h"

#include "platform/sound/SoundDecoder.h"
#include "platform/sound/SoundSongs.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

// The upper bound is how long SoundMaxBufferFrames last at this rate, or 1000 ms when the rate is
// not positive. At a very high rate that bound can drop below SoundMinBufferMs. The inner max then
// raises it, since std::clamp needs its bounds in order.
int ClampSoundBufferMs(int ms, int mixRate) {
  const int maxMs = mixRate > 0 ? static_cast<int>(std::int64_t(SoundMaxBufferFrames) * 1000 / mixRate) : 1000;
  return std::clamp(ms, SoundMinBufferMs, std::max(SoundMinBufferMs, maxMs));
}

// Divides a buffer into equal blocks of at most SoundMaxBlockMs each. If that limit is 441 frames
// and the buffer has 1000, the rounded-up division gives 3 blocks and the result is 333. The
// result is at least 1, even for a rate of zero.
int SoundBlockFrames(int frames, int mixRate) {
  if (frames < 1) return 1;
  const std::int64_t most = std::max<std::int64_t>(1, std::int64_t(SoundMaxBlockMs) * std::max(mixRate, 0) / 1000);
  const std::int64_t blocks = (frames + most - 1) / most;
  return static_cast<int>(std::max<std::int64_t>(1, frames / blocks));
}

namespace {

// --- SDL2's audio driver, one per process ---

std::mutex sdlAudioMutex;
// Count of library objects holding SDL2's audio, guarded by sdlAudioMutex. SDL_AudioInit shuts
// down a driver that already runs, so it is called only when the count is 0; otherwise a second
// object would cut off the first one's device.
int sdlAudioUsers = 0;

// Starts SDL2's audio with the driver it picks or the user names, unless it
// runs already; False when no driver starts, or only the dummy one, which
// plays nowhere (and not at the pace of a device).
bool AcquireSdlAudio() {
  std::lock_guard<std::mutex> lock(sdlAudioMutex);
  if (sdlAudioUsers == 0) {
    if (SDL_AudioInit(nullptr) != 0) return false;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0) {
      // The count is still 0 here, so no later release would shut this driver down; it has to be
      // done before returning.
      SDL_AudioQuit();
      return false;
    }
  }
  ++sdlAudioUsers;
  return true;
}

// Pairs with one successful AcquireSdlAudio; the last user to leave shuts the driver down. Callers
// track their own hold in SdlHeld, so each hold is released once.
void ReleaseSdlAudio() {
  std::lock_guard<std::mutex> lock(sdlAudioMutex);
  if (sdlAudioUsers > 0 && --sdlAudioUsers == 0) SDL_AudioQuit();
}

// A channel handle keeps the channel's index in its low 12 bits and a generation above them. That
// allows 4096 channels and leaves 19 bits of generation in a non-negative int.
constexpr int kChannelIndexBits = 12;
constexpr int kMaxChannels = 1 << kChannelIndexBits;

// A web stream's frames decoded ahead: about two seconds at most.
constexpr int kPrefetchSeconds = 2;

// Decodes a web stream in a thread of its own into a queue the mixer takes
// from: played in real time, a stream whose server is slow is silent until
// data comes; pulled (offline), the mixer waits for the data, which the
// read timeout bounds, so the sound is whole.
class TPrefetchedStream {
public:
  // The capacity is in frames: a rate of 44100 gives 88200. The thread starts last, after the
  // length has been asked for, because from then on Run uses the decoder without the mutex and
  // nothing else may touch it.
  TPrefetchedStream(std::unique_ptr<TSoundDecoder> decoder, std::shared_ptr<std::atomic<bool>> abort, int rate)
      : FDecoder(std::move(decoder)), FAbort(std::move(abort)), FCapacity(std::size_t(rate) * kPrefetchSeconds) {
    // What the decoder knows at opening is answered at once.
    FLengthMs = FDecoder->LengthMs();
    FThread = std::thread([this] { Run(); });
  }
  ~TPrefetchedStream() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FStop = true;
    }
    // The decoder was given a pointer to this flag when it was opened. The flag is raised before
    // the join because the join has to wait for any decoder call in progress.
    FAbort->store(true);
    FWake.notify_all();
    FThread.join();
  }
  TPrefetchedStream(const TPrefetchedStream&) = delete;
  TPrefetchedStream& operator=(const TPrefetchedStream&) = delete;

  // Frames ready now, or with wait all count of them unless the sound ends
  // first; ended only when the decoder ended and all were taken.
  int Read(std::int16_t* frames, int count, bool wait, bool& ended) {
    std::unique_lock<std::mutex> lock(FMutex);
    std::size_t done = 0;
    while (true) {
      // The queue holds interleaved samples, two per frame, so its size is halved to count frames
      // and doubled again to copy them.
      const std::size_t take = std::min<std::size_t>(std::size_t(count) - done, FQueue.size() / 2);
      std::copy_n(FQueue.begin(), take * 2, frames + done * 2);
      FQueue.erase(FQueue.begin(), FQueue.begin() + static_cast<std::ptrdiff_t>(take * 2));
      done += take;
      FPosition += static_cast<std::int64_t>(take);
      // Tells the decoding thread that there may be room in the queue again; it sleeps on the same
      // condition when the queue is full.
      FWake.notify_all();
      // A pending seek keeps the stream alive: the queue is empty then too, but new frames will
      // come from the new position.
      ended = FEnded && FQueue.empty() && !FSeekPending;
      // Without wait the loop body runs once and returns whatever was there, possibly 0 frames.
      // With wait it goes round until count is filled, the sound ends or the object is being
      // destroyed.
      if (!wait || done == std::size_t(count) || ended || FStop) break;
      FWake.wait(lock);
    }
    return static_cast<int>(done);
  }
  // Records the request and returns at once; the decoding thread does the actual seek. Clearing
  // FEnded also wakes a stream that had been decoded to its end, so it can play again.
  void Seek(std::int64_t ms, int rate) {
    std::lock_guard<std::mutex> lock(FMutex);
    FQueue.clear();
    FSeekMs = ms;
    FSeekPending = true;
    FEnded = false;
    // The new position is reported before the decoder gets there. 1500 ms at 44100 gives frame
    // 66150.
    FPosition = ms * rate / 1000;
    FWake.notify_all();
  }
  std::int64_t Position() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FPosition;
  }
  std::int64_t LengthMs() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FLengthMs;
  }

private:
  // The thread's loop. FMutex is held except around decoder calls, so a reader can take frames or
  // ask for a seek while decoding or a slow server takes its time.
  void Run() {
    std::vector<std::int16_t> block(4096 * 2);
    std::unique_lock<std::mutex> lock(FMutex);
    while (!FStop) {
      if (FSeekPending) {
        const std::int64_t ms = FSeekMs;
        // Cleared before the mutex is released, so a second seek arriving during SeekMs sets it
        // again and is carried out on the next round.
        FSeekPending = false;
        lock.unlock();
        FDecoder->SeekMs(ms);
        lock.lock();
        continue;
      }
      // The thread stays after the end of the sound, asleep, because a seek may still restart it.
      // Room is checked before a block is decoded, so the queue can pass FCapacity by up to 4095
      // frames.
      if (FEnded || FQueue.size() / 2 >= FCapacity) {
        FWake.wait(lock);
        continue;
      }
      lock.unlock();
      const int got = FDecoder->Read(block.data(), 4096);
      lock.lock();
      if (FSeekPending) continue;  // decoded before the seek: dropped
      FQueue.insert(FQueue.end(), block.begin(), block.begin() + std::ptrdiff_t(got) * 2);
      // A short block is taken as the end of the sound. The frames it did bring are queued first,
      // so Read still delivers them before it reports the end.
      if (got < 4096) FEnded = true;
      FWake.notify_all();
    }
  }

  std::unique_ptr<TSoundDecoder> FDecoder;
  std::shared_ptr<std::atomic<bool>> FAbort;
  std::size_t FCapacity;
  mutable std::mutex FMutex;
  std::condition_variable FWake;
  std::vector<std::int16_t> FQueue;
  bool FStop = false;
  bool FEnded = false;
  bool FSeekPending = false;
  std::int64_t FSeekMs = 0;
  // Frames handed to the reader since the start or the last seek target, not frames decoded; the
  // decoder may be seconds ahead.
  std::int64_t FPosition = 0;
  std::int64_t FLengthMs = -1;
  // Started in the constructor's body, when the other members are already initialised, since Run
  // uses them at once.
  std::thread FThread;
};

// One stream: a file, a web address or a caller's callback. Its own mutex
// guards the source; the mixer's lock is never taken while it is held.
struct TStreamEntry {
  std::mutex Mutex;
  TSoundHandle Handle = 0;
  // Set before the entry is put in the table and not changed afterwards, so GetStreamFileName can
  // read it under the state lock without this Mutex.
  std::string Name;
  std::unique_ptr<TSoundDecoder> Decoder;
  std::unique_ptr<TPrefetchedStream> Web;
  TSoundStreamCallback Callback = nullptr;
  void* Param = nullptr;
  // Size in bytes of the buffer the callback fills per call; a stereo 16-bit frame takes 4 bytes.
  int FillBytes = 0;
  std::vector<std::int16_t> Pending;  // callback frames not yet mixed
  int Rate = 44100;
  bool Loop = false;
  // Pull mode: a web stream's read waits for its data.
  bool WaitForData = false;
  // Written under Mutex; the mixer reads it under its own lock.
  std::atomic<bool> Ended = false;
  std::int64_t Frames = 0;  // frames mixed since the start (callback streams)

  // Under Mutex.
  int Read(std::int16_t* frames, int count) {
    int done = 0;
    if (Decoder) {
      // True after a restart that has not yet given a frame. Without it, a looping source with no
      // frames would keep this loop spinning forever.
      bool rewound = false;
      while (done < count) {
        // A looping sound continues within the same block: with count 1000 and 300 frames left,
        // this reads 300, goes back to the start and reads the other 700.
        const int got = Decoder->Read(frames + std::size_t(done) * 2, count - done);
        done += got;
        if (got > 0) rewound = false;
        if (done < count) {
          // A looping stream starts again; one that gives nothing after
          // starting again ends all the same.
          if (!Loop || rewound || !Decoder->SeekMs(0)) {
            Ended = true;
            break;
          }
          rewound = true;
        }
      }
    } else if (Web) {
      bool ended = false;
      done = Web->Read(frames, count, WaitForData, ended);
      // Waiting for the server in real time: silence, but the stream plays on.
      std::fill(frames + std::size_t(done) * 2, frames + std::size_t(count) * 2, 0);
      if (ended) {
        Ended = true;
      } else {
        // Reports a full block although part of it may be silence, since a short count means the
        // end elsewhere. A stream that has ended returns just its real frames.
        done = count;
      }
    } else if (Callback != nullptr) {
      while (done < count && !Ended) {
        if (Pending.empty()) {
          // A FillBytes of 4096 gives 1024 frames, held as 2048 samples and passed to the callback
          // as 4096 bytes. Sizes below 4 are raised to one frame.
          Pending.resize(std::size_t(std::max(FillBytes / 4, 1)) * 2);
          // Runs with this entry's Mutex held but not the mixer's lock. A false result ends the
          // stream, and whatever the callback wrote in that call is dropped.
          if (!Callback(Handle, Pending.data(), static_cast<int>(Pending.size() * 2), Param)) {
            Pending.clear();
            Ended = true;
            break;
          }
        }
        // The mixer's block and the callback's buffer need not match in size: the rest stays in
        // Pending for the next block, and a small buffer is refilled as often as the block needs.
        const int take = std::min<int>(count - done, static_cast<int>(Pending.size() / 2));
        std::copy_n(Pending.begin(), take * 2, frames + std::size_t(done) * 2);
        Pending.erase(Pending.begin(), Pending.begin() + take * 2);
        done += take;
      }
      Frames += done;
    }
    return done;
  }
  // The caller holds Mutex. A callback stream has no position of its own, so its time comes from
  // the frames mixed: 88200 at 44100 is 2000 ms.
  std::int64_t TimeMs() const {
    if (Decoder) return Decoder->PositionMs();
    if (Web) return Web->Position() * 1000 / Rate;
    return Frames * 1000 / Rate;
  }
  // Back to the start, ready to play again; the caller holds Mutex. Ended must be cleared, because
  // the mixer skips an ended stream and takes it off its channel.
  void Rewind() {
    if (Decoder) Decoder->SeekMs(0);
    if (Web) Web->Seek(0, Rate);
    Pending.clear();
    Frames = 0;
    Ended = false;
  }
};

// Mutex guards Source, which the mixer reads and FMUSIC_PlaySong restarts. Ended is atomic because
// the end of a mix reads it under the state lock instead.
struct TSongEntry {
  std::mutex Mutex;
  std::unique_ptr<TSongSource> Source;
  std::atomic<bool> Ended = false;
};

struct TChannel {
  std::shared_ptr<TStreamEntry> Stream;
  // Raised each time a stream starts on this channel, so a handle returned for an earlier stream
  // stops matching and cannot change the new one.
  std::uint32_t Generation = 0;
  int Volume = 255;
  // The gain the last mixed block ended at; below 0 before the first.
  float MixedGain = -1.0f;
  bool Paused = false;
  // Stays true while paused, so a paused channel is not given away as a free one.
  bool Playing = false;
};

struct TSongState {
  std::shared_ptr<TSongEntry> Entry;
  bool Playing = false;
  bool Paused = false;
  int MasterVolume = 256;
  float MixedGain = -1.0f;
};

// Units run in rising order of Priority. Param is passed back to the callback unchanged.
struct TDSPUnit {
  TSoundDSPCallback Callback = nullptr;
  void* Param = nullptr;
  int Priority = 0;
  bool Active = false;
};

// The auto-detecting mixer types answer as the type they pick; ours all
// hold 16-bit frames.
int ResolveMixer(int mixer) {
  switch (mixer) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
      return mixer;
    case 0:
      return 3;
    default:
      return 7;
  }
}

bool IsDeviceOutput(int type) {
  return type == FSOUND_OUTPUT_AUTODETECT || type == FSOUND_OUTPUT_WINMM || type == FSOUND_OUTPUT_DSOUND;
}

}  // namespace

struct TSoundLibrary::TState {
  // The mixer's lock: the tables below. Never held while a stream's or song's
  // lock is taken or a callback runs.
  mutable std::mutex Lock;
  int Output = FSOUND_OUTPUT_AUTODETECT;
  // Lets ReleaseOutput be called repeatedly while giving back at most the one hold this object
  // took.
  bool SdlHeld = false;  // this object counts as a user of SDL2's audio
  int DriverCount = 0;
  int Driver = -1;
  int Mixer = 7;
  int BufferMs = 50;
  bool Initialised = false;
  // A device or the silent clock mixes block after block.
  bool MixesByItself = false;
  int MixRate = 44100;
  SDL_AudioDeviceID Device = 0;
  // Type 0's clock thread; SilentStop and SilentWake under SilentLock.
  std::thread SilentClock;
  std::mutex SilentLock;
  std::condition_variable SilentWake;
  bool SilentStop = false;

  std::vector<TChannel> Channels;
  std::map<TSoundHandle, std::shared_ptr<TStreamEntry>> Streams;
  // Holds an entry for a stream while it sits on a channel. It must change together with that
  // channel's Stream, or stopping one stream would stop whichever plays there now.
  std::map<TSoundHandle, int> StreamChannels;  // stream -> channel index
  std::map<TSoundHandle, TSongState> Songs;
  std::map<TSoundHandle, TDSPUnit> Units;
  // Not reset on close, so a handle from before a close does not name something made later. It
  // starts at 1 because 0 reports failure.
  TSoundHandle NextHandle = 1;

  // Held while DSP callbacks run; recursive, so a callback may free a unit.
  std::recursive_mutex DspCalls;
  // Pull mode's scratch buffer.
  std::vector<std::int16_t> PullBuffer;
  // Mixes ended so far, under MixedLock; MixedWake tells each one.
  std::mutex MixedLock;
  std::condition_variable MixedWake;
  std::uint64_t MixesDone = 0;

  TSoundHandle NewHandle() { return NextHandle++; }
  // Call under Lock. Splits the handle into index and generation and rejects it if either does not
  // fit: 12293 is 3 * 4096 + 5, so index 5, accepted only while that channel's generation is 3.
  TChannel* FindChannel(int channel) {
    if (channel < 0) return nullptr;
    const std::size_t index = std::size_t(channel) & (kMaxChannels - 1);
    if (index >= Channels.size()) return nullptr;
    TChannel& found = Channels[index];
    if (found.Generation != std::uint32_t(channel) >> kChannelIndexBits) return nullptr;
    return &found;
  }
  const TChannel* FindChannel(int channel) const { return const_cast<TState*>(this)->FindChannel(channel); }
  std::shared_ptr<TStreamEntry> FindStream(TSoundHandle stream) const {
    const auto found = Streams.find(stream);
    return found == Streams.end() ? nullptr : found->second;
  }
  // FindStream for callers that do not hold Lock.
  std::shared_ptr<TStreamEntry> LockedFindStream(TSoundHandle stream) {
    std::lock_guard<std::mutex> lock(Lock);
    return FindStream(stream);
  }
  // Stops the stream's channel; under Lock.
  void StopStreamChannel(TSoundHandle stream) {
    const auto found = StreamChannels.find(stream);
    if (found == StreamChannels.end()) return;
    TChannel& channel = Channels[std::size_t(found->second)];
    channel.Playing = false;
    channel.Stream.reset();
    StreamChannels.erase(found);
  }
  void ReleaseOutput();
  void CloseDevice();
  void Mix(std::int16_t* frames, int count);
  void RunSilentClock(int frames);
  void StopSilentClock();
};

void TSoundLibrary::TState::ReleaseOutput() {
  if (SdlHeld) ReleaseSdlAudio();
  SdlHeld = false;
  DriverCount = 0;
}

// Mixes one buffer of frames per buffer length, the deadlines counted on the
// steady clock from the start, so the time a buffer takes to mix never adds
// up: a sound of n seconds takes n seconds. A stall of more than a second
// (a stopped process) is not made up for at once.
void TSoundLibrary::TState::RunSilentClock(int frames) {
  // Linux allows 15 characters for a thread name.
  pthread_setname_np(pthread_self(), "SoundClock");
  std::vector<std::int16_t> buffer(std::size_t(frames) * 2);
  // For 2205 frames at 44100 this is 50 ms. The product is taken in 64 bits, as it far exceeds an
  // int.
  const auto period = std::chrono::nanoseconds(std::int64_t(frames) * 1'000'000'000 / MixRate);
  auto due = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(SilentLock);
  while (!SilentStop) {
    // Released while mixing, so StopSilentClock can set the flag without waiting for the block to
    // finish.
    lock.unlock();
    Mix(buffer.data(), frames);
    lock.lock();
    due += period;
    const auto now = std::chrono::steady_clock::now();
    if (now - due > std::chrono::seconds(1)) due = now;
    // If mixing took 20 of 50 ms, this waits the other 30. A deadline already past returns at
    // once, which is how short delays are caught up. The condition sees a stop set during the mix
    // as well.
    SilentWake.wait_until(lock, due, [this] { return SilentStop; });
  }
}

// Also works when no clock was started. The flag stays set until FSOUND_Init clears it for the
// next thread.
void TSoundLibrary::TState::StopSilentClock() {
  {
    std::lock_guard<std::mutex> lock(SilentLock);
    SilentStop = true;
  }
  SilentWake.notify_all();
  if (SilentClock.joinable()) SilentClock.join();
}

void TSoundLibrary::TState::CloseDevice() {
  // Waits for the output thread to leave the mixer: never under Lock.
  if (Device != 0) SDL_CloseAudioDevice(Device);
  Device = 0;
}

// Works in three phases: copy the playing sources and units under Lock, read and sum them without
// it, then take it again to retire what ended. The copied shared pointers keep an entry alive even
// if it is closed in between.
void TSoundLibrary::TState::Mix(std::int16_t* frames, int count) {
  // A volume changed since the last block is reached along this block,
  // not at its first frame: no step, and a block's end is at the gain now.
  struct TPlayingStream {
    std::shared_ptr<TStreamEntry> Entry;
    float From, To;
  };
  struct TPlayingSong {
    std::shared_ptr<TSongEntry> Entry;
    float From, To;
  };
  // Returns the gain to start from and records the one to end at. A negative stored value means a
  // fresh start, which begins at the full target gain instead of sliding to it.
  const auto ramp = [](float& mixed, float to) {
    const float from = mixed < 0 ? to : mixed;
    mixed = to;
    return from;
  };
  struct TRunningUnit {
    TSoundHandle Handle;
    int Priority;
  };
  std::vector<TPlayingStream> streams;
  std::vector<TPlayingSong> songs;
  std::vector<TRunningUnit> units;
  {
    std::lock_guard<std::mutex> lock(Lock);
    for (TChannel& channel : Channels)
      if (channel.Playing && !channel.Paused && channel.Stream) {
        const float to = static_cast<float>(channel.Volume) / 255.0f;
        streams.push_back({channel.Stream, ramp(channel.MixedGain, to), to});
      }
    for (auto& [handle, song] : Songs)
      if (song.Playing && !song.Paused) {
        const float to = static_cast<float>(song.MasterVolume) / 256.0f;
        songs.push_back({song.Entry, ramp(song.MixedGain, to), to});
      }
    for (const auto& [handle, unit] : Units)
      if (unit.Active) units.push_back({handle, unit.Priority});
  }
  // Handles rise with creation, so equal priorities run in creation order.
  std::stable_sort(units.begin(), units.end(),
                   [](const TRunningUnit& a, const TRunningUnit& b) { return a.Priority < b.Priority; });

  // Summed in float so that loud sources can pass the 16-bit range and are limited once at the
  // end, not after each addition.
  std::vector<float> sum(std::size_t(count) * 2, 0.0f);
  std::vector<std::int16_t> part(std::size_t(count) * 2);
  auto add = [&](int got, float from, float to) {
    // Going from 0 to 1 over 4 frames gives gains 0.25, 0.5, 0.75 and 1. The step is based on the
    // whole block even if the source delivered less.
    const float step = (to - from) / static_cast<float>(count);
    for (std::size_t frame = 0; frame < std::size_t(got); ++frame) {
      const float gain = from + step * static_cast<float>(frame + 1);
      sum[frame * 2] += static_cast<float>(part[frame * 2]) * gain;
      sum[frame * 2 + 1] += static_cast<float>(part[frame * 2 + 1]) * gain;
    }
  };
  for (TPlayingStream& playing : streams) {
    int got = 0;
    {
      std::lock_guard<std::mutex> lock(playing.Entry->Mutex);
      if (!playing.Entry->Ended) got = playing.Entry->Read(part.data(), count);
    }
    add(got, playing.From, playing.To);
  }
  for (TPlayingSong& playing : songs) {
    int got = 0;
    {
      std::lock_guard<std::mutex> lock(playing.Entry->Mutex);
      if (!playing.Entry->Ended) {
        got = playing.Entry->Source->Read(part.data(), count);
        // For a song, unlike a stream, a short read is the end whatever the reason.
        if (got < count) playing.Entry->Ended = true;
      }
    }
    add(got, playing.From, playing.To);
  }
  // Two samples of 30000 add up to 60000 and become 32767; without the clamp the conversion to 16
  // bits could not hold the value.
  for (std::size_t i = 0; i < sum.size(); ++i)
    frames[i] = static_cast<std::int16_t>(std::clamp(std::nearbyint(sum[i]), -32768.0f, 32767.0f));

  if (!units.empty()) {
    // Held over the whole chain, which is what lets FSOUND_DSP_Free and FSOUND_Close wait for
    // callbacks to finish. Lock is taken inside it, so no code may take DspCalls while holding
    // Lock.
    std::lock_guard<std::recursive_mutex> calls(DspCalls);
    void* buffer = frames;
    for (const TRunningUnit& running : units) {
      TSoundDSPCallback callback = nullptr;
      void* param = nullptr;
      {
        std::lock_guard<std::mutex> lock(Lock);
        // Looked up afresh for each unit, because an earlier callback in this chain may have freed
        // it or switched it off since the copy was made.
        const auto found = Units.find(running.Handle);
        if (found == Units.end() || !found->second.Active) continue;
        callback = found->second.Callback;
        param = found->second.Param;
      }
      if (callback != nullptr) {
        // Each callback gets the original mix and the output of the one before it. A returned
        // buffer becomes the next input; null leaves the current one in place.
        void* next = callback(frames, buffer, count, param);
        if (next != nullptr) buffer = next;
      }
    }
    // A callback may return a buffer of its own, so the final result is brought back to where the
    // output expects it. memmove allows the two to overlap; 4 is the size of a frame in bytes.
    if (buffer != frames) std::memmove(frames, buffer, std::size_t(count) * 4);
  }

  // Ended streams leave their channels; ended songs stop playing.
  std::lock_guard<std::mutex> lock(Lock);
  for (std::size_t i = 0; i < Channels.size(); ++i) {
    TChannel& channel = Channels[i];
    if (!channel.Playing || !channel.Stream) continue;
    if (channel.Stream->Ended) {
      channel.Playing = false;
      StreamChannels.erase(channel.Stream->Handle);
      channel.Stream.reset();
    }
  }
  for (auto& [handle, song] : Songs)
    if (song.Playing && song.Entry->Ended) song.Playing = false;
  {
    std::lock_guard<std::mutex> mixed(MixedLock);
    // Counted after the ended streams and songs were retired, so a thread woken by it finds their
    // playing state up to date.
    ++MixesDone;
  }
  MixedWake.notify_all();
}

// Called by SDL's audio thread with the length in bytes; a stereo 16-bit frame is 4 of them.
void TSoundLibrary::MixIntoDevice(void* state, std::uint8_t* stream, int length) {
  static_cast<TState*>(state)->Mix(reinterpret_cast<std::int16_t*>(stream), length / 4);
}

TSoundLibrary::TSoundLibrary() : F(std::make_shared<TState>()) {}

// Also correct when the library was never initialised: the close then finds nothing to stop. It
// must run before the state goes, since the device and clock threads hold a raw pointer to it.
TSoundLibrary::~TSoundLibrary() { FSOUND_Close(); }

bool TSoundLibrary::FSOUND_SetOutput(int outputType) {
  if (!IsDeviceOutput(outputType) && outputType != FSOUND_OUTPUT_NOSOUND &&
      outputType != FSOUND_OUTPUT_NOSOUND_NONREALTIME)
    return false;
  std::lock_guard<std::mutex> lock(F->Lock);
  if (F->Initialised) return false;
  // Gives back the earlier hold before a new one is taken, so changing the output repeatedly does
  // not raise the user count.
  F->ReleaseOutput();
  F->Output = outputType;
  F->Driver = -1;
  if (!IsDeviceOutput(outputType)) {
    F->DriverCount = 1;
    return true;
  }
  // A failure here does not make the call fail: it leaves the driver count at 0, and FSOUND_Init
  // then refuses a device output.
  F->SdlHeld = AcquireSdlAudio();
  if (F->SdlHeld) {
    const int devices = SDL_GetNumAudioDevices(0);
    // Drivers that list no devices still open their default one.
    F->DriverCount = devices < 0 ? 1 : devices;
  }
  return true;
}

int TSoundLibrary::FSOUND_GetOutput() const {
  std::lock_guard<std::mutex> lock(F->Lock);
  return F->Output;
}

int TSoundLibrary::FSOUND_GetNumDrivers() {
  std::lock_guard<std::mutex> lock(F->Lock);
  return F->DriverCount;
}

bool TSoundLibrary::FSOUND_SetDriver(int driver) {
  std::lock_guard<std::mutex> lock(F->Lock);
  if (F->Initialised) return false;
  // -1 selects the system's default device. It is stored in any case, while the result tells
  // whether there is a driver at all.
  if (driver == -1) {
    F->Driver = -1;
    return F->DriverCount > 0;
  }
  if (driver < 0 || driver >= F->DriverCount) return false;
  F->Driver = driver;
  return true;
}

bool TSoundLibrary::FSOUND_SetMixer(int mixer) {
  std::lock_guard<std::mutex> lock(F->Lock);
  F->Mixer = ResolveMixer(mixer);
  return true;
}

int TSoundLibrary::FSOUND_GetMixer() const {
  std::lock_guard<std::mutex> lock(F->Lock);
  return F->Mixer;
}

bool TSoundLibrary::FSOUND_SetBufferSize(int lengthMs) {
  std::lock_guard<std::mutex> lock(F->Lock);
  if (F->Initialised) return false;
  // Kept as given, because the permitted range depends on the mixing rate; FSOUND_Init clamps it
  // once the rate is known.
  F->BufferMs = lengthMs;
  return true;
}

bool TSoundLibrary::FSOUND_SetHWND(void*) { return true; }

// Sets up the channels and one of three outputs: pulled blocks, the silent clock or a device. A
// device needs a successful FSOUND_SetOutput first, as that call is what acquires SDL2's audio.
bool TSoundLibrary::FSOUND_Init(int mixRate, int maxChannels, unsigned) {
  std::unique_lock<std::mutex> lock(F->Lock);
  if (F->Initialised) return false;
  if (mixRate < 1000 || mixRate > 192000 || maxChannels < 1) return false;
  F->MixRate = mixRate;
  F->BufferMs = ClampSoundBufferMs(F->BufferMs, mixRate);
  F->Channels.assign(std::size_t(std::min(maxChannels, kMaxChannels)), TChannel());
  // 50 ms at 44100 gives 2205 frames.
  const int frames = static_cast<int>(std::max<std::int64_t>(1, std::int64_t(F->BufferMs) * mixRate / 1000));
  if (F->Output == FSOUND_OUTPUT_NOSOUND_NONREALTIME) {
    F->PullBuffer.assign(std::size_t(frames) * 2, 0);
    F->Initialised = true;
    return true;
  }
  if (F->Output == FSOUND_OUTPUT_NOSOUND) {
    F->SilentStop = false;
    F->Initialised = true;
    F->MixesByItself = true;
    TState* state = F.get();
    // The new thread's first mix waits for Lock, which this method holds until it returns.
    // FSOUND_Close joins the thread before the state is destroyed.
    F->SilentClock = std::thread([state, frames] { state->RunSilentClock(frames); });
    return true;
  }
  if (!F->SdlHeld || F->DriverCount == 0) return false;
  std::string deviceName;
  if (F->Driver >= 0) {
    // If the device has no name to give, deviceName stays empty and the default device is opened.
    if (const char* name = SDL_GetAudioDeviceName(F->Driver, 0)) deviceName = name;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = mixRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = static_cast<Uint16>(SoundBlockFrames(std::min(frames, SoundMaxBufferFrames), mixRate));
  wanted.callback = &MixIntoDevice;
  wanted.userdata = F.get();
  SDL_AudioSpec obtained{};
  // The device is started with the lock released: its thread mixes at once.
  lock.unlock();
  // The 0 for allowed changes makes SDL convert to the hardware's format itself, so the callback
  // gets exactly the rate, sample type and channels in wanted, and obtained needs no check.
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(deviceName.empty() ? nullptr : deviceName.c_str(), 0, &wanted, &obtained, 0);
  if (device == 0) return false;
  lock.lock();
  F->Device = device;
  F->Initialised = true;
  F->MixesByItself = true;
  lock.unlock();
  // SDL opens a device paused; this starts the calls to MixIntoDevice.
  SDL_PauseAudioDevice(device, 0);
  return true;
}

// Stops whatever mixes first, then empties the tables. Repeated calls do no harm, because each
// step leaves its resource marked as gone.
void TSoundLibrary::FSOUND_Close() {
  SDL_AudioDeviceID device = 0;
  {
    std::lock_guard<std::mutex> lock(F->Lock);
    device = F->Device;
    // Taken out under Lock so that one caller closes it. The closing itself waits for the audio
    // thread, which may need Lock to finish its mix, so it happens after the release.
    F->Device = 0;
    F->MixesByItself = false;
  }
  if (device != 0) SDL_CloseAudioDevice(device);
  // Waits for the clock's mixing to end: never under Lock.
  F->StopSilentClock();
  // Freed outside the lock: a web stream's thread is joined here.
  std::map<TSoundHandle, std::shared_ptr<TStreamEntry>> streams;
  std::map<TSoundHandle, TSongState> songs;
  std::vector<TChannel> channels;
  {
    std::lock_guard<std::mutex> lock(F->Lock);
    streams.swap(F->Streams);
    songs.swap(F->Songs);
    channels.swap(F->Channels);
    F->StreamChannels.clear();
    F->Units.clear();
    F->Initialised = false;
    // Also sets the driver count to 0, so a device output needs FSOUND_SetOutput again before the
    // next FSOUND_Init.
    F->ReleaseOutput();
  }
  // Waits for DSP callbacks still running in a mix that a caller started, so none is active after
  // the return.
  std::lock_guard<std::recursive_mutex> calls(F->DspCalls);
}

// Advances the pulled output by one buffer. The mixed frames are not returned; DSP callbacks are
// the place to pick them up. With other outputs it does nothing.
void TSoundLibrary::FSOUND_Update() {
  std::unique_lock<std::mutex> lock(F->Lock);
  if (!F->Initialised || F->Output != FSOUND_OUTPUT_NOSOUND_NONREALTIME) return;
  std::vector<std::int16_t> buffer;
  // Swapped out so that the mix can run without Lock, then put back for the next call, which
  // avoids a new allocation each time.
  buffer.swap(F->PullBuffer);
  lock.unlock();
  F->Mix(buffer.data(), static_cast<int>(buffer.size() / 2));
  lock.lock();
  F->PullBuffer.swap(buffer);
}

int TSoundLibrary::FSOUND_GetOutputRate() const {
  std::lock_guard<std::mutex> lock(F->Lock);
  return F->MixRate;
}

bool TSoundLibrary::FSOUND_StopSound(int channel) {
  // Declared before the lock, so streams whose last reference ends up here are destroyed after it
  // is released.
  std::vector<std::shared_ptr<TStreamEntry>> dropped;
  std::lock_guard<std::mutex> lock(F->Lock);
  // Clears the channels; songs are kept apart and play on. Neither this nor stopping one channel
  // rewinds the stream, so playing it again continues where it was, unless FSOUND_Stream_Stop is
  // used.
  if (channel == FSOUND_ALL) {
    for (TChannel& each : F->Channels) {
      dropped.push_back(std::move(each.Stream));
      each.Playing = false;
    }
    F->StreamChannels.clear();
    return true;
  }
  TChannel* found = F->FindChannel(channel);
  if (found == nullptr) return false;
  if (found->Stream) F->StreamChannels.erase(found->Stream->Handle);
  dropped.push_back(std::move(found->Stream));
  found->Playing = false;
  return true;
}

bool TSoundLibrary::FSOUND_SetVolume(int channel, int volume) {
  std::lock_guard<std::mutex> lock(F->Lock);
  TChannel* found = F->FindChannel(channel);
  if (found == nullptr) return false;
  // Takes effect in the next mix, which slides to it over one block. Starting a stream on the
  // channel sets it back to 255.
  found->Volume = std::clamp(volume, 0, 255);
  return true;
}

int TSoundLibrary::FSOUND_GetVolume(int channel) const {
  std::lock_guard<std::mutex> lock(F->Lock);
  const TChannel* found = F->FindChannel(channel);
  return found == nullptr ? 0 : found->Volume;
}

bool TSoundLibrary::FSOUND_SetPaused(int channel, bool paused) {
  std::lock_guard<std::mutex> lock(F->Lock);
  TChannel* found = F->FindChannel(channel);
  if (found == nullptr) return false;
  found->Paused = paused;
  return true;
}

bool TSoundLibrary::FSOUND_GetPaused(int channel) const {
  std::lock_guard<std::mutex> lock(F->Lock);
  const TChannel* found = F->FindChannel(channel);
  return found != nullptr && found->Paused;
}

bool TSoundLibrary::FSOUND_IsPlaying(int channel) const {
  std::lock_guard<std::mutex> lock(F->Lock);
  const TChannel* found = F->FindChannel(channel);
  return found != nullptr && found->Playing;
}

// Opening may take long, so it happens with Lock released, and the library's state is checked
// again afterwards. 0 means that it failed.
TSoundHandle TSoundLibrary::FSOUND_Stream_Open(const std::string& name, unsigned mode, int, int,
                                               const std::atomic<bool>* cancel) {
  int rate = 0;
  bool pull = false;
  {
    std::lock_guard<std::mutex> lock(F->Lock);
    if (!F->Initialised) return 0;
    rate = F->MixRate;
    pull = F->Output == FSOUND_OUTPUT_NOSOUND_NONREALTIME;
  }
  auto entry = std::make_shared<TStreamEntry>();
  entry->Name = name;
  entry->Rate = rate;
  entry->WaitForData = pull;
  // FSOUND_LOOP_OFF wins if both flags are given.
  entry->Loop = (mode & FSOUND_LOOP_NORMAL) != 0 && (mode & FSOUND_LOOP_OFF) == 0;
  try {
    if (IsWebAddress(name)) {
      auto abort = std::make_shared<std::atomic<bool>>(false);
      // The decoder gets two flags: abort belongs to the stream and is raised when it is
      // destroyed, while cancel is the caller's own.
      auto decoder = std::make_unique<TSoundDecoder>(name, rate, false, abort.get(), cancel);
      entry->Web = std::make_unique<TPrefetchedStream>(std::move(decoder), abort, rate);
    } else {
      entry->Decoder = std::make_unique<TSoundDecoder>(name, rate, (mode & FSOUND_MPEGACCURATE) != 0);
    }
  } catch (const ESoundError&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::lock_guard<std::mutex> lock(F->Lock);
  // The library may have been closed during the opening. The entry is then dropped, after the
  // lock, since it was declared first.
  if (!F->Initialised) return 0;
  entry->Handle = F->NewHandle();
  F->Streams[entry->Handle] = entry;
  return entry->Handle;
}

TSoundHandle TSoundLibrary::FSOUND_Stream_Create(TSoundStreamCallback callback, int lengthBytes, unsigned mode,
                                                  int sampleRate, void* param) {
  std::lock_guard<std::mutex> lock(F->Lock);
  if (!F->Initialised || callback == nullptr || lengthBytes <= 0) return 0;
  // The mixer's rate is the only one here: a stream of another rate is refused.
  if (sampleRate != F->MixRate) return 0;
  auto entry = std::make_shared<TStreamEntry>();
  entry->Callback = callback;
  entry->Param = param;
  entry->FillBytes = lengthBytes;
  entry->Rate = sampleRate;
  entry->Loop = (mode & FSOUND_LOOP_NORMAL) != 0;
  entry->Handle = F->NewHandle();
  F->Streams[entry->Handle] = entry;
  return entry->Handle;
}

bool TSoundLibrary::FSOUND_Sample_SetMode(TSoundHandle stream, unsigned mode) {
  const std::shared_ptr<TStreamEntry> entry = F->LockedFindStream(stream);
  if (!entry) return false;
  std::lock_guard<std::mutex> lock(entry->Mutex);
  // Off is tested first and so wins over normal; a mode with neither flag leaves looping as it
  // was. A change matters when the sound next reaches its end.
  if ((mode & FSOUND_LOOP_OFF) != 0)
    entry->Loop = false;
  else if ((mode & FSOUND_LOOP_NORMAL) != 0)
    entry->Loop = true;
  return true;
}

// Returns a channel handle, not an index, or -1. The first stream on channel 0 gets generation 1
// and thus handle 4096. A stream that was stopped midway goes on from there; one that ended starts
// over.
int TSoundLibrary::FSOUND_Stream_Play(int channel, TSoundHandle stream) {
  const std::shared_ptr<TStreamEntry> entry = F->LockedFindStream(stream);
  if (!entry) return -1;
  {
    std::lock_guard<std::mutex> lock(entry->Mutex);
    // Has to come before the stream is put on a channel, or the next mix would find it ended and
    // remove it at once.
    if (entry->Ended) entry->Rewind();
  }
  std::lock_guard<std::mutex> lock(F->Lock);
  // Lock was not held during the rewind, so the stream may have been closed meanwhile.
  if (!F->Initialised || F->FindStream(stream) != entry) return -1;
  // A stream occupies one channel at a time. Its old channel is freed before the search, so it may
  // be chosen again. This holds even if the call then fails for want of a channel.
  F->StopStreamChannel(stream);
  std::size_t index = F->Channels.size();
  if (channel == FSOUND_FREE) {
    for (std::size_t i = 0; i < F->Channels.size(); ++i)
      if (!F->Channels[i].Playing) {
        index = i;
        break;
      }
  } else if (channel >= 0 && std::size_t(channel) < F->Channels.size()) {
    index = std::size_t(channel);
    // The stream being replaced loses its entry here; otherwise stopping it later would stop the
    // new one.
    if (F->Channels[index].Stream) F->StreamChannels.erase(F->Channels[index].Stream->Handle);
  }
  if (index >= F->Channels.size()) return -1;
  TChannel& chosen = F->Channels[index];
  // The mask keeps 19 bits, so the largest handle, index 4095 with generation 524287, is exactly
  // 2147483647 and does not turn negative.
  chosen.Generation = (chosen.Generation + 1) & ((1u << (31 - kChannelIndexBits)) - 1);
  chosen.Stream = entry;
  chosen.Volume = 255;
  // Marks a fresh start, so the new stream does not slide from the gain of the one before it.
  chosen.MixedGain = -1.0f;
  chosen.Paused = false;
  chosen.Playing = true;
  F->StreamChannels[stream] = static_cast<int>(index);
  return static_cast<int>(index | (chosen.Generation << kChannelIndexBits));
}

// Takes the stream off its channel and goes back to the start. The two locks are taken one after
// the other, never together.
bool TSoundLibrary::FSOUND_Stream_Stop(TSoundHandle stream) {
  std::shared_ptr<TStreamEntry> entry;
  {
    std::lock_guard<std::mutex> lock(F->Lock);
    entry = F->FindStream(stream);
    if (!entry) return false;
    F->StopStreamChannel(stream);
  }
  std::lock_guard<std::mutex> lock(entry->Mutex);
  entry->Rewind();
  return true;
}

// Negative times count as 0. A file seeks at once and reports whether it moved; a web stream just
// notes the request, so true means accepted. A callback stream cannot seek.
bool TSoundLibrary::FSOUND_Stream_SetTime(TSoundHandle stream, int ms) {
  const std::shared_ptr<TStreamEntry> entry = F->LockedFindStream(stream);
  if (!entry) return false;
  std::lock_guard<std::mutex> lock(entry->Mutex);
  if (entry->Decoder) {
    const bool moved = entry->Decoder->SeekMs(std::max(ms, 0));
    entry->Ended = entry->Decoder->Ended();
    return moved;
  }
  if (entry->Web) {
    entry->Web->Seek(std::max(ms, 0), entry->Rate);
    entry->Ended = false;
    return true;
  }
  return false;
}

int TSoundLibrary::FSOUND_Stream_GetTime(TSoundHandle stream) const {
  const std::shared_ptr<TStreamEntry> entry = F->LockedFindStream(stream);
  if (!entry) return 0;
  std::lock_guard<std::mutex> lock(entry->Mutex);
  return static_cast<int>(std::min<std::int64_t>(entry->TimeMs(), INT_MAX));
}

int TSoundLibrary::FSOUND_Stream_GetLengthMs(TSoundHandle stream) const {
  const std::shared_ptr<TStreamEntry> entry = F->LockedFindStream(stream);
  if (!entry) return -1;
  std::lock_guard<std::mutex> lock(entry->Mutex);
  std::int64_t length = -1;
  if (entry->Decoder) length = entry->Decoder->LengthMs();
  if (entry->Web) length = entry->Web->LengthMs();
  // -1 stands for an unknown length; longer ones than an int can hold are cut to INT_MAX.
  return length < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(length, INT_MAX));
}

bool TSoundLibrary::FSOUND_Stream_Close(TSoundHandle stream) {
  std::shared_ptr<TStreamEntry> entry;
  {
    std::lock_guard<std::mutex> lock(F->Lock);
    entry = F->FindStream(stream);
    if (!entry) return false;
    F->StopStreamChannel(stream);
    F->Streams.erase(stream);
  }
  return true;  // entry goes here, outside the lock (or later in the mixer)
}

std::string TSoundLibrary::GetStreamFileName(TSoundHandle stream) const {
  std::lock_guard<std::mutex> lock(F->Lock);
  const std::shared_ptr<TStreamEntry> entry = F->FindStream(stream);
  return entry ? entry->Name : std::string();
}

TSoundHandle TSoundLibrary::FSOUND_DSP_Create(TSoundDSPCallback callback, int priority, void* param) {
  std::lock_guard<std::mutex> lock(F->Lock);
  if (!F->Initialised || callback == nullptr) return 0;
  const TSoundHandle handle = F->NewHandle();
  // A new unit is inactive and takes no part in mixing until FSOUND_DSP_SetActive turns it on.
  F->Units[handle] = TDSPUnit{callback, param, priority, false};
  return handle;
}

// After this returns, the caller may release what param points to. A callback may also free its
// own unit: it already holds the recursive DspCalls, so the wait passes at once.
void TSoundLibrary::FSOUND_DSP_Free(TSoundHandle unit) {
  {
    std::lock_guard<std::mutex> lock(F->Lock);
    if (F->Units.erase(unit) == 0) return;
  }
  // A callback of the unit that is running now returns before we do.
  std::lock_guard<std::recursive_mutex> calls(F->DspCalls);
}

void TSoundLibrary::FSOUND_DSP_SetActive(TSoundHandle unit, bool active) {
  std::lock_guard<std::mutex> lock(F->Lock);
  const auto found = F->Units.find(unit);
  if (found != F->Units.end()) found->second.Active = active;
}

bool TSoundLibrary::FSOUND_DSP_GetActive(TSoundHandle unit) const {
  std::lock_guard<std::mutex> lock(F->Lock);
  const auto found = F->Units.find(unit);
  return found != F->Units.end() && found->second.Active;
}

TSoundHandle TSoundLibrary::FMUSIC_LoadSong(const std::string& name) {
  int rate = 0;
  {
    std::lock_guard<std::mutex> lock(F->Lock);
    if (!F->Initialised) return 0;
    rate = F->MixRate;
  }
  auto entry = std::make_shared<TSongEntry>();
  try {
    entry->Source = OpenSong(name, rate);
  } catch (const ESoundError&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::lock_guard<std::mutex> lock(F->Lock);
  if (!F->Initialised) return 0;
  const TSoundHandle handle = F->NewHandle();
  F->Songs[handle].Entry = std::move(entry);
  return handle;
}

bool TSoundLibrary::FMUSIC_FreeSong(TSoundHandle song) {
  // Declared before the lock so that the song's source is destroyed after Lock is released, unless
  // a running mix still holds it.
  std::shared_ptr<TSongEntry> entry;
  std::lock_guard<std::mutex> lock(F->Lock);
  const auto found = F->Songs.find(song);
  if (found == F->Songs.end()) return false;
  entry = std::move(found->second.Entry);
  F->Songs.erase(found);
  return true;
}

// Always starts from the beginning, even if the song was stopped or is playing. It is marked as
// not playing during the restart, so mixes that begin then leave it out.
bool TSoundLibrary::FMUSIC_PlaySong(TSoundHandle song) {
  std::shared_ptr<TSongEntry> entry;
  {
    std::lock_guard<std::mutex> lock(F->Lock);
    const auto found = F->Songs.find(song);
    if (found == F->Songs.end()) return false;
    entry = found->second.Entry;
    found->second.Playing = false;
  }
  {
    std::lock_guard<std::mutex> lock(entry->Mutex);
    entry->Source->Restart();
    entry->Ended = false;
  }
  std::lock_guard<std::mutex> lock(F->Lock);
  // Looked up again because the song may have been freed while Lock was released; the old iterator
  // can no longer be used.
  const auto found = F->Songs.find(song);
  if (found == F->Songs.end()) return false;
  found->second.Playing = true;
  found->second.Paused = false;
  found->second.MixedGain = -1.0f;
  return true;
}

// Leaves the source where it stands; the return to the start happens in FMUSIC_PlaySong.
bool TSoundLibrary::FMUSIC_StopSong(TSoundHandle song) {
  std::lock_guard<std::mutex> lock(F->Lock);
  const auto found = F->Songs.find(song);
  if (found == F->Songs.end()) return false;
  found->second.Playing = false;
  found->second.Paused = false;
  return true;
}

bool TSoundLibrary::FMUSIC_StopAllSongs() {
  std::lock_guard<std::mutex> lock(F->Lock);
  for (auto& [handle, song] : F->Songs) {
    song.Playing = false;
    song.Paused = false;
  }
  return true;
}

bool TSoundLibrary::FMUSIC_SetPaused(TSoundHandle song, bool paused) {
  std::lock_guard<std::mutex> lock(F->Lock);
  const auto found = F->Songs.find(song);
  if (found == F->Songs.end()) return false;
  // Playing stays true, so FMUSIC_IsPlaying still reports a paused song. Mixes skip it, which
  // holds its position.
  found->second.Paused = paused;
  return true;
}

bool TSoundLibrary::FMUSIC_GetPaused(TSoundHandle song) const {
  std::lock_guard<std::mutex> lock(F->Lock);
  const auto found = F->Songs.find(song);
  return found != F->Songs.end() && found->second.Paused;
}

bool TSoundLibrary::FMUSIC_SetMasterVolume(TSoundHandle song, int volume) {
  std::lock_guard<std::mutex> lock(F->Lock);
  const auto found = F->Songs.find(song);
  if (found == F->Songs.end()) return false;
  // Full volume is 256 here, against 255 for a channel; each is divided by its own maximum when
  // mixed.
  found->second.MasterVolume = std::clamp(volume, 0, 256);
  return true;
}

bool TSoundLibrary::FMUSIC_IsPlaying(TSoundHandle song) const {
  std::lock_guard<std::mutex> lock(F->Lock);
  const auto found = F->Songs.find(song);
  return found != F->Songs.end() && found->second.Playing;
}

int TSoundLibrary::FMUSIC_GetTime(TSoundHandle song) const {
  std::shared_ptr<TSongEntry> entry;
  {
    std::lock_guard<std::mutex> lock(F->Lock);
    const auto found = F->Songs.find(song);
    if (found == F->Songs.end()) return 0;
    entry = found->second.Entry;
  }
  std::lock_guard<std::mutex> lock(entry->Mutex);
  return static_cast<int>(std::min<std::int64_t>(entry->Source->PositionMs(), INT_MAX));
}

void TSoundLibrary::Mix(std::int16_t* frames, int count) {
  // An empty block is refused because the gain step is divided by count.
  if (count > 0) F->Mix(frames, count);
}

bool TSoundLibrary::WaitForNextMix(int timeoutMs) {
  {
    std::lock_guard<std::mutex> lock(F->Lock);
    if (!F->MixesByItself) return false;
  }
  std::unique_lock<std::mutex> mixed(F->MixedLock);
  // The mix running now may have begun before the call: the one after it.
  const std::uint64_t until = F->MixesDone + 2;
  return F->MixedWake.wait_for(mixed, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                               [&] { return F->MixesDone >= until; });
}

int TSoundLibrary::MixBlockMs() const {
  std::lock_guard<std::mutex> lock(F->Lock);
  // Follows the same steps as FSOUND_Init does for the device's block size. Before initialisation
  // it works from the defaults or the buffer length asked for.
  const int frames = static_cast<int>(std::max<std::int64_t>(1, std::int64_t(F->BufferMs) * F->MixRate / 1000));
  return static_cast<int>(std::int64_t(SoundBlockFrames(std::min(frames, SoundMaxBufferFrames), F->MixRate)) * 1000 /
                          F->MixRate);
}
