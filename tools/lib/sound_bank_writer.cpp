/*
 * Builds sound files from the inside out: tones become a wave bank, cues naming those waves become
 * a sound bank, and WriteSeaFile puts both behind a header, sorted sound records and grain
 * scripts. The parts are linked by names and numbers alone: a sound's stem plus a wave grain's
 * number spells a cue name, and the cue holds a wave index from 0. The demo and lesson builders
 * keep these in step, and WriteDemoSounds writes their results to disk. Numbers are stored low
 * byte first.
 */
#include "tools/lib/sound_bank_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "audio/banks/grains.h"
#include "audio/banks/sound_bank_slot.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/sound_bank_format.h"
#include "platform/sound_engine.h"

namespace {
void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Writes exactly `field` bytes, cutting or zero-padding the name. The last byte is forced to zero,
// so a 64-byte field keeps at most 63 characters. The field must be at least 1, or the byte
// written before it would be cleared.
void PutName(Bytes& out, const std::string& name, size_t field) {
  for (size_t i = 0; i < field; ++i)
    out.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  out[out.size() - 1] = 0;
}
// Copies the bit pattern and does not convert the value: 0.5 is 0x3F000000 and is stored as 00 00
// 00 3F.
void PutFloat(Bytes& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  Put32(out, bits);
}
}  // namespace

Bytes WriteWaveBank(const std::string& name, const std::vector<WaveSpec>& waves) {
  Bytes out(plat::sound::kWaveBankMagic, plat::sound::kWaveBankMagic + 4);
  PutName(out, name, plat::sound::kBankNameSize);
  Put32(out, static_cast<uint32_t>(waves.size()));
  // Offsets count from the start of the bank, and the first wave begins right after the table.
  // This holds only while kBankHeaderSize covers the magic, name and count above, and
  // kWaveEntrySize the four words written per wave.
  uint32_t at = plat::sound::kBankHeaderSize +
                static_cast<uint32_t>(waves.size()) * plat::sound::kWaveEntrySize;
  for (const WaveSpec& w : waves) {
    Put32(out, at);
    Put32(out, static_cast<uint32_t>(w.samples.size()));
    Put32(out, w.rate);
    Put32(out, plat::sound::kWaveFormatMono16);
    // The entry stores a count of samples, but the offset moves in bytes, two per sample: 5512
    // samples move it by 11024.
    at += static_cast<uint32_t>(w.samples.size() * 2);
  }
  // The samples must follow in the same order as the table entries, since the offsets were summed
  // in that order.
  for (const WaveSpec& w : waves)
    for (int16_t s : w.samples) {
      // Going through uint16_t keeps the sign out of the shift: -2 becomes 0xFFFE and is stored as
      // FE FF.
      out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s)));
      out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
  return out;
}

// The bank carries the wave bank's name, so callers must pass the same string to both writers.
// Each cue is a fixed-size name, a two-byte wave index from 0, the loop count and a zero byte. The
// index is not checked against the wave bank.
Bytes WriteEngineSoundBank(const std::string& waveBankName, const std::vector<CueSpec>& cues) {
  Bytes out(plat::sound::kSoundBankMagic, plat::sound::kSoundBankMagic + 4);
  PutName(out, waveBankName, plat::sound::kBankNameSize);
  Put32(out, static_cast<uint32_t>(cues.size()));
  for (const CueSpec& c : cues) {
    PutName(out, c.name, plat::sound::kCueNameSize);
    out.push_back(static_cast<uint8_t>(c.wave));
    out.push_back(static_cast<uint8_t>(c.wave >> 8));
    out.push_back(c.loopCount);
    out.push_back(0);
  }
  return out;
}

std::vector<int16_t> SineTone(double hz, double seconds, uint32_t rate, double amplitude) {
  // The fraction is dropped, so a quarter second at 22050 gives 5512 samples and not 5512.5.
  const size_t n = static_cast<size_t>(seconds * rate);
  std::vector<int16_t> s(n);
  // Each tone starts at phase zero. The amplitude must stay between -1 and 1, because a larger
  // peak does not fit in int16_t.
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<int16_t>(std::lround(
        32767.0 * amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate)));
  return s;
}

namespace grain {
Bytes Int32Field(int32_t value) {
  Bytes b;
  Put32(b, static_cast<uint32_t>(value));
  return b;
}

// A record opens with eight bytes, the type and the delay. The type is widened with its sign, so
// -1 would be stored as FF FF FF FF. A short record is padded with zeros to GrainRecordSize, but
// one with too many field bytes keeps them all and is not cut.
Bytes Make(int8_t type, int32_t delay, const Bytes& fields) {
  Bytes out;
  Put32(out, static_cast<uint32_t>(static_cast<int32_t>(type)));
  Put32(out, static_cast<uint32_t>(delay));
  out.insert(out.end(), fields.begin(), fields.end());
  const uint32_t size = GrainRecordSize(type);
  if (size > out.size()) out.resize(size, 0);
  return out;
}

Bytes Wave(int32_t waveNumber, int32_t fixedVolume, int32_t delay, int32_t volumeSource,
           int32_t azimuth, int32_t fadeIn, int32_t fadeOut, int32_t reverbOn, int32_t divisor) {
  // The record order differs from the parameter order: the volume source comes before the fixed
  // volume, and the wave number comes last. Eight fields of four bytes after the eight-byte head
  // make 40 bytes before any padding.
  Bytes f;
  for (int32_t v :
       {volumeSource, fixedVolume, azimuth, fadeIn, fadeOut, reverbOn, divisor, waveNumber})
    Put32(f, static_cast<uint32_t>(v));
  return Make(kGrainWave, delay, f);
}
}  // namespace grain

// Repeats the order of WriteSeaFile on the hashes alone, so the list must be the same one that is
// passed there. Names are compared by hash; when several sounds share one, the index of the first
// is returned, and an unknown name gives -1.
int SortedSoundIndex(const std::vector<SeaSound>& sounds, const std::string& name) {
  std::vector<uint32_t> keys;
  for (const SeaSound& s : sounds) keys.push_back(HashSoundName(s.name.c_str()));
  std::sort(keys.begin(), keys.end());
  const auto it = std::find(keys.begin(), keys.end(), HashSoundName(name.c_str()));
  return it == keys.end() ? -1 : static_cast<int>(it - keys.begin());
}

// The list is taken by value, so sorting it leaves the caller's order alone. Equal hashes keep the
// order they were given in.
Bytes WriteSeaFile(std::vector<SeaSound> sounds, const Bytes& soundBank, const Bytes& waveBank) {
  std::stable_sort(sounds.begin(), sounds.end(), [](const SeaSound& a, const SeaSound& b) {
    return HashSoundName(a.name.c_str()) < HashSoundName(b.name.c_str());
  });
  Bytes scripts;
  // Scripts are joined after the sort, so they lie in the same order as the records. A record
  // stores how many grains it has but no script position, which makes this order essential.
  for (const SeaSound& s : sounds)
    for (const Bytes& g : s.grains) scripts.insert(scripts.end(), g.begin(), g.end());
  // The size of everything before the sound bank, and so also the offset at which that bank
  // starts. It is right only while kSoundBankHeaderSize matches the four words written below and
  // kSoundRecordSize the 88 bytes of each record: six 4-byte items and the 64-byte stem.
  const uint32_t s = static_cast<uint32_t>(kSoundBankHeaderSize + sounds.size() * kSoundRecordSize +
                                           scripts.size());
  Bytes out;
  Put32(out, s);
  Put32(out, static_cast<uint32_t>(soundBank.size()));
  Put32(out, static_cast<uint32_t>(waveBank.size()));
  Put32(out, static_cast<uint32_t>(sounds.size()));
  for (const SeaSound& snd : sounds) {
    Put32(out, static_cast<uint32_t>(snd.grains.size()));
    Put32(out, 0);
    Put32(out, HashSoundName(snd.name.c_str()));
    PutName(out, snd.stem, 64);
    Put32(out, 0);                // instance count
    out.insert(out.end(), 4, 0);  // cycle position and spare bytes
    PutFloat(out, snd.volumeFactor);
  }
  out.insert(out.end(), scripts.begin(), scripts.end());
  out.insert(out.end(), soundBank.begin(), soundBank.end());
  out.insert(out.end(), waveBank.begin(), waveBank.end());
  return out;
}

Bytes DemoSeaFile() {
  constexpr uint32_t kRate = 22050;
  const std::vector<WaveSpec> waves = {
      {SineTone(523.25, 0.25, kRate, 0.5), kRate}, {SineTone(659.25, 0.25, kRate, 0.5), kRate},
      {SineTone(783.99, 0.4, kRate, 0.5), kRate},  {SineTone(110.0, 0.15, kRate, 0.6), kRate},
      {SineTone(196.0, 0.3, kRate, 0.6), kRate},   {SineTone(98.0, 0.5, kRate, 0.3), kRate}};
  const Bytes waveBank = WriteWaveBank("DemoWaves", waves);
  // Each cue's second value is an index into `waves`, so the two lists must be changed together.
  // The numbers that end the cue names start from 1 for each stem: "DemoThud1" is wave 3. The hum
  // alone loops forever, with 255.
  const Bytes soundBank = WriteEngineSoundBank("DemoWaves", {{"DemoChime1", 0, 0},
                                                             {"DemoChime2", 1, 0},
                                                             {"DemoChime3", 2, 0},
                                                             {"DemoThud1", 3, 0},
                                                             {"DemoCrash1", 4, 0},
                                                             {"DemoHum1", 5, 255}});
  SeaSound chime;
  chime.name = kDemoStartUpSound;
  chime.stem = "DemoChime";
  // With the stem "DemoChime", Wave(2) leads to the cue "DemoChime2" and so to the 659.25 Hz tone.
  // The second and third grains each carry a delay of 250.
  chime.grains = {grain::Wave(1), grain::Wave(2, 127, 250), grain::Wave(3, 127, 250)};
  SeaSound blip;  // one random tone
  blip.name = "DemoBlip";
  blip.stem = "DemoChime";
  blip.volumeFactor = 0.5f;
  // {3, 1} is a list of two field bytes, not three copies of 1. The first equals the number of
  // wave grains that follow, so adding a tone means changing it too.
  blip.grains = {grain::Make(kGrainRandomPlay, 0, {3, 1}), grain::Wave(1), grain::Wave(2),
                 grain::Wave(3)};
  // The demo world's effects: a ball landing, a crate hit and its break.
  const SeaSound bounce{kDemoBounceSound, "DemoThud", 1.0f, {grain::Wave(1)}};
  // Bounce, crate hit and footstep all resolve to "DemoThud1" and differ only in volume factor:
  // 1.0, 0.7 and 0.3.
  const SeaSound hit{kDemoCrateHitSound, "DemoThud", 0.7f, {grain::Wave(1)}};
  const SeaSound crash{kDemoCrateBreakSound, "DemoCrash", 1.0f, {grain::Wave(1)}};
  // The peds' footsteps: the thud, softly.
  const SeaSound walk{kDemoFootstepSound, "DemoThud", 0.3f, {grain::Wave(1)}};
  const SeaSound hum{kDemoMachineHumSound, "DemoHum", 0.8f, {grain::Wave(1)}};
  return WriteSeaFile({chime, blip, bounce, hit, crash, walk, hum}, soundBank, waveBank);
}

namespace {
struct LessonSound {
  const char* name;
  // Numbers a cue and not a vector element: 1 means the first tone, at index 0.
  int32_t wave;  // from 1
};
// A lesson's manual bank: its tones, each a wave, and the sounds that play them.
Bytes LessonSeaFile(const std::string& bank, const std::string& stem,
                    const std::vector<WaveSpec>& waves, std::initializer_list<LessonSound> sounds) {
  const std::string waveBankName = bank + "Waves";
  std::vector<CueSpec> cues;
  // Cue names count from 1 while wave indices count from 0, so with the stem "EngChalk" the sound
  // {"ChalkNails", 4} plays cue "EngChalk4", which is wave 3, the 2637 Hz tone. The cues do not
  // loop.
  for (size_t i = 0; i < waves.size(); ++i)
    cues.push_back({stem + std::to_string(i + 1), static_cast<uint16_t>(i), 0});
  const Bytes waveBank = WriteWaveBank(waveBankName, waves);
  const Bytes soundBank = WriteEngineSoundBank(waveBankName, cues);
  std::vector<SeaSound> list;
  // All lesson sounds get the volume factor 0.6 and a single wave grain, so loudness differs only
  // through the amplitude of the tone.
  for (const LessonSound& s : sounds) list.push_back({s.name, stem, 0.6f, {grain::Wave(s.wave)}});
  return WriteSeaFile(list, soundBank, waveBank);
}

constexpr uint32_t kLessonRate = 22050;
// One constant serves both for making the samples and for the rate stored with them; if the two
// differed, the pitch and length would change on playback.
WaveSpec Tone(double hz, double seconds, double amplitude) {
  return {SineTone(hz, seconds, kLessonRate, amplitude), kLessonRate};
}
}  // namespace

// Twelve names share one wave, so the bell's samples are stored once, however many hours refer to
// it.
Bytes TownClockSeaFile() {
  return LessonSeaFile(kTownClockBankName, "ClockBell", {Tone(392.0, 1.2, 0.5)},
                       {{"Clock Tower 01", 1},
                        {"Clock Tower 02", 1},
                        {"Clock Tower 03", 1},
                        {"Clock Tower 04", 1},
                        {"Clock Tower 05", 1},
                        {"Clock Tower 06", 1},
                        {"Clock Tower 07", 1},
                        {"Clock Tower 08", 1},
                        {"Clock Tower 09", 1},
                        {"Clock Tower 10", 1},
                        {"Clock Tower 11", 1},
                        {"Clock Tower 12", 1}});
}

// Eight sounds share five tones. Inserting a tone anywhere but at the end shifts the numbers after
// it, and the table below must follow; the same goes for the other lessons.
Bytes EngClassSeaFile() {
  return LessonSeaFile(kEngClassBankName, "EngChalk",
                       {Tone(1760.0, 0.06, 0.3), Tone(1480.0, 0.2, 0.3), Tone(330.0, 0.35, 0.3),
                        Tone(2637.0, 0.3, 0.2), Tone(880.0, 0.4, 0.4)},
                       {{"ChalkShort", 1},
                        {"ChalkLong", 2},
                        {"ChalkMedWrite", 2},
                        {"ChalkBoardWipe", 3},
                        {"ChalkSelectDWN", 1},
                        {"ChalkNails", 4},
                        {"TimeWarning", 5},
                        {"Scramble", 3}});
}

// The short 1320 Hz tone serves both PIN and TWEEZE, and the low 220 Hz one both DROP and ERROR.
Bytes BioClassSeaFile() {
  return LessonSeaFile(kBioClassBankName, "BioTool",
                       {Tone(660.0, 0.08, 0.3), Tone(1320.0, 0.05, 0.3), Tone(2200.0, 0.25, 0.15),
                        Tone(220.0, 0.15, 0.4), Tone(880.0, 0.4, 0.4)},
                       {{"SELECT_TOOL", 1},
                        {"PIN", 2},
                        {"SCALPEL", 3},
                        {"TWEEZE", 2},
                        {"DROP", 4},
                        {"LIFT", 1},
                        {"ERROR", 4},
                        {"TimeWarning", 5},
                        {"IDENTIFY", 5}});
}

// Both wrong drops and falling flags use the low 185 Hz tone, number 3; a finished map and a new
// one share number 4.
Bytes GeoClassSeaFile() {
  return LessonSeaFile(kGeoClassBankName, "GeoFlag",
                       {Tone(587.33, 0.08, 0.3), Tone(784.0, 0.2, 0.35), Tone(185.0, 0.3, 0.4),
                        Tone(1046.5, 0.5, 0.3), Tone(440.0, 0.12, 0.2)},
                       {{"SelFlag", 1},
                        {"DropCorrect", 2},
                        {"DropIncorrect", 3},
                        {"MapFinish", 4},
                        {"NewMap", 4},
                        {"RollOverFlag", 5},
                        {"FlagSlide", 5},
                        {"FlagFalls", 3},
                        {"TimedWarning", 2}});
}

// The two time warnings are separate names with separate hashes, so each needs its own record
// although both play tone 4.
Bytes MthClassSeaFile() {
  return LessonSeaFile(kMthClassBankName, "MthTone",
                       {Tone(523.25, 0.1, 0.3), Tone(1046.5, 0.25, 0.35), Tone(155.56, 0.3, 0.4),
                        Tone(880.0, 0.4, 0.3)},
                       {{"NewEquation", 1},
                        {"MathCorrect", 2},
                        {"MathIncorrect", 3},
                        {"MathTimeWarn", 4},
                        {"MathTimeWarnLOO", 4}});
}

// Sixteen sounds share five tones. ArtMusic is the only one on the one-second tone, and its cue
// has loop count 0, so the bank itself does not repeat it.
Bytes ArtClassSeaFile() {
  return LessonSeaFile(kArtClassBankName, "ArtTone",
                       {Tone(392.0, 0.1, 0.25), Tone(784.0, 0.15, 0.3), Tone(1174.7, 0.25, 0.3),
                        Tone(196.0, 0.2, 0.4), Tone(261.63, 1.0, 0.2)},
                       {{"Brush", 1},
                        {"LineDraw", 1},
                        {"LineSuccess", 3},
                        {"TimeWarning", 2},
                        {"PlyrHitsCrawlr", 4},
                        {"EnemySpawn", 2},
                        {"EnemyDestroyd", 3},
                        {"HatrickDestroyd", 4},
                        {"PwrUpSpawn", 2},
                        {"GlueFreeze", 1},
                        {"Scissors", 2},
                        {"SpeedBoost", 3},
                        {"Erasor", 1},
                        {"ArtMusic", 5},
                        {"ArtFail", 4},
                        {"ArtSuccess", 3}});
}

bool WriteDemoSounds(const std::string& root) {
  // The parent folder comes first, since the second lies inside it.
  for (const char* folder : {"/audio", "/audio/xact"})
    if (!plat::MakeFolder(root + folder)) {
      plat::Log("demo data: cannot create '%s%s'", root.c_str(), folder);
      return false;
    }
  // The engine carries its global settings without reading them.
  const std::string settings = "zgame sound engine settings 1\n";
  // The first element spells out the pair type so that the others can be bare braces. The whole
  // list is built before the loop starts, so all banks are in memory before the first is written.
  // A failed write returns at once and leaves the banks already written in place.
  for (const auto& [name, bytes] :
       {std::pair<const char*, Bytes>{kDemoSoundBankName, DemoSeaFile()},
        {kEngClassBankName, EngClassSeaFile()},
        {kBioClassBankName, BioClassSeaFile()},
        {kGeoClassBankName, GeoClassSeaFile()},
        {kMthClassBankName, MthClassSeaFile()},
        {kArtClassBankName, ArtClassSeaFile()},
        {kTownClockBankName, TownClockSeaFile()}})
    if (!plat::WriteFileAtomic(root + "/audio/xact/" + name + ".sea", bytes.data(), bytes.size())) {
      plat::Log("demo data: cannot write the sound bank '%s' under '%s'", name, root.c_str());
      return false;
    }
  if (!plat::WriteFileAtomic(root + "/audio/xact/VRNQSTL.xgs", settings.data(), settings.size())) {
    plat::Log("demo data: cannot write the sound engine's settings under '%s'", root.c_str());
    return false;
  }
  return true;
}
