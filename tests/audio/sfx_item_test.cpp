/*
 * Checks sound effects from the request to the end of the item: PlaySFX and its relatives make an
 * SFXItem in the queue, Frame advances the clocks and updates it, and a stopped item is released
 * and then freed by later frames, which clears the handles watching it. The fixture loads a bank
 * with a looping hum and a short beep and puts the listener at the origin. Later tests reach the
 * same code through AudioProvider and replace single services with local fakes. Those fakes read
 * file-level flags, which a test must reset.
 */
#include "audio/sfx_item.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/core/frame_timer.h"
#include "audio/audio_manager.h"
#include "audio/audio_provider.h"
#include "audio/volume_rules.h"
#include "audio/xact/speaker_levels.h"
#include "platform/sound_engine_control.h"
#include "services/ped_service.h"
#include "tests/audio/banks/sound_bank_fixture.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/entity.h"
#include "world/entities/object.h"
#include "world/entities/prop_anim.h"
#include "world/region/area_transitions.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"

namespace snd = plat::sound;

namespace {

// A stand-in player: only its position is read.
class Listener : public CEntity {
 public:
  void SetupLighting() override {}
};
// Tests may set this to null to take the listener away; otherwise it must point to a live
// Listener, as it is read on each call.
Listener* g_player = nullptr;

// The listener stands where the player does.
struct ListenerPeds : PedService {
  CEntity* PlayerPedEntity() override { return g_player; }
};

class SFXTest : public SoundBankTest {
 protected:
  ListenerPeds peds_;
  ScopedService<PedService> pedsGuard_{&peds_};
  ScopedService<CameraService> camera_;
  ScopedService<WorldService> world_;
  ScopedService<HudService> hud_;
  ScopedService<ShellService> shell_;
  Listener player_;

  void SetUp() override {
    SoundBankTest::SetUp();
    ResetAudioManagerState();
    CFrameTimer::m_gameTimeMs = 1000;
    CFrameTimer::m_timeStep = 1.0f;
    player_.SetPositionXYZ(0.0f, 0.0f, 0.0f);
    g_player = &player_;
    // A looping hum that plays until stopped, and a short beep.
    const Bytes waves = WriteWaveBank(
        "W", {{SineTone(220, 0.2, 22050, 0.5), 22050}, {SineTone(660, 0.1, 22050, 0.5), 22050}});
    // The middle number is the wave's index in the bank above. The last one makes Hum1 loop, with
    // 255, and lets Beep1 play once, with 0.
    const Bytes sounds = WriteEngineSoundBank("W", {{"Hum1", 0, 255}, {"Beep1", 1, 0}});
    slot_ = Sys().LoadBank(AddBank("S", WriteSeaFile({{"hum", "Hum", 1.0f, {grain::Wave(1)}},
                                                      {"beep", "Beep", 1.0f, {grain::Wave(1)}}},
                                                     sounds, waves)),
                           false);
    ASSERT_NE(slot_, nullptr);
    QMXact_DoWork(static_cast<int32_t>(CFrameTimer::m_gameTimeMs));
    cSNDAudioManager::InitialiseBankManager();
    cSNDAudioManager::Initialise();
    // Queue() below dereferences this pointer unchecked, so the tests depend on Initialise having
    // made the queue.
    ASSERT_NE(cSNDAudioManager::Queue(), nullptr);
  }
  void TearDown() override {
    ResetAudioManagerState();
    g_player = nullptr;
    CFrameTimer::m_gameTimeMs = 0;
    SoundBankTest::TearDown();
  }
  SFXQueue& Queue() { return *cSNDAudioManager::Queue(); }
  static int32_t Id(const char* name) { return cSNDAudioManager::GetSoundId(name); }
  // A positional play as objects make them.
  static SFXItem* PlayAt(const char* name, const CVector& at, int32_t curve = 0) {
    // Returns null when the play is refused. The item belongs to the queue and can be freed by a
    // later Frame, so a test that looks at it after its end keeps an SFXItemHandle instead of the
    // pointer.
    return cSNDAudioManager::PlaySFX(Id(name), &at, curve, nullptr, 0, 0, 0, 0, nullptr, nullptr, 6,
                                     true, 1.0f);
  }
  // Game time and the platform clock advance together before Update, so both show the same step.
  void Frame(uint32_t ms = 20) {
    CFrameTimer::m_gameTimeMs += ms;
    plat::clock::AdvanceMs(ms);
    cSNDAudioManager::Update();
  }
  SoundBankSlot* slot_ = nullptr;
};

TEST_F(SFXTest, TheFortyFirstSoundStopsEveryOtherAndIsNotPlayed) {
  std::vector<SFXItem*> items;
  // Hums loop, so none ends by itself and the queue is really full when the next one is asked for.
  for (int i = 0; i < kSFXQueueSlots; ++i)
    items.push_back(cSNDAudioManager::PlaySFX(Id("hum"), nullptr, 1, nullptr, 0, 0, 0, 0, nullptr,
                                              nullptr, 4, true, 1.0f));
  for (SFXItem* item : items) ASSERT_NE(item, nullptr);
  EXPECT_EQ(Queue().Count(), kSFXQueueSlots);
  EXPECT_EQ(cSNDAudioManager::PlaySFX(Id("hum"), nullptr, 1, nullptr, 0, 0, 0, 0, nullptr, nullptr,
                                      4, true, 1.0f),
            nullptr);
  EXPECT_EQ(Queue().Count(), 0);
  // Checked beside the queue's count, because an item that left the queue without being given back
  // would show up only here.
  EXPECT_EQ(SFXItemsInUse(), 0);
  // The queue works again at once: no frame is needed between the clearing and the next play.
  EXPECT_NE(cSNDAudioManager::PlaySFX(Id("hum"), nullptr, 1, nullptr, 0, 0, 0, 0, nullptr, nullptr,
                                      4, true, 1.0f),
            nullptr);
}

TEST_F(SFXTest, ASoundNoBankHoldsGoesAwayAndClearsItsHandles) {
  // The play is not refused: an item is made, but it has no player behind it.
  SFXItem* item = PlayAt("not_in_any_bank", CVector(1.0f, 0.0f, 0.0f));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Instance(), nullptr);
  // Two handles on one item, so the end of the item has to clear every handle watching it and not
  // just the latest.
  SFXItemHandle a, b;
  SFXItemHandle::Set(&a, item);
  SFXItemHandle::Set(&b, item);
  Frame();
  EXPECT_TRUE(item->IsReleased());
  // The first frame releases the item and the second frees it. The raw pointer may still be read
  // between the two, but not after this one.
  Frame();
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_EQ(b.Get(), nullptr);
  EXPECT_EQ(Queue().Count(), 0);
  EXPECT_EQ(SFXItemsInUse(), 0);
}

// The bank's unload frees the item's player and the next sound takes it:
// the item no longer reaches it, and ends without stopping that sound.
TEST_F(SFXTest, AnItemLetsGoOfAPlayerItsBanksUnloadFreed) {
  SFXItem* item = PlayAt("hum", CVector(1.0f, 0.0f, 0.0f));
  ASSERT_NE(item, nullptr);
  SoundScriptPlayer* player = item->Instance();
  ASSERT_NE(player, nullptr);
  // The item is not told to stop here, yet it must stop giving out the player at once, before any
  // frame.
  Sys().UnloadBank(slot_);
  EXPECT_EQ(item->Instance(), nullptr);
  slot_ = Sys().LoadBank(
      AddBank("S2", WriteSeaFile({{"hum", "Hum", 1.0f, {grain::Wave(1)}}},
                                 WriteEngineSoundBank("W2", {{"Hum1", 0, 255}}),
                                 WriteWaveBank("W2", {{SineTone(220, 0.2, 22050, 0.5), 22050}}))),
      false);
  ASSERT_NE(slot_, nullptr);
  QMXact_DoWork(static_cast<int32_t>(CFrameTimer::m_gameTimeMs));
  const float levels[kSpeakerLevelCount] = {1.0f, 1.0f};
  SoundScriptPlayer* other =
      Sys().PlaySoundById(static_cast<uint32_t>(Id("hum")), false, levels, kSpeakerLevelCount);
  // The test proves something only if both pointers are equal: the item then has to know that the
  // player at its old address now serves another sound. Comparing addresses would not show it.
  ASSERT_EQ(other, player) << "the freed player is the first free one";
  EXPECT_EQ(item->Instance(), nullptr);
  // The orphaned item ends in this frame. Stopping the player it once had would cut off the other
  // sound.
  Frame();
  EXPECT_TRUE(item->IsReleased());
  EXPECT_TRUE(other->m_inUse) << "the other sound plays on";
}

TEST_F(SFXTest, AHandleMovedToAnotherItemLeavesTheFirstUnwatched) {
  SFXItem* first = PlayAt("hum", CVector(1.0f, 0.0f, 0.0f));
  SFXItem* second = PlayAt("hum", CVector(2.0f, 0.0f, 0.0f));
  SFXItemHandle h;
  SFXItemHandle::Set(&h, first);
  // Moving the handle has to detach it from the first item; otherwise that item's end would clear
  // a handle that already watches the second.
  SFXItemHandle::Set(&h, second);
  first->Stop();
  Frame();
  Frame();
  EXPECT_EQ(h.Get(), second) << "the first item's death does not touch it";
  second->Stop();
  Frame();
  Frame();
  EXPECT_EQ(h.Get(), nullptr);
}

// The limit includes 90 itself, and the play beyond it is refused by the call, not made and
// stopped later.
TEST_F(SFXTest, DistanceNinetyPlaysAndJustBeyondDoesNot) {
  EXPECT_NE(PlayAt("hum", CVector(90.0f, 0.0f, 0.0f)), nullptr);
  EXPECT_EQ(PlayAt("hum", CVector(90.01f, 0.0f, 0.0f)), nullptr);
}

TEST_F(SFXTest, ASilentPlayIsMadeAndStopsOnItsFirstUpdate) {
  // At 9 units curve 1 already gives volume 0. Unlike a play out of range, this one still returns
  // an item, which asks for its own stop in the first frame.
  SFXItem* item = PlayAt("hum", CVector(9.0f, 0.0f, 0.0f), 1);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetVolume(), 0);
  SFXItemHandle h;
  // The frames below free the item, so its end is seen through the handle.
  SFXItemHandle::Set(&h, item);
  Frame();
  EXPECT_TRUE(item->IsStopRequested());
  Frame();
  Frame();
  EXPECT_EQ(h.Get(), nullptr);
}

TEST_F(SFXTest, NoPlayForTheBarrelHitOrNoSound) {
  // This is a firmer refusal than for a sound missing from the banks, which still gets an item
  // without a player: here no item is made at all.
  EXPECT_EQ(PlayAt("BRLHIT01", CVector(1.0f, 0.0f, 0.0f)), nullptr);
  EXPECT_EQ(cSNDAudioManager::PlaySFX(-1, nullptr, 1, nullptr, 0, 0, 0, 0, nullptr, nullptr, 4,
                                      true, 1.0f),
            nullptr);
  EXPECT_EQ(cSNDAudioManager::PlayFrontEndSound(35), nullptr);
  EXPECT_EQ(cSNDAudioManager::PlayFrontEndSound(-1), nullptr);
}

TEST_F(SFXTest, IndoorsASoundAboveTheListenerIsSoftened) {
  // Static because a member function of a local class may not use the enclosing function's
  // automatic variables. It also keeps its value between runs, which is why it is assigned
  // separately.
  static bool exterior;
  exterior = false;
  struct FakeShell : ShellService {
    bool IsCurrentAreaExterior() override { return exterior; }
  } shell;
  ScopedService<ShellService> guard{&shell};
  // Four along and three up make the distance of 5 used below, with the listener at the origin.
  const CVector above(0.0f, 4.0f, 3.0f);
  SFXItem* item = PlayAt("hum", above);
  ASSERT_NE(item, nullptr);
  // Leaves the curve and the height as the influences under test.
  item->SetOcclusionTest(false);
  const float distance = 5.0f;
  const float table = static_cast<float>(VolumeTable::GetVolume(distance, 0));
  // 2/3 * 0.8 takes 0.533 from 1, leaving 0.467; the mean of that and 1 is 0.733. The sound keeps
  // about 73 percent of the table's volume, cut to a whole number.
  EXPECT_EQ(item->TargetVolume(distance),
            static_cast<int32_t>(table * ((1.0f - 2.0f / 3.0f * 0.8f + 1.0f) / 2.0f)));
  item->SetVerticalAttenuation(false);
  EXPECT_EQ(item->TargetVolume(distance), static_cast<int32_t>(table));
  exterior = true;
  item->SetVerticalAttenuation(true);
  EXPECT_EQ(item->TargetVolume(distance), static_cast<int32_t>(table)) << "outdoors: no softening";
}

TEST_F(SFXTest, AnApproachingSoundIsPitchedDownARecedingOneUp) {
  // Each vector is passed twice, the second time as the place the item goes on reading, so
  // changing it later moves the sound. The vectors must therefore outlive the frames that update
  // their items.
  CVector moving(20.0f, 0.0f, 0.0f), leaving(20.0f, 0.0f, 0.0f), still(20.0f, 0.0f, 0.0f);
  SFXItem* a = cSNDAudioManager::PlaySFX(Id("hum"), &moving, 0, &moving, 0, 0, 0, 0, nullptr,
                                         nullptr, 4, true, 1.0f);
  SFXItem* r = cSNDAudioManager::PlaySFX(Id("hum"), &leaving, 0, &leaving, 0, 0, 0, 0, nullptr,
                                         nullptr, 4, true, 1.0f);
  SFXItem* off = cSNDAudioManager::PlaySFX(Id("hum"), &still, 0, &still, 0, 0, 0, 0, nullptr,
                                           nullptr, 4, true, 1.0f);
  ASSERT_TRUE(a && r && off);
  off->SetDoppler(false);
  for (SFXItem* i : {a, r, off}) i->SetOcclusionTest(false);
  moving.x -= 0.5f;
  leaving.x += 0.5f;
  // Moves exactly as the approaching sound does, so the Doppler switch is what makes the two
  // pitches differ.
  still.x -= 0.5f;
  Frame();
  EXPECT_LT(a->GetPitch(), 0.0f);
  EXPECT_GT(r->GetPitch(), 0.0f);
  EXPECT_FLOAT_EQ(off->GetPitch(), 1.0f) << "Doppler off keeps its pitch";
  std::vector<int32_t> cues;
  a->CollectCueIds(cues);
  ASSERT_FALSE(cues.empty());
}

TEST_F(SFXTest, ItemsWaitWhileThereIsNoPlayer) {
  SFXItem* item = PlayAt("hum", CVector(5.0f, 0.0f, 0.0f));
  ASSERT_NE(item, nullptr);
  item->SetOcclusionTest(false);
  const int32_t volume = item->GetVolume();
  // PlayerPedEntity now returns null. The item has to keep its volume and its place in the queue,
  // neither fading out nor being measured from a listener that is not there.
  g_player = nullptr;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(item->GetVolume(), volume);
  EXPECT_EQ(Queue().Count(), 1);
}

TEST_F(SFXTest, ALoopEndsInTheFirstFrameItIsNotRequested) {
  SFXItemHandle loop;
  for (int frame = 1; frame <= 10; ++frame) {
    // A request keeps the loop alive for one sweep, so it has to be repeated before each Update.
    // The handle carries the item from frame to frame; ten requests keep one item going instead of
    // starting ten.
    cSNDAudioManager::PlayLoop3D(&loop, Id("hum"), CVector(3.0f, 0.0f, 0.0f), 0, 800, 0, false,
                                 false);
    Frame();
    ASSERT_NE(loop.Get(), nullptr) << "frame " << frame;
  }
  // Taken while the handle is still set. The pointer stays readable after the next frame, which
  // only asks for the stop; the two frames after that free the item.
  SFXItem* item = loop.Get();
  Frame();
  EXPECT_TRUE(item->IsStopRequested()) << "stopped by frame 11's sweep";
  Frame();
  Frame();
  EXPECT_EQ(loop.Get(), nullptr) << "the item is gone and took the handle with it";
}

TEST_F(SFXTest, ALoopOfAnotherSoundReplacesTheHeldOne) {
  SFXItemHandle loop;
  cSNDAudioManager::PlayLoop2D(&loop, Id("hum"), 0, 1, 2000, 0);
  SFXItem* first = loop.Get();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->GetManual());
  // The same sound on the same handle updates the held item: the pan becomes 90, and the requested
  // 2000 is cut to 1024.
  cSNDAudioManager::PlayLoop2D(&loop, Id("hum"), 90, 1, 2000, 0);
  EXPECT_EQ(loop.Get(), first);
  EXPECT_EQ(first->GetVolume(), 1024) << "held at full scale";
  EXPECT_EQ(first->GetPan(), 90);
  // A different sound cannot reuse the item. The old one is asked to stop but not freed at once,
  // so it can still be read below.
  cSNDAudioManager::PlayLoop2D(&loop, Id("beep"), 0, 1, 500, 0);
  EXPECT_NE(loop.Get(), first);
  EXPECT_TRUE(first->IsStopRequested());
}

TEST_F(SFXTest, ImpactLevelsScaleTheVolume) {
  const CVector at(2.0f, 0.0f, 0.0f);
  const int32_t full = VolumeTable::GetVolume(2.0f, 0);
  const struct {
    int32_t level;
    float scale;
  } cases[] = {{0, 1.0f}, {1, 1.0f}, {2, 0.7f}, {3, 0.35f}, {4, 0.17f}, {5, 0.0f}, {7, 0.0f}};
  // Levels 0 and 1 leave the volume whole and 5 silences it; 7 shows that higher levels stay
  // silent. A silent impact still returns an item. The product is cut, not rounded.
  for (const auto& c : cases) {
    SFXItem* item = cSNDAudioManager::PlayImpactSFX(Id("hum"), at, 0, 0, c.level);
    ASSERT_NE(item, nullptr) << c.level;
    EXPECT_EQ(item->GetVolume(), static_cast<int32_t>(static_cast<float>(full) * c.scale))
        << c.level;
    EXPECT_TRUE(item->GetManual());
    EXPECT_FALSE(item->GetOcclusionTest()) << "impacts are not flat";
  }
}

TEST_F(SFXTest, EffectsThatFoundASoundAreCounted) {
  // Compared as a difference, so the test does not depend on where the counter starts.
  const uint32_t before = cSNDAudioManager::EffectsStarted();
  PlayAt("hum", CVector(1.0f, 0.0f, 0.0f));
  // This play makes an item too, but no player, so it is not counted.
  PlayAt("not_in_any_bank", CVector(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(cSNDAudioManager::EffectsStarted(), before + 1);
}

// Props reach the sound code through the audio provider once it is
// registered: a door falling shut plays its named sound.
TEST_F(SFXTest, APropsNamedSoundPlaysOnceWired) {
  // The provider is registered for this scope, and svc::Audio() then leads to it; props call the
  // same route without including the audio code.
  ScopedProvider<AudioService, AudioProvider> audio;
  ASSERT_TRUE(ServiceSlot<AudioService>::HasProvider());
  const uint32_t before = cSNDAudioManager::EffectsStarted();
  svc::Audio().PlaySoundAt("beep", CVector(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(cSNDAudioManager::EffectsStarted(), before + 1);
}

// A hit record's sound plays where it is asked; a record holding no sound (0)
// plays nothing. A shoved ped's hit voice plays where that ped stands.
TEST_F(SFXTest, HitSoundsAndVoicesPlayOnceWired) {
  ScopedProvider<AudioService, AudioProvider> audio;
  struct PedAt : ListenerPeds {
    // Ignores its argument and returns whatever at holds, so one fake serves for a ped without an
    // entity and for one standing at x 2.
    CEntity* PedEntity(CPed*) override { return at; }
    CEntity* at = nullptr;
  } peds;
  ScopedService<PedService> guard{&peds};
  Listener shoved;
  shoved.SetPositionXYZ(2.0f, 0.0f, 0.0f);
  const uint32_t before = cSNDAudioManager::EffectsStarted();
  svc::Audio().PlayHitSound(0, CVector(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(cSNDAudioManager::EffectsStarted(), before);
  svc::Audio().PlayHitSound(Id("beep"), CVector(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(cSNDAudioManager::EffectsStarted(), before + 1);
  CPed* ped = reinterpret_cast<CPed*>(&shoved);  // only handed back to the fake
  svc::Audio().PlayHitVoice("beep", ped);
  EXPECT_EQ(cSNDAudioManager::EffectsStarted(), before + 1) << "no entity for the ped";
  peds.at = &shoved;
  svc::Audio().PlayHitVoice("beep", ped);
  EXPECT_EQ(cSNDAudioManager::EffectsStarted(), before + 2);
  svc::Audio().PlayHitVoice(nullptr, ped);
  // The fake would return the shoved entity even for a null ped, so the unchanged count shows that
  // the provider turns a null ped down itself.
  svc::Audio().PlayHitVoice("beep", nullptr);
  EXPECT_EQ(cSNDAudioManager::EffectsStarted(), before + 2);
}

// An object's loop is a number the world keeps: it plays until stopped, and
// reads as silent once its item is released, even when the slot behind it is
// taken again.
TEST_F(SFXTest, ObjectLoopNumbersFollowTheirItems) {
  AudioProvider o;
  const CVector at(2.0f, 0.0f, 0.0f);
  const int32_t first = o.PlayObjectLoop(static_cast<uint32_t>(Id("hum")), at, 0, 120);
  ASSERT_NE(first, 0);
  // Nothing is requested again in these frames, while a loop from PlayLoop3D would have been
  // stopped by the sweep.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(o.IsObjectSoundPlaying(first)) << "a loop goes on without being asked again";
  o.StopObjectSound(first);
  EXPECT_FALSE(o.IsObjectSoundPlaying(first));
  // Two frames carry the stopped item through release and freeing, so its slot can be taken by the
  // next loop.
  Frame();
  Frame();
  const int32_t second = o.PlayObjectLoop(static_cast<uint32_t>(Id("hum")), at, 0, 120);
  ASSERT_NE(second, 0);
  // The number has to hold more than the slot's index; otherwise the owner of the first loop could
  // read or stop the second one.
  EXPECT_NE(second, first) << "a reused slot gives a new number";
  EXPECT_FALSE(o.IsObjectSoundPlaying(first));
  Queue().StopAll();  // the item is released under the object
  EXPECT_FALSE(o.IsObjectSoundPlaying(second));
  o.StopObjectSound(second);  // stopping a released loop is harmless
  // 0 stands for no loop, so a sound without a player is reported as a failure rather than given a
  // number.
  EXPECT_EQ(o.PlayObjectLoop(static_cast<uint32_t>(Id("not_in_any_bank")), at, 0, 120), 0);
  // Numbers that belong to no playing loop, among them the largest int32_t, must read as silent
  // and must not reach past the slots.
  for (int32_t bad : {0, -1, 0x7FFFFFFF, 49}) EXPECT_FALSE(o.IsObjectSoundPlaying(bad)) << bad;
}

// The footstep surface code: the special surface first, then the material
// number; a ped of a fixed-surface model always gives 70.
int32_t g_special = 0;
int32_t g_material = 0;
TEST_F(SFXTest, FootstepSurfaceCodesFollowTheSurfaceUnderTheEntity) {
  {
    // Lives in its own block so that this guard is gone before the fake below is installed.
    ScopedService<PedService> none;
    EXPECT_EQ(cSNDAudioManager::GetSurfaceCode(&player_), 0) << "no surface known";
    EXPECT_EQ(cSNDAudioManager::GetSurfaceCode(nullptr), 0);
  }
  struct FakePeds : ListenerPeds {
    bool FootstepSurface(CEntity*, int32_t* special, int32_t* material) override {
      *special = g_special;
      *material = g_material;
      return true;
    }
  } peds;
  ScopedService<PedService> guard{&peds};
  // Special surface 1 depends on height: 90 at z -1, but 42 at z 0. Specials 2 and 3 also win over
  // the material beside them, while 4 falls through to material 9, which gives 22. With special 0
  // the material decides, as in 26 giving 1; 67 and the negative -4 give 0.
  const struct {
    int32_t special, material;
    float z;
    int32_t code;
  } cases[] = {{1, 5, -1.0f, 90}, {1, 5, 0.0f, 42},  {2, 5, 0.0f, 73},  {3, 5, 0.0f, 81},
               {0, 1, 0.0f, 20},  {0, 3, 0.0f, 70},  {0, 17, 0.0f, 0},  {0, 26, 0.0f, 1},
               {0, 30, 0.0f, 90}, {0, 46, 0.0f, 31}, {0, 60, 0.0f, 63}, {0, 66, 0.0f, 81},
               {0, 67, 0.0f, 0},  {0, -4, 0.0f, 0},  {4, 9, 0.0f, 22}};
  for (const auto& c : cases) {
    // The local fake cannot capture the loop variable, so each case is passed to it through these
    // globals.
    g_special = c.special;
    g_material = c.material;
    player_.SetPositionXYZ(0.0f, 0.0f, c.z);
    EXPECT_EQ(cSNDAudioManager::GetSurfaceCode(&player_), c.code) << c.special << "/" << c.material;
  }
}

bool g_socks = false;
bool g_dodgeball = false;
bool g_stealth = false;
// A footstep stores its surface for the sound scripts, turns the player's
// shod steps into sock steps and takes the dodgeball or stealth curve.
TEST_F(SFXTest, FootstepsPickTheirSoundAndCurve) {
  struct FakePeds : ListenerPeds {
    bool FootstepSurface(CEntity*, int32_t* special, int32_t* material) override {
      *special = 0;
      *material = 7;
      return true;
    }
    bool PlayerInSockFeet(CEntity*) override { return g_socks; }
    bool HasStealthBehaviour(CEntity*) override { return g_stealth; }
  } peds;
  struct FakeMinigames : MinigameService {
    bool DodgeballRunning() override { return g_dodgeball; }
  } minigames;
  ScopedService<PedService> pedGuard{&peds};
  ScopedService<MinigameService> minigameGuard{&minigames};
  Listener other;
  other.SetPositionXYZ(3.0f, 0.0f, 0.0f);
  // Without an entity no step is made, so the null is refused before the surface is looked up.
  EXPECT_EQ(cSNDAudioManager::PlayFootstep(nullptr, Id("Walk"), 2), nullptr);
  g_socks = true;
  SFXItem* item = cSNDAudioManager::PlayFootstep(&player_, Id("Run"), 2);
  ASSERT_NE(item, nullptr);
  // Run becomes S_Walk, the sock step. The curve that was asked for, 2, is kept, since no game of
  // dodgeball is on.
  EXPECT_EQ(item->GetSoundId(), Id("S_Walk"));
  EXPECT_EQ(item->GetCurve(), 2);
  EXPECT_EQ(item->GetCategory(), 4);
  // Material 7 has code 21; the register has to hold it for the sound script to choose by surface.
  EXPECT_EQ(Sys().m_globalRegisters[kFootstepSurfaceRegister], 21);
  item = cSNDAudioManager::PlayFootstep(&player_, Id("Jump"), 2);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetSoundId(), Id("Jump")) << "only walking and running steps change";
  item = cSNDAudioManager::PlayFootstep(&other, Id("Run"), 2);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetSoundId(), Id("Run")) << "only the player wears the socks";
  g_socks = false;
  g_dodgeball = true;
  g_stealth = true;
  // Dodgeball and stealth are both on, and the requested curve 2 gives way to 10.
  item = cSNDAudioManager::PlayFootstep(&player_, Id("Walk"), 2);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetCurve(), 10);
  g_dodgeball = false;
  item = cSNDAudioManager::PlayFootstep(&player_, Id("Walk"), 2);
  ASSERT_NE(item, nullptr);
  // HasStealthBehaviour would answer true, but player_ was never given the ped type.
  EXPECT_EQ(item->GetCurve(), 2) << "stealth needs a ped";
  // The flags outlive the test, so the last one still set is cleared here; the other two are
  // already false.
  g_stealth = false;
}

// The footstep track's sounds: a movement sound plays as a footstep (its
// surface stored for the sound scripts), any other sound does not.
TEST_F(SFXTest, TheProviderPlaysMovementSoundsAsFootsteps) {
  struct FakePeds : ListenerPeds {
    bool FootstepSurface(CEntity*, int32_t* special, int32_t* material) override {
      *special = 0;
      *material = 7;
      return true;
    }
  } peds;
  ScopedService<PedService> pedGuard{&peds};
  AudioProvider audio;
  const struct {
    const char* name;
    int32_t surface;
  } kCases[] = {{"Walk", 21}, {"Beep", 0}, {"Run", 21}};
  for (const auto& c : kCases) {
    // Cleared before each sound, so the 0 expected after Beep shows that nothing was stored;
    // without this the 21 left by Walk would still be there.
    Sys().m_globalRegisters[kFootstepSurfaceRegister] = 0;
    audio.PlayMovementSound(&player_, c.name, 1);
    EXPECT_EQ(Sys().m_globalRegisters[kFootstepSurfaceRegister], c.surface) << c.name;
  }
  // No expectation follows: with a null entity or a null name the call just has to return.
  audio.PlayMovementSound(nullptr, "Walk", 1);
  audio.PlayMovementSound(&player_, nullptr, 1);
}

}  // namespace
