// The art lesson's decorations: rings that fade over their last fifth and
// die when their life is spent, flashes, and the power-up name popup's
// fades and its name cut to its field.
#include <gtest/gtest.h>

#include <string>

#include "minigames/classes/class_art_effects.h"
#include "minigames/framework/minigame.h"

namespace {
using namespace art;

TEST(ArtEffects, ARingSpentInOneUpdateIsRemovedAtOnce) {
  EffectList list;
  list.AddRing(4, nullptr, {255, 255, 255, 255}, 0.01f, 60, 0.5f)->Emit({0.5f, 0.5f}, 0, 0.1f, 0);
  // A ring is removed once its age exceeds its life of 60: one update of 61 ticks does it, while
  // 60 ticks leave it in the list for one more.
  list.Update(61);
  EXPECT_EQ(list.ArrayCount(), 0u);
  list.AddRing(4, nullptr, {255, 255, 255, 255}, 0.01f, 60, 0.5f)->Emit({0.5f, 0.5f}, 0, 0.1f, 0);
  list.Update(60);
  EXPECT_EQ(list.ArrayCount(), 1u);
  list.Update(1);
  EXPECT_EQ(list.ArrayCount(), 0u);
}

TEST(ArtEffects, RingParticlesKeepTheirAlphaToFourFifthsThenFade) {
  ParticleRing ring(2, nullptr, {255, 255, 255, 200}, 0.01f, 60, 0.5f);
  struct Case {
    uint32_t age;
    uint8_t fade, alpha;
  } cases[] = {{0, 255, 200}, {47, 255, 200}, {54, 255, 99}, {60, 255, 0}, {30, 51, 40}};
  for (const Case& c : cases) {
    ring.age = c.age;
    EXPECT_NEAR(ring.DrawnAlpha(c.fade), c.alpha, 1) << c.age;
  }
}

TEST(ArtEffects, ARingsParticlesEndNearItsRadius) {
  SeedRandomInt15(3);
  ParticleRing ring(8, nullptr, {255, 255, 255, 255}, 0.01f, 60, 0.5f);
  ring.Emit({0.5f, 0.5f}, 0.0f, 0.2f, 0.0f);
  ring.Update(60);
  for (const auto& p : ring.particles) {
    const float dx = p.x - 0.5f, dy = p.y - 0.5f;
    // Compares squared distances, so the radius of 0.2 appears as 0.04. Sixty ticks are the ring's
    // whole life, the moment its particles are furthest out.
    EXPECT_NEAR(dx * dx + dy * dy, 0.04f, 1e-4f);
  }
}

TEST(ArtEffects, RecipesMakeTheirRingsAndFlash) {
  EffectList list;
  list.Explosion({0.5f, 0.5f}, 0.04f, 0.1f, nullptr, nullptr);
  EXPECT_EQ(list.ArrayCount(), 3u);
  EXPECT_EQ(list.ParticleCount(), 1u);
  // The explosion made three rings and one flash; the mark adds two rings and no flash.
  list.Mark({0.5f, 0.5f}, nullptr);
  EXPECT_EQ(list.ArrayCount(), 5u);
  list.Update(31);  // the flash lives 30 ticks
  EXPECT_EQ(list.ParticleCount(), 0u);
  EXPECT_EQ(list.ArrayCount(), 5u);
  list.Clear();
  EXPECT_EQ(list.ArrayCount(), 0u);
}

TEST(ArtEffects, AShortPopupFadesOutFromItsFirstUpdate) {
  PopupText p(nullptr, u"Speed", nullptr, {1, 2, 3, 255}, 1.0f);
  // One second counts as 60 ticks.
  EXPECT_EQ(p.ticksLeft, 60u);
  // Still invisible, its fade-out is over at once.
  EXPECT_TRUE(p.Update(1));
  EXPECT_TRUE(p.done);
  // The update that finishes the fade still returns true; false comes with the next one.
  EXPECT_FALSE(p.Update(1));
  PopupText longer(nullptr, u"Speed", nullptr, {1, 2, 3, 255}, 2.0f);
  for (int i = 0; i < 70; ++i) longer.Update(1);
  EXPECT_EQ(longer.state, PopupText::kFadingOut);
  EXPECT_LT(longer.alpha, 255u);
}

TEST(ArtEffects, AFadeOutForcedOnAVisiblePopupEndsItInAboutSixtyFourTicks) {
  PopupText p(nullptr, u"Freeze", nullptr, {1, 2, 3, 255}, 10.0f);
  for (int i = 0; i < 70; ++i) p.Update(1);
  ASSERT_EQ(p.alpha, 255u);
  ASSERT_EQ(p.state, PopupText::kSteady);
  p.state = PopupText::kFadingOut;
  // 255 levels in about 64 ticks is some four a tick. The cap of 500 ends the loop if the popup
  // never finishes.
  int ticks = 0;
  while (p.Update(1) && ticks < 500) ++ticks;
  EXPECT_GE(ticks, 63);
  EXPECT_LE(ticks, 66);
}

TEST(ArtEffects, APopupNameStopsAtItsField) {
  PopupText p(nullptr, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", nullptr, {1, 2, 3, 255}, 10.0f);
  // 25 of the 30 characters are kept.
  EXPECT_EQ(std::u16string(p.name), u"ABCDEFGHIJKLMNOPQRSTUVWXY");
  // A null name becomes an empty one, and a negative time becomes 0 ticks instead of wrapping
  // round in the unsigned counter.
  PopupText none(nullptr, nullptr, nullptr, {1, 2, 3, 255}, -5.0f);
  EXPECT_EQ(none.name[0], 0);
  EXPECT_EQ(none.ticksLeft, 0u);
}

}  // namespace
