#pragma once
// Writers of the sound engine's wave and sound banks and of the game's
// sound-bank files (".sea"): header, sound records sorted by key, grain
// scripts, the sound bank and the wave bank. For tests, fuzz seeds and the
// demo tree.
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// ---- the sound engine's banks ----
struct WaveSpec {
  std::vector<int16_t> samples;  // mono
  uint32_t rate = 22050;
};
Bytes WriteWaveBank(const std::string& name, const std::vector<WaveSpec>& waves);

struct CueSpec {
  std::string name;
  uint16_t wave = 0;
  uint8_t loopCount = 0;  // 255 forever
};
Bytes WriteEngineSoundBank(const std::string& waveBankName, const std::vector<CueSpec>& cues);

// A sine tone at `amplitude` (of full scale).
std::vector<int16_t> SineTone(double hz, double seconds, uint32_t rate, double amplitude);

// ---- grain records ----
namespace grain {
Bytes Wave(int32_t waveNumber, int32_t fixedVolume = 127, int32_t delay = 0,
           int32_t volumeSource = 0, int32_t azimuth = 0, int32_t fadeIn = 0, int32_t fadeOut = 0,
           int32_t reverbOn = 0, int32_t divisor = 0);
// A grain of the type with its delay and the bytes after the delay, padded
// to the type's record size.
Bytes Make(int8_t type, int32_t delay = 0, const Bytes& fields = {});
Bytes Int32Field(int32_t value);
}  // namespace grain

// ---- the sound-bank file ----
struct SeaSound {
  std::string name;  // keyed by its sound-name hash
  std::string stem;  // the cue-name stem its wave grains append numbers to
  float volumeFactor = 1.0f;
  std::vector<Bytes> grains;
};
// The sounds are sorted by key; child grains name sounds by their index in
// the sorted order (SortedSoundIndex).
Bytes WriteSeaFile(std::vector<SeaSound> sounds, const Bytes& soundBank, const Bytes& waveBank);
int SortedSoundIndex(const std::vector<SeaSound>& sounds, const std::string& name);

// The demo tree's bank "Demo": three tones and the start-up chime that
// plays them in turn, the demo world's thud and crash, and the footstep.
constexpr const char* kDemoSoundBankName = "Demo";
constexpr const char* kDemoStartUpSound = "DemoStartUp";
constexpr const char* kDemoBounceSound = "DemoBounce";
constexpr const char* kDemoCrateHitSound = "DemoCrateHit";
constexpr const char* kDemoCrateBreakSound = "DemoCrateBreak";
// The yard machine's looping hum, a sound point's sound.
constexpr const char* kDemoMachineHumSound = "DemoMachineHum";
constexpr const char* kDemoFootstepSound = "Walk";
Bytes DemoSeaFile();

// The town clock tower's manual bank "clcktwr": its twelve hours, each a bell tone.
constexpr const char* kTownClockBankName = "clcktwr";
Bytes TownClockSeaFile();

// The English lesson's manual bank "EngClass": its chalk, wipe, warning and
// scramble sounds, each a short tone.
constexpr const char* kEngClassBankName = "EngClass";
Bytes EngClassSeaFile();
// The biology, geography, maths and art lessons' manual banks, every sound
// their lessons load, each a short tone.
constexpr const char* kBioClassBankName = "BioClass";
constexpr const char* kGeoClassBankName = "GeoClass";
constexpr const char* kMthClassBankName = "MthClass";
constexpr const char* kArtClassBankName = "ArtClass";
Bytes BioClassSeaFile();
Bytes GeoClassSeaFile();
Bytes MthClassSeaFile();
Bytes ArtClassSeaFile();

// Writes the demo bank, the lessons' banks and the engine's global settings under
// root/audio/xact; false, with a log line, when it cannot.
bool WriteDemoSounds(const std::string& root);
