/*
 * Synthesises one greeting tone and shares it among all the greeting events and voices. The
 * playlist holds the sound, the database gives each event's voices its sample number, and the lip
 * files record where its header lies in the playlist. WriteDemoSpeech puts the first two on disk,
 * while the lip files are returned as stream archive items.
 */
#include "tools/lib/demo_speech_data.h"

#include <cstdio>

#include "audio/banks/sound_bank_slot.h"
#include "audio/speech/speech_lib.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "tools/lib/lip_file_writer.h"
#include "tools/lib/playlist_writer.h"
#include "tools/lib/speech_db_writer.h"
#include "tools/lib/text_table_writer.h"

namespace {
constexpr uint32_t kRate = 8000;
// The speech playlist is the stream manager's first.
constexpr uint32_t kSpeechPlaylistNumber = 0;
}  // namespace

std::vector<uint8_t> DemoSpeechPlaylist(uint32_t* greetHeaderOffset) {
  std::vector<PlaylistIndexEntry> index;
  const Bytes bytes = WritePlaylist(
      {{kDemoGreetStream, SineTone(440.0, kDemoGreetSeconds, kRate, 0.2), kRate, false, 0}},
      &index);
  if (greetHeaderOffset) *greetHeaderOffset = index.empty() ? 0 : index[0].headerOffset;
  return bytes;
}

std::vector<DemoStreamItem> DemoSpeechLipFiles() {
  uint32_t offset = 0;
  // Built only for the offset. Its input is constant, so the offset matches the playlist
  // WriteDemoSpeech writes, and a change to the tone reaches both.
  DemoSpeechPlaylist(&offset);
  LipLineSpec line;
  line.line = kDemoGreetSample;
  line.duration = kDemoGreetSeconds;
  line.samples = {0, 2, 3, 1, 0, 2, 3, 3, 1, 0};
  line.audioFirst = kSpeechPlaylistNumber;
  line.audioSecond = offset;
  std::vector<DemoStreamItem> items;
  // Both ends count: 135 to 144 gives ten files, alike but for their names.
  for (int32_t e = kDemoGreetFirstEvent; e <= kDemoGreetLastEvent; ++e) {
    char name[32];
    std::snprintf(name, sizeof name, "lipfile_%03d.lip", static_cast<int>(e));
    items.push_back({name, BuildLipFile({line})});
  }
  return items;
}

void AddDemoSpeechTexts(TextTableBuilder* table) {
  for (int32_t e = kDemoGreetFirstEvent; e <= kDemoGreetLastEvent; ++e)
    table->Add("S" + std::to_string(e), u"Hey, new kid.");
}

bool WriteDemoSpeech(const std::string& root) {
  std::vector<SpeechPackage> packages;
  for (int32_t e = kDemoGreetFirstEvent; e <= kDemoGreetLastEvent; ++e) {
    // Each package gets 256 lines, one for each voice. The loop counter is an int because a
    // uint8_t would wrap after 255 and never end the loop.
    SpeechPackage p;
    p.event = static_cast<uint16_t>(e);
    p.flags = kSpeechStartAgain;
    // A voice is a speaker's model number: every one of them can greet.
    for (int v = 0; v < 256; ++v) p.lines.push_back({static_cast<uint8_t>(v), 0, kDemoGreetSample});
    packages.push_back(std::move(p));
  }
  const Bytes db = WriteSpeechDatabase(packages);
  const Bytes speech = DemoSpeechPlaylist(nullptr);
  const std::string playlists = root + "/audio/PLAYLIST";
  const std::string config = root + "/Audio/CONFIG";
  // Parents are made before their subfolders. The audio folder is made in both spellings because a
  // case-sensitive file system keeps them apart.
  if (!plat::MakeFolder(root + "/audio") || !plat::MakeFolder(playlists) ||
      !plat::MakeFolder(root + "/Audio") || !plat::MakeFolder(config) ||
      !plat::WriteFileAtomic(playlists + "/SPEECH.BIN", speech.data(), speech.size()) ||
      !plat::WriteFileAtomic(config + "/SpeechDB.bin", db.data(), db.size())) {
    plat::Log("demo data: cannot write the speech playlist and database under '%s'", root.c_str());
    return false;
  }
  return true;
}
