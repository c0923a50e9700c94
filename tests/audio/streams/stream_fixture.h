/*
 * Gives the stream tests a world they can step by hand. A test writes its playlists first, then
 * calls the manager's Init, then runs frames; nothing moves between frames, since the clock is
 * fake. The manager is one shared object, so it is reset both before and after each test.
 */
#pragma once
// A temporary data root with the playlists a test writes, the sound layer on
// the recording back end, the fake clock, and the audio and story services
// answering what the streams ask.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "audio/streams/sound_stream.h"
#include "audio/streams/stream_player.h"
#include "audio/xact/qmxact.h"
#include "engine/core/ni_init.h"
#include "platform/clock.h"
#include "platform/clock_control.h"
#include "platform/faults.h"
#include "platform/overlapped_file_control.h"
#include "services/audio_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/playlist_writer.h"

struct StreamTestAudio : AudioService {
  int32_t area = 0;
  int32_t decisionDelays = 0;
  float StreamCategoryVolume(float volume, int32_t category) override {
    // Categories 0 to 5 pass the volume through unchanged and other numbers are silent, so a test
    // can compare a slot's volume with the one it asked for.
    return category >= 0 && category < 6 ? volume : 0.0f;
  }
  int32_t CurrentSoundArea() override { return area; }
  void DelayMusicDecision(int32_t) override { ++decisionDelays; }
};
struct StreamTestStory : StoryService {
  bool mission = false;
  bool AnyMissionActive() override { return mission; }
};

inline std::vector<int16_t> Tone(double seconds) { return SineTone(440.0, seconds, 8000, 0.3); }

class StreamTest : public TempDataRootTest {
 protected:
  StreamTestAudio audio_;
  StreamTestStory story_;
  // The guards are declared after the services they point at, so they are destroyed first and no
  // guard outlives its service.
  ScopedService<AudioService> audioGuard_{&audio_};
  ScopedService<StoryService> storyGuard_{&story_};

  void SetUp() override {
    TempDataRootTest::SetUp();
    NiInit(nullptr);
    // The fake clock is in place before the frame timer starts, so the timer takes its first
    // reading from it.
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::clock::Reset();
    CFrameTimer::Initialise();
    CFrameTimer::m_gameTimeMs = 1000;
    QMXact_ResetState();
    cSNDStreamManager::Get().Reset();
    const uint8_t settings[4] = {1};
    ASSERT_TRUE(QMXact_Initialise(settings, sizeof settings));
  }
  void TearDown() override {
    // The slots let go of their streams while the sound layer still has its state; the layer, the
    // reads and the faults are cleared after that.
    cSNDStreamManager::Get().Reset();
    QMXact_ResetState();
    plat::overlapped::Reset();
    plat::DisarmAllFaults();
    NiShutdown();
    TempDataRootTest::TearDown();
  }

  // This only writes the file. The manager learns of it at its next Init.
  void PutPlaylist(const std::string& file, const std::vector<PlaylistStream>& streams) {
    const Bytes b = WritePlaylist(streams);
    Put("audio/PLAYLIST/" + file, std::string(b.begin(), b.end()));
  }
  // MUSIC with two tracks, AMBS with one bed, CUTS empty.
  void PutDemoLikePlaylists() {
    PutPlaylist("MUSIC.BIN", {{"TrackA", Tone(2.0), 8000, true},
                              {"TrackB", Tone(2.0), 8000, true},
                              {"Short", Tone(0.1), 8000, false}});
    PutPlaylist("AMBS.BIN", {{"Bed", Tone(1.0), 8000, true}});
    PutPlaylist("CUTS.BIN", {});
  }
  cSNDStreamManager& Manager() { return cSNDStreamManager::Get(); }
  cSNDStream& Slot(int n) { return *Manager().GetSlot(n); }

  // One frame: the clocks move on, the players and the slots update, the
  // sound layer works.
  void Frame(std::vector<cSNDStreamPlayer*> players = {}, int ms = 20) {
    // Both clocks move by the same step, because fades and the sound layer's work must agree on
    // how much time has passed. The players run before the manager, so a request made by a player
    // reaches its slot in the same frame, and the sound layer works last on what the slots asked
    // for.
    plat::clock::AdvanceMs(ms);
    CFrameTimer::m_gameTimeMs += static_cast<uint32_t>(ms);
    for (cSNDStreamPlayer* p : players) p->Update();
    Manager().Update();
    QMXact_DoWork(static_cast<int32_t>(CFrameTimer::m_gameTimeMs));
  }
  void Frames(int n, std::vector<cSNDStreamPlayer*> players = {}) {
    for (int i = 0; i < n; ++i) Frame(players);
  }
};
