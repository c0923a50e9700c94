#pragma once
// A temporary data root with bank files written by the test, bank
// information answered from a table, and a started sound layer on the
// recording back end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/banks/grains.h"
#include "audio/banks/sound_script.h"
#include "audio/xact/qmxact.h"
#include "engine/core/ni_init.h"
#include "platform/clock.h"
#include "platform/clock_control.h"
#include "platform/faults.h"
#include "platform/overlapped_file_control.h"
#include "services/audio_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/sound_bank_writer.h"

// Bank information for the tests: entries named by index.
struct InfoEntry {
  std::string name;
  uint8_t flags = 0;
  int32_t size = -1;
  int32_t handle = -1;
};
inline std::vector<InfoEntry>& Infos() {
  static std::vector<InfoEntry> infos;
  return infos;
}
inline bool TestInfo(int32_t index, SoundBankInfoRef* out) {
  if (index < 0 || static_cast<size_t>(index) >= Infos().size()) return false;
  InfoEntry& e = Infos()[static_cast<size_t>(index)];
  out->name = e.name.c_str();
  out->flags = &e.flags;
  out->cachedSize = &e.size;
  out->cachedHandle = &e.handle;
  return true;
}

// The audio service answering bank information from the table alone.
struct TableBankAudio : AudioService {
  bool SoundBankInfo(int32_t index, SoundBankInfoRef& out) override {
    return TestInfo(index, &out);
  }
};

class SoundBankTest : public TempDataRootTest {
 protected:
  TableBankAudio bankAudio_;
  ScopedService<AudioService> bankAudioGuard_{&bankAudio_};
  void SetUp() override {
    TempDataRootTest::SetUp();
    NiInit(nullptr);
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::clock::Reset();
    QMXact_ResetState();
    ResetSoundScriptState();
    Infos().clear();
    const uint8_t settings[4] = {1};
    ASSERT_TRUE(QMXact_Initialise(settings, sizeof settings));
  }
  void TearDown() override {
    ResetSoundScriptState();
    QMXact_ResetState();
    plat::overlapped::Reset();
    plat::DisarmAllFaults();
    NiShutdown();
    TempDataRootTest::TearDown();
  }
  // Writes a bank file and returns its bank index.
  int32_t AddBank(const std::string& name, const Bytes& bytes) {
    Put("audio/xact/" + name + ".sea", std::string(bytes.begin(), bytes.end()));
    Infos().push_back({name});
    return static_cast<int32_t>(Infos().size() - 1);
  }
  static Bytes EngineWaves() {
    return WriteWaveBank(
        "W", {{SineTone(440, 0.1, 22050, 0.5), 22050}, {SineTone(660, 0.1, 22050, 0.5), 22050}});
  }
  static Bytes EngineSounds() {
    return WriteEngineSoundBank("W", {{"Beep1", 0, 0}, {"Beep2", 1, 0}});
  }
  static Bytes Sea(const std::vector<SeaSound>& sounds) {
    return WriteSeaFile(sounds, EngineSounds(), EngineWaves());
  }
  SoundScriptSystem& Sys() { return SoundScriptSystem::Get(); }
};
