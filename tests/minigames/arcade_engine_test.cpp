// The arcade sprite engine: the screen's layout in both display shapes,
// overlap, motion and the order of the script calls, the tables' limits and
// the back button.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/core/preferences.h"
#include "audio/audio_manager.h"
#include "audio/emitter_queue.h"
#include "minigames/arcade/mg_arcade.h"
#include "minigames/framework/high_scores.h"
#include "minigames/framework/minigame_factory.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "tests/minigames/minigame_fixture.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {

// Every call a test callback receives, as text.
std::vector<std::string> g_calls;

// The tag arrives as the callback's data pointer. Arguments are written as whole hundredths so
// that calls compare as exact text: a frame time of 0.02 becomes "2" and a sprite index of 1
// becomes "100".
void Record(void* data, const float* args, int32_t count, bool asItsScript) {
  std::string line = static_cast<const char*>(data);
  for (int32_t i = 0; i < count; ++i) line += " " + std::to_string(std::lround(args[i] * 100.0f));
  if (asItsScript) line += " own";
  g_calls.push_back(line);
}

int g_released = 0;
// Only counts. The data pointers in these tests are string literals, so there is nothing to free.
void CountRelease(void*) { ++g_released; }

// The callback keeps the bare pointer, so the tag must outlive it, as a literal does. The cast
// only drops const to fit the field; Record reads the text and does not write it.
ArcadeCallback Recorder(const char* tag) {
  return ArcadeCallback{Record, CountRelease, const_cast<char*>(tag)};
}

class ArcadeEngineTest : public MinigameTest {
 protected:
  // The call list, the release count and the 2D scale are globals that outlast a test, so each
  // test starts by resetting them. The arcade pointer is borrowed from the framework, which holds
  // the current minigame.
  void SetUp() override {
    MinigameTest::SetUp();
    g_calls.clear();
    g_released = 0;
    CPreferences::s_scale2D[kScale2DX] = 1.0f;
    ASSERT_TRUE(CreateMinigameOfKind(kMinigameArcade));
    arcade = static_cast<MGArcade*>(GetCurrentMinigame());
    ASSERT_NE(arcade, nullptr);
  }
  void TearDown() override {
    // Several tests switch to the wide shape; the scale is static and would otherwise carry over
    // into whatever test runs next.
    CPreferences::s_scale2D[kScale2DX] = 1.0f;
    MinigameTest::TearDown();
  }
  // The layer is handed to the screen, which also gives it its id, so a test must not delete it.
  MGArcadeLayer* NewLayer() {
    auto* layer = new MGArcadeLayer;
    arcade->screen.AddLayer(layer);
    return layer;
  }
  MGArcade* arcade = nullptr;
};

TEST_F(ArcadeEngineTest, TheFactoryMakesTheCabinetKind) {
  EXPECT_EQ(arcade->kind, kMinigameArcade);
  EXPECT_EQ(arcade->category, kMinigameOther);
  EXPECT_EQ(FindMinigameKind("ARCADE"), kMinigameArcade);
  // A slot of -1 means no texture dictionary is held; End brings the slot back to this value.
  EXPECT_EQ(arcade->arcadeTextureSlot, -1);
  EXPECT_EQ(arcade->screen.layers, nullptr);
}

// The cabinet silences the world's emitters from its start to its end, through the audio's
// own frame update (which otherwise lets them sound again outside a cutscene).
TEST_F(ArcadeEngineTest, TheWorldsEmittersStayStoppedWhileTheCabinetRuns) {
  EXPECT_FALSE(Emitters().HeldStopped());
  arcade->Start();
  EXPECT_TRUE(Emitters().HeldStopped());
  cSNDAudioManager::Update();
  EXPECT_TRUE(Emitters().Stopped());
  arcade->End();
  EXPECT_FALSE(Emitters().HeldStopped());
  // One more audio update runs before the check, because that update is what lets the emitters go
  // once the hold is lifted.
  cSNDAudioManager::Update();
  EXPECT_FALSE(Emitters().Stopped());
}

TEST_F(ArcadeEngineTest, WideScreensKeep480PixelsBetween80PixelBorders) {
  struct Row {
    float scale, left, right, centre;
  };
  // At scale 0.75 the 640 units become 640 * 0.75 = 480 pixels, which leaves (640 - 480) / 2 = 80
  // on either side. The centre stays at 320 in both shapes.
  for (const Row& r : {Row{1.0f, 0.0f, 640.0f, 320.0f}, Row{0.75f, 80.0f, 560.0f, 320.0f}}) {
    CPreferences::s_scale2D[kScale2DX] = r.scale;
    // Layout reads the scale when it is called, so it has to run again after each change of shape.
    arcade->screen.Layout();
    EXPECT_FLOAT_EQ(arcade->screen.left, r.left);
    EXPECT_FLOAT_EQ(arcade->screen.right, r.right);
    EXPECT_FLOAT_EQ(arcade->screen.width, r.right - r.left);
    EXPECT_FLOAT_EQ(arcade->screen.centreX, r.centre);
    EXPECT_FLOAT_EQ(arcade->screen.centreY, 240.0f);
    EXPECT_FLOAT_EQ(arcade->screen.pixelsX, r.scale);
    EXPECT_FLOAT_EQ(arcade->screen.pixelsY, 1.0f);
  }
}

TEST_F(ArcadeEngineTest, WideScreensScaleLayerUnitsAcrossButNotDown) {
  MGArcadeLayer* layer = NewLayer();
  layer->posX = 100.0f;
  layer->posY = 100.0f;
  layer->scaleX = 2.0f;
  CPreferences::s_scale2D[kScale2DX] = 0.75f;
  arcade->screen.Layout();
  // Across, the origin is 320 + 100 * 0.75 = 395 and a unit is 2 * 0.75 = 1.5 pixels. Down,
  // nothing shrinks: 240 + 100 = 340. The layer's own scale of 2 does not move its origin.
  const ArcadeLayerFrame f = ArcadeLayerFrameOf(arcade->screen, *layer);
  EXPECT_FLOAT_EQ(f.originX, 395.0f);
  EXPECT_FLOAT_EQ(f.originY, 340.0f);
  EXPECT_FLOAT_EQ(f.pixelsX, 1.5f);
  EXPECT_FLOAT_EQ(f.pixelsY, 1.0f);
}

TEST_F(ArcadeEngineTest, OverlapTakesCirclesByRadiusAndAnythingElseAsBoxes) {
  struct Row {
    const char* what;
    float bx, by, aCollY, bCollY;
    bool overlap;
  };
  // Sprite a sits at the origin; both are 16 x 16 images with 16-unit shapes.
  const Row rows[] = {
      {"two circles just touching", 16.0f, 0.0f, 0.0f, 0.0f, true},
      {"two circles just apart", 16.01f, 0.0f, 0.0f, 0.0f, false},
      {"two circles on the diagonal", 12.0f, 12.0f, 0.0f, 0.0f, false},
      {"a circle and a box on the diagonal", 12.0f, 12.0f, 0.0f, 16.0f, true},
      {"boxes touching edges", 16.0f, 0.0f, 16.0f, 16.0f, true},
      {"boxes apart", 0.0f, 16.5f, 16.0f, 16.0f, false},
  };
  // A collY of 0 makes a circle with collX as its diameter, so two of them meet up to a distance
  // of 8 + 8 = 16. On the diagonal the distance is about 16.97, a miss for circles, but each axis
  // is only 12 apart, a hit for boxes. A circle that meets a box counts as a 16-unit box. Both
  // argument orders must agree.
  for (const Row& r : rows) {
    MGArcadeSprite a, b;
    a.collY = r.aCollY;
    b.collY = r.bCollY;
    b.posX = r.bx;
    b.posY = r.by;
    EXPECT_EQ(ArcadeSpritesOverlap(a, b), r.overlap) << r.what;
    EXPECT_EQ(ArcadeSpritesOverlap(b, a), r.overlap) << r.what;
  }
  // Scale grows the circle by its larger axis.
  MGArcadeSprite a, b;
  b.posX = 19.0f;
  // The radii add up to 16, less than the distance of 19.
  EXPECT_FALSE(ArcadeSpritesOverlap(a, b));
  a.scaleY = 1.5f;  // radius 12, the centre 4 lower
  // The radii now add up to 12 + 8 = 20, while the distance is sqrt(19 * 19 + 4 * 4), about 19.4.
  EXPECT_TRUE(ArcadeSpritesOverlap(a, b));
}

TEST_F(ArcadeEngineTest, SetSizeCentresTheImageAndMakesABox) {
  MGArcadeSprite s;
  // The offset is minus half the size, which puts the sprite's position at the middle of its
  // image. The non-zero collY is what turns the default circle into a box.
  s.SetSize(30.0f, 10.0f);
  EXPECT_FLOAT_EQ(s.offsetX, -15.0f);
  EXPECT_FLOAT_EQ(s.offsetY, -5.0f);
  EXPECT_FLOAT_EQ(s.collX, 30.0f);
  EXPECT_FLOAT_EQ(s.collY, 10.0f);
}

TEST_F(ArcadeEngineTest, MotionIntegratesVelocityBeforePosition) {
  MGArcadeSprite s;
  s.accX = 10.0f;
  s.velY = 2.0f;
  s.rotSpeed = 1.0f;
  s.scaleSpeedX = 0.5f;
  // The new velocity is 10 * 0.5 = 5 and the position uses it at once: 5 * 0.5 = 2.5. Moving first
  // would have left posX at 0. Scale starts at 1 and gains 0.5 * 0.5.
  s.Integrate(0.5f);
  EXPECT_FLOAT_EQ(s.velX, 5.0f);
  EXPECT_FLOAT_EQ(s.posX, 2.5f);
  EXPECT_FLOAT_EQ(s.posY, 1.0f);
  EXPECT_FLOAT_EQ(s.rotation, 0.5f);
  EXPECT_FLOAT_EQ(s.scaleX, 1.25f);
}

TEST_F(ArcadeEngineTest, LayersTakeIdsPastTheLargest) {
  EXPECT_EQ(NewLayer()->id, 0);
  MGArcadeLayer* second = NewLayer();
  EXPECT_EQ(second->id, 1);
  // With the id changed by hand, the next layer gets 7 + 1 = 8 although only two layers exist.
  // Lookup goes by id and not by place, so 1 is no longer found.
  second->id = 7;
  EXPECT_EQ(NewLayer()->id, 8);
  EXPECT_EQ(arcade->screen.LayerCount(), 3);
  EXPECT_EQ(arcade->screen.FindLayer(7), second);
  EXPECT_EQ(arcade->screen.FindLayer(1), nullptr);
}

TEST_F(ArcadeEngineTest, ALayerHolds200Sprites) {
  MGArcadeLayer* layer = NewLayer();
  for (int32_t i = 0; i < kArcadeSprites; ++i) ASSERT_EQ(layer->AddSprite(), i);
  // A full layer refuses with -1 and leaves its count alone, so callers must check the index
  // before they use it.
  EXPECT_EQ(layer->AddSprite(), -1);
  EXPECT_EQ(layer->count, kArcadeSprites);
  EXPECT_EQ(layer->Sprite(200), nullptr);
  EXPECT_EQ(layer->Sprite(-1), nullptr);
  // A new sprite stays hidden until something makes it visible.
  EXPECT_FALSE(layer->sprites[0].visible);
}

TEST_F(ArcadeEngineTest, CallbacksRunInIndexOrderBeforeTheLayerAndTheScreen) {
  MGArcadeLayer* layer = NewLayer();
  for (int i = 0; i < 3; ++i) layer->AddSprite();
  // Sprite 0 overlaps both others; 1 and 2 lie apart.
  layer->sprites[1].posX = 10.0f;
  // Sprites 1 and 2 are 20 apart, more than the 16 at which default circles touch, so they never
  // hit each other.
  layer->sprites[2].posX = -10.0f;
  layer->sprites[0].velX = 100.0f;  // moves 2 units in the frame
  layer->sprites[0].collision = Recorder("hit0");
  layer->sprites[0].update = Recorder("upd0");
  layer->sprites[1].collision = Recorder("hit1");
  layer->update = Recorder("layer");
  arcade->screen.update = Recorder("screen");
  arcade->Start();
  arcade->Update();
  // Sprite 0 moves to 2 first, which leaves it 8 from sprite 1 and 12 from sprite 2. Its hits come
  // before its own update, and only then is sprite 1 handled, which meets sprite 0 in turn. A
  // hit's second value is the sprite's own index and its fourth the other's. The screen's callback
  // alone runs without the "own" mark.
  const std::vector<std::string> expected = {"hit0 0 0 0 100 own", "hit0 0 0 0 200 own",
                                             "upd0 2 0 0 own",     "hit1 0 100 0 0 own",
                                             "layer 2 0 own",      "screen 2"};
  EXPECT_EQ(g_calls, expected);
  EXPECT_FLOAT_EQ(layer->sprites[0].posX, 2.0f);
}

// Callbacks are plain function pointers, so a lambda given to one cannot capture; the layer
// reaches it through this global.
MGArcadeLayer* g_layer = nullptr;

TEST_F(ArcadeEngineTest, OverlapsAreTestedWhereACallbackLeftTheSprites) {
  MGArcadeLayer* layer = NewLayer();
  g_layer = layer;
  for (int i = 0; i < 3; ++i) layer->AddSprite();
  layer->sprites[1].posX = 4.0f;
  layer->sprites[2].posX = -4.0f;
  // The first hit sends sprite 2 away, so sprite 0 meets only sprite 1.
  layer->sprites[0].collision =
      ArcadeCallback{[](void*, const float* args, int32_t, bool) {
                       g_calls.push_back("hit " + std::to_string(std::lround(args[3])));
                       g_layer->sprites[2].posX = 500.0f;
                     },
                     nullptr, nullptr};
  arcade->Start();
  arcade->Update();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hit 1"}));
  // The layer goes away with the minigame in TearDown, so the pointer must not stay behind.
  g_layer = nullptr;
}

TEST_F(ArcadeEngineTest, CallbacksGoWithTheObject) {
  MGArcadeLayer* layer = NewLayer();
  layer->AddSprite();
  layer->sprites[0].update = Recorder("a");
  layer->sprites[0].collision = Recorder("b");
  // Only one sprite was added, so index 5 lies past the live count. Its callback still has to be
  // released, which means that clearing up cannot stop at the count.
  layer->sprites[5].update = Recorder("not live");
  layer->update = Recorder("c");
  arcade->screen.update = Recorder("d");
  DestroyCurrentMinigame(false);
  // Two on sprite 0, one on sprite 5, one on the layer and one on the screen.
  EXPECT_EQ(g_released, 5);
}

TEST_F(ArcadeEngineTest, TheMinigameIsNotDestroyedFromItsOwnCallbacks) {
  MGArcadeLayer* layer = NewLayer();
  layer->AddSprite();
  // Both calls arrive while the engine is still walking the layer that holds this sprite.
  // Destroying the minigame here would pull that layer from under the loop, so the same object
  // must still be current after Update.
  layer->sprites[0].update = ArcadeCallback{[](void*, const float*, int32_t, bool) {
                                              DestroyCurrentMinigame(true);
                                              CreateMinigameOfKind(kMinigameEnglish);
                                            },
                                            nullptr, nullptr};
  arcade->Start();
  arcade->Update();
  EXPECT_EQ(GetCurrentMinigame(), arcade);
  // The callback count has to return to 0 by the end of the frame.
  EXPECT_EQ(arcade->inCallbacks, 0);
}

TEST_F(ArcadeEngineTest, TheTextQueueHolds32AFrameAndDrawsEachOnce) {
  for (int i = 0; i < kArcadeTexts; ++i)
    EXPECT_TRUE(arcade->screen.QueueText(0.0f, 0.0f, "ZED", 1.0f, 2.0f));
  // A full queue refuses the text and keeps those already waiting.
  EXPECT_FALSE(arcade->screen.QueueText(0.0f, 0.0f, "ZED", 1.0f, 2.0f));
  EXPECT_EQ(arcade->screen.texts[0].paramCount, 2);
  arcade->Start();
  arcade->hudEnabled = 1;
  arcade->Render();
  EXPECT_EQ(arcade->screen.textCount, 0);
  // The render emptied the queue, so this text takes entry 0. Its key is cut to the first 15
  // characters.
  EXPECT_TRUE(arcade->screen.QueueText(0.0f, 0.0f, "A_KEY_LONGER_THAN_FIFTEEN", 0.0f, 0.0f));
  EXPECT_STREQ(arcade->screen.texts[0].key, "A_KEY_LONGER_TH");
}

TEST_F(ArcadeEngineTest, NothingDrawsOrIsEmptiedBeforeTheHudIsOn) {
  arcade->Start();
  arcade->screen.QueueText(0.0f, 0.0f, "ZED", 0.0f, 0.0f);
  arcade->Render();
  // Start does not turn the HUD on, and the text stays queued for a later render instead of being
  // lost.
  EXPECT_EQ(arcade->screen.textCount, 1);
}

TEST_F(ArcadeEngineTest, ScoreNameSpritesShowTheNameOrOneLetter) {
  char16_t initials[kHighScoreInitials + 1] = {};
  WidenInitials("KEB", initials);
  // The score is 15 below the largest 32-bit value, so it takes row 0, the row whose name the
  // sprite shows.
  ASSERT_EQ(InsertHighScore(2, 0xFFFFFFF0u, initials), 0);
  MGArcadeSprite s;
  EXPECT_FALSE(s.IsText());
  s.scoreGame = 2;
  EXPECT_TRUE(s.IsText());
  char16_t out[kHighScoreInitials + 1] = {};
  ArcadeScoreNameText(s, out);
  EXPECT_EQ(std::u16string(out), u"KEB");
  // Letters count from 0, so 1 picks the E of "KEB"; an index past the name gives an empty string.
  // Before this the sprite had its default, which shows the whole name.
  s.scoreChar = 1;
  ArcadeScoreNameText(s, out);
  EXPECT_EQ(std::u16string(out), u"E");
  s.scoreChar = 7;
  ArcadeScoreNameText(s, out);
  EXPECT_EQ(std::u16string(out), u"");
  // No table exists for game 40. The letter goes back to -1, the whole name, so that only the game
  // number can make the result empty.
  s.scoreGame = 40;
  s.scoreChar = -1;
  ArcadeScoreNameText(s, out);
  EXPECT_EQ(std::u16string(out), u"");
}

TEST_F(ArcadeEngineTest, BackEndsAtOnceWithoutConfirmAndAsksWithIt) {
  arcade->Start();
  EXPECT_EQ(arcade->cancelConfirm, 1);
  // Start sets this back to 1, so a script that wants no question has to clear it after each
  // Start.
  arcade->cancelConfirm = 0;
  Release();
  Hold({8});
  arcade->Update();
  EXPECT_FALSE(arcade->dialog.open);
  EXPECT_EQ(arcade->active, 0);
  arcade->Start();
  EXPECT_EQ(arcade->cancelConfirm, 1);
  Release();
  Hold({8});
  arcade->Update();
  EXPECT_TRUE(arcade->dialog.open);
  EXPECT_STREQ(arcade->dialog.titleKey, "EXIT_QUESTION");
  // The question alone does not end the game; it stays active until there is an answer.
  EXPECT_EQ(arcade->active, 1);
  // While it asks, nothing moves.
  MGArcadeLayer* layer = NewLayer();
  layer->AddSprite();
  // In a running frame of 0.02 this speed would move the sprite by 1 unit.
  layer->sprites[0].velX = 50.0f;
  Release();
  arcade->Update();
  EXPECT_FLOAT_EQ(layer->sprites[0].posX, 0.0f);
}

TEST_F(ArcadeEngineTest, TheNoiseRasterLivesFromStartToEnd) {
  EXPECT_EQ(ArcadeNoiseRaster(), nullptr);
  arcade->Start();
  // Without a renderer the raster cannot be made; the overlay then stays off.
  if (!ArcadeNoiseRaster()) {
    const auto lines = plat::RecentLogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("noise raster"), std::string::npos);
  }
  // The overlay is asked for whether or not the raster could be made, so Render has to cope with a
  // null one.
  arcade->rasterEffect = 1;
  arcade->hudEnabled = 1;
  arcade->Render();
  arcade->End();
  EXPECT_EQ(ArcadeNoiseRaster(), nullptr);
  EXPECT_EQ(arcade->active, 0);
}

TEST_F(ArcadeEngineTest, TexturesComeFromTheArcadeDictionaryAndASecondLoadFreesTheFirst) {
  ASSERT_TRUE(WriteTextureDictionary("TXD/Arcade/cab1.nft", {{"ship", 8, 8}, {"rock", 8, 8}}));
  ASSERT_TRUE(WriteTextureDictionary("TXD/Arcade/cab2.nft", {{"star", 8, 8}}));
  EXPECT_EQ(arcade->GetTextureId("ship", nullptr), -1);  // nothing loaded yet
  arcade->LoadTextures("cab1");
  const int slot = arcade->arcadeTextureSlot;
  ASSERT_GE(slot, 0);
  EXPECT_EQ(arcade->GetTextureId("ship", nullptr), 0);
  // The dictionary holds no "rockm", and the entry is still made; only a missing first name gives
  // -1.
  EXPECT_EQ(arcade->GetTextureId("rock", "rockm"), 1);
  // Texture entries are not shared by name as sounds are: asking twice for "ship" uses up two ids.
  EXPECT_EQ(arcade->GetTextureId("ship", nullptr), 2);  // a second entry
  EXPECT_EQ(arcade->GetTextureId("nothing", nullptr), -1);
  EXPECT_NE(arcade->ArcadeTexture(1), nullptr);
  // The failed lookup of "nothing" took no entry, so the ids end at 2.
  EXPECT_EQ(arcade->ArcadeTexture(3), nullptr);
  EXPECT_EQ(arcade->ArcadeTexture(-1), nullptr);
  arcade->LoadTextures("cab2");
  // The second load empties the table along with the old dictionary. Ids from before it no longer
  // hold, and "star" starts again at 0.
  EXPECT_EQ(arcade->arcadeTextureCount, 0);
  EXPECT_EQ(arcade->GetTextureId("ship", nullptr), -1);
  EXPECT_EQ(arcade->GetTextureId("star", nullptr), 0);
  arcade->End();
  EXPECT_EQ(arcade->arcadeTextureSlot, -1);
  EXPECT_EQ(arcade->arcadeTextures, nullptr);
}

TEST_F(ArcadeEngineTest, NamesThatLeaveTheArcadeFolderAreRefused) {
  // These are a step to the parent folder, both kinds of slash, a drive colon, an empty name and a
  // null one.
  for (const char* name : {"../fonts", "a/b", "a\\b", "c:x", "", static_cast<const char*>(nullptr)})
    EXPECT_FALSE(ArcadeAssetNameSafe(name)) << (name ? name : "null");
  EXPECT_TRUE(ArcadeAssetNameSafe("Arcade_1"));
  arcade->LoadTextures("../cab1");
  // A refused name leaves the minigame as if nothing had been loaded, and later lookups fail with
  // -1.
  EXPECT_EQ(arcade->arcadeTextureSlot, -1);
  EXPECT_EQ(arcade->GetTextureId("ship", nullptr), -1);
}

TEST_F(ArcadeEngineTest, TheSoundTableKeepsOneIndexAnId) {
  EXPECT_EQ(arcade->GetSoundId("Bump"), -1);  // no table yet
  arcade->LoadSounds("Arcade");
  // A null name takes no entry: "Bump" still gets index 0 afterwards.
  EXPECT_EQ(arcade->GetSoundId(nullptr), -1);
  const int32_t first = arcade->GetSoundId("Bump");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(arcade->GetSoundId("Bump"), first);
  // Loading again empties the table even under the same name, so sound ids have to be asked for
  // anew.
  arcade->LoadSounds("Arcade");
  EXPECT_EQ(arcade->arcadeSoundCount, 0);
  arcade->End();
  EXPECT_EQ(arcade->arcadeSounds, nullptr);
}
}  // namespace
