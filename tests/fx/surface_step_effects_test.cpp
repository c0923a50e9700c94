/*
 * Checks how footstep text becomes a table from surface to effects, how a step effect is started
 * from it, how effects are looked up by fixed names and how the impact ring remembers hits.
 * Effects are referred to by their index in the loaded set, with 0xFFFF for none, so the tests
 * load a few simple effects first and then compare numbers. What really plays is judged by the
 * change in the global effect manager's live count.
 */
#include "fx/surface_step_effects.h"

#include <gtest/gtest.h>

#include "fx/impact_ring.h"
#include "tests/fx/fx_fixture.h"
#include "tools/lib/step_effects_writer.h"
#include "world/collision/col_model.h"

namespace {

class SurfaceStepEffectsTest : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    // Load order gives the effect numbers used throughout: Dust is 0, Splash is 1 and Print is 2.
    ASSERT_TRUE(Load({Simple("Dust", 0.0f), Simple("Splash", 0.0f), Simple("Print", 0.0f)}));
  }
  static int LoadText(SurfaceStepEffectTable& table, const std::string& text) {
    TextFileArchive archive(text.data(), static_cast<uint32_t>(text.size()));
    return table.LoadArchive(archive);
  }
};

TEST_F(SurfaceStepEffectsTest, TheWritersTextIsTheFormatWrittenByHand) {
  const std::string byHand =
      "SurfaceStepEffect\n"
      "\tBEGIN\n"
      "\t\tSurfaceName \"GRASS\"\n"
      "\t\tStepEffectName \"Dust\"\n"
      "\t\tSnowFootprintEffectName \"Print\"\n"
      "\t\tLeavingFootprintEffectName \"\"\n"
      "\t\tSlowSpeedMultiply 0.250000\n"
      "\tEND\n";
  EXPECT_EQ(tools::WriteStepEffects({{"GRASS", "Dust", "Print", "", 0.25f}}), byHand);
  SurfaceStepEffectTable table;
  EXPECT_EQ(LoadText(table, byHand), 1);
  const int grass = GetSurfaceId("GRASS");
  EXPECT_TRUE(table.HasStepEffect(grass));
  EXPECT_EQ(table.GetStepEffect(grass), 0);
  EXPECT_TRUE(table.HasSnowFootprint(grass));
  EXPECT_EQ(table.GetSnowFootprint(grass), 2);
  // An empty name means no entry, so the effect is absent rather than present with a bad number.
  EXPECT_FALSE(table.HasLeavingFootprint(grass));
  EXPECT_FLOAT_EQ(table.GetSlowSpeedMultiply(grass), 0.25f);
}

TEST_F(SurfaceStepEffectsTest, ASurfaceWithoutAnEntryHasNothingAndMultipliesByOne) {
  SurfaceStepEffectTable table;
  LoadText(table, tools::WriteStepEffects({{"GRASS", "Dust", "", "", 0.5f}}));
  const int dirt = GetSurfaceId("DIRT");
  EXPECT_FALSE(table.HasStepEffect(dirt));
  EXPECT_FALSE(table.HasSnowFootprint(dirt));
  EXPECT_FLOAT_EQ(table.GetSlowSpeedMultiply(dirt), 1.0f);
  // Out of range asks answer as a surface without an entry.
  EXPECT_FALSE(table.HasStepEffect(-1));
  // kSurfaces is the first number past the table, the place where an off-by-one check would fail.
  EXPECT_FALSE(table.HasStepEffect(SurfaceStepEffectTable::kSurfaces));
  EXPECT_EQ(table.GetStepEffect(500), 0xFFFF);
}

// The entry exists because the text names an effect, but the number is 0xFFFF because none has
// that name. Code that plays steps therefore cannot rely on HasStepEffect alone, and
// PlayStepEffect has to accept 0xFFFF and create nothing.
TEST_F(SurfaceStepEffectsTest, ANameOfNoEffectIsPresentButCreatesNothing) {
  SurfaceStepEffectTable table;
  LoadText(table, tools::WriteStepEffects({{"DIRT", "NoSuchEffect", "", "", 1.0f}}));
  const int dirt = GetSurfaceId("DIRT");
  EXPECT_TRUE(table.HasStepEffect(dirt));
  EXPECT_EQ(table.GetStepEffect(dirt), 0xFFFF);
  const int32_t live = g_effectManager.LiveCount();
  PlayStepEffect(table.GetStepEffect(dirt), CVector(0, 5, 0), 1.0f, 1.0f);
  EXPECT_EQ(g_effectManager.LiveCount(), live);
}

// Sections for one surface merge field by field: Splash replaces Dust and 0.75 replaces 0.5, while
// the footprint survives.
TEST_F(SurfaceStepEffectsTest, TheLaterSectionWinsForTheNamesItGives) {
  SurfaceStepEffectTable table;
  LoadText(table, tools::WriteStepEffects(
                      {{"MUD", "Dust", "Print", "", 0.5f}, {"MUD", "Splash", "", "", 0.75f}}));
  const int mud = GetSurfaceId("MUD");
  EXPECT_EQ(table.GetStepEffect(mud), 1);
  // An empty name leaves the earlier entry.
  EXPECT_EQ(table.GetSnowFootprint(mud), 2);
  EXPECT_FLOAT_EQ(table.GetSlowSpeedMultiply(mud), 0.75f);
}

TEST_F(SurfaceStepEffectsTest, AnUnknownSurfaceIsSkippedAndReadingGoesOn) {
  SurfaceStepEffectTable table;
  // The result counts the sections read, including the one whose surface is unknown.
  EXPECT_EQ(LoadText(table, tools::WriteStepEffects({{"NOT_A_SURFACE", "Dust", "", "", 1.0f},
                                                     {"DIRT", "Dust", "", "", 1.0f}})),
            2);
  EXPECT_TRUE(table.HasStepEffect(GetSurfaceId("DIRT")));
}

TEST_F(SurfaceStepEffectsTest, AStepEffectRunsUnownedAtTheFootWithItsLevels) {
  const int32_t live = g_effectManager.LiveCount();
  PlayStepEffect(1, CVector(0, 5, 0), 0.2f, 0.0f);
  EXPECT_EQ(g_effectManager.LiveCount(), live + 1);
  EffectHandle* handle = g_effectManager.Handles();
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(handle->instance, nullptr);
  EXPECT_EQ(handle->owner, nullptr);
  EXPECT_FLOAT_EQ(handle->instance->placement.translation.y, 5.0f);
  // The cast checks nothing; it relies on the effects built by Simple having a particle system as
  // their first primitive. The speed floor of 0.25 × 15 is 3.75, cut to 3.
  auto* system = static_cast<ParticleSystemInstance*>(handle->instance->primitives);
  // Rate 0.2 of 15 is 3; the speed level is held to at least 0.25 (3 of 15).
  EXPECT_EQ(system->RateLevel(), 3);
  EXPECT_EQ(system->SpeedLevelBits(), 3);
}

TEST_F(SurfaceStepEffectsTest, NamedEffectsAreFoundByTheirExactNames) {
  // This load replaces the fixture's effects, so numbering starts again at 0.
  ASSERT_TRUE(Load({Simple("rain", 0.0f), Simple("Snow", 0.0f)}));
  LoadNamedEffects();
  EXPECT_EQ(GetNamedEffect(NamedEffect::Rain), 0);
  EXPECT_EQ(GetNamedEffect(NamedEffect::Snow), 1);
  EXPECT_EQ(GetNamedEffect(NamedEffect::Thruster), 0xFFFF);
  EXPECT_STREQ(NamedEffectName(NamedEffect::RainHurricane), "rain_Hurricane");
  // The looked-up numbers are shared state and would point into the wrong effect set in a later
  // test.
  ResetNamedEffects();
}

class ImpactRingTest : public FxTest {};

TEST_F(ImpactRingTest, ThirtyThirdImpactOverwritesTheFirst) {
  ASSERT_TRUE(Load({Simple("Hit", 0.0f, 0.5f)}));
  CImpactRing ring;
  // Only the first impact carries number 7, so finding no 7 afterwards proves it was overwritten.
  // With 32 slots the 33rd impact lands in slot 0 and leaves the write position at 1.
  for (int i = 0; i < 33; ++i)
    ring.AddImpact(static_cast<int16_t>(i == 0 ? 7 : 0), CVector(float(i), 0, 0),
                   CVector(0, 0, 2.0f));
  EXPECT_EQ(ring.WritePosition(), 1);
  // Slot 0 now holds the 33rd, lifted by 0.01 × the normal as given.
  EXPECT_EQ(ring.GetSlot(0).effectId, 0);
  EXPECT_FLOAT_EQ(ring.GetSlot(0).position.x, 32.0f);
  // The normal has length 2 and is not normalised, so the lift is 0.01 × 2 = 0.02.
  EXPECT_FLOAT_EQ(ring.GetSlot(0).position.z, 0.02f);
  for (int i = 0; i < CImpactRing::kSlots; ++i) EXPECT_NE(ring.GetSlot(i).effectId, 7);
}

TEST_F(ImpactRingTest, AnImpactWhoseEffectCannotBeMadeIsStillRemembered) {
  ASSERT_TRUE(Load({Simple("Hit", 0.0f, 0.5f)}));
  CImpactRing ring;
  const int32_t live = g_effectManager.LiveCount();
  // No effect 40 is loaded, so nothing starts, yet the slot is still filled.
  ring.AddImpact(40, CVector(1, 2, 3), CVector(0, 0, 1));
  EXPECT_EQ(g_effectManager.LiveCount(), live);
  EXPECT_EQ(ring.GetSlot(0).effectId, 40);
  ring.AddImpact(0, CVector(1, 2, 3), CVector(0, 0, 1));
  EXPECT_EQ(g_effectManager.LiveCount(), live + 1);
  ring.Reset();
  EXPECT_EQ(ring.WritePosition(), 0);
  // 255 marks an empty slot, since 0 is a valid effect number.
  for (int i = 0; i < CImpactRing::kSlots; ++i) EXPECT_EQ(ring.GetSlot(i).effectId, 255);
}

}  // namespace
