// The demo's audio answers: a stop of a ped's speech reaches both the
// dialogue's stand-in and the speech manager's channels.
#include "app/demo_providers.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/core/frame_timer.h"
#include "audio/speech/speech_manager.h"
#include "peds/ped.h"
#include "services/ped_service.h"
#include "story/speech/dialog_speech.h"
#include "story/speech/lip_sync_table.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/lip_file_writer.h"

namespace {

// Hands each ped back as its own entity, so a lookup through the service gives the very pointer
// the test passed in.
class PedsAsEntities : public PedService {
 public:
  CEntity* PedEntity(CPed* ped) override { return ped; }
};

TEST(DemoAudioProviderTest, StoppingAPedsSpeechStopsTheSpeechManagersLinesToo) {
  PedsAsEntities peds;
  // Declared after peds, so it is destroyed first and the service never outlasts the object behind
  // it.
  ScopedService<PedService> guard(&peds);
  CDialogSpeech::Reset();
  CLipSyncTable::Reset();
  cSNDSpeechManager& m = cSNDSpeechManager::Get();
  m.Reset();
  LipLineSpec line;
  line.line = 0;
  line.samples = {0, 3};
  const std::vector<uint8_t> bytes = BuildLipFile({line});
  ASSERT_TRUE(CLipSyncTable::RegisterLipFile(4, bytes.data(), bytes.size()));

  CPed ped;
  CPed other;
  SpeechRequest r;
  r.SetEvent(40);
  SpeechUserRecord user;
  user.volume = 1.0f;
  user.inUse = 1;
  user.speaker = &ped;
  m.PlayLine(r, 1, "", &user);
  // Kept so that every later check looks at the channel this line started on.
  const int32_t channel = m.CurrentChannel();
  ASSERT_TRUE(m.Channel(channel).Busy());
  ASSERT_TRUE(CDialogSpeech::RequestLine(&ped, 4, 0, nullptr, nullptr));

  DemoAudioProvider audio;
  audio.StopPedSpeech(&other, 0, 25);  // someone else's stop leaves both
  EXPECT_TRUE(m.Channel(channel).Busy());
  EXPECT_TRUE(CDialogSpeech::IsSaying(&ped, 4, 0));
  audio.StopPedSpeech(&ped, 0, 25);
  EXPECT_FALSE(m.Channel(channel).Busy());
  EXPECT_FALSE(CDialogSpeech::IsSaying(&ped, 4, 0));

  // These are shared by the whole process, while ped and user are locals, so they are cleared
  // before the locals go away.
  m.Reset();
  CDialogSpeech::Reset();
  CLipSyncTable::Reset();
}

}  // namespace
