/*
 * Checks the effect file format from both ends: text typed by hand is compared with what the tools
 * writer makes of the same effect, then loaded, and the resulting records are read back field by
 * field. Three texts travel together: the counts size the store, the store holds the shared key
 * times and values, and the effects text refers to those values by index. Loading fills the
 * globals g_effectDefinitionStore and g_effectDefinitionManager, so a lookup means something only
 * after a load. Other tests damage a count or a line of text and check the reason given and how
 * many effects were kept.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/fx/fx_fixture.h"
#include "tests/support/log_lines.h"

namespace {

// Text with the archive's tab indents, written line by line.
std::string Indented(const std::vector<std::pair<int, std::string>>& lines) {
  std::string out;
  // The depth becomes a count of tabs through size_t, so it must not be negative: -1 would turn
  // into a huge length and std::string would throw.
  for (const auto& [depth, text] : lines)
    out += std::string(static_cast<size_t>(depth), '\t') + text + "\n";
  return out;
}

// One effect written out by hand from the tables of the effect files.
const std::vector<std::pair<int, std::string>> kPuffLines = {
    {0, "Effect"},
    {1, "BEGIN"},
    {2, "EffectName \"Puff\""},
    {2, "Lit TRUE"},
    {2, "IgnoreInMirrors FALSE"},
    {2, "UpdateWhenFaded TRUE"},
    {2, "KillWhenFaded FALSE"},
    {2, "EffectImportance 9"},
    {2, "HightDetailDistance 5.000000"},
    {2, "LowDetailDistance 50.000000"},
    {2, "MaxRadius 2.000000"},
    {2, "FadeDistance 60.000000"},
    {2, "LIST_COUNT 1"},
    {2, "DefinitionTypeName \"ParticleSystem\""},
    {2, "Definition"},
    {3, "BEGIN"},
    {4, "StartTime 0.500000"},
    {4, "Duration 2.000000"},
    {4, "PrimitiveDescription \"puff\""},
    {4, "LowDetailParticleRateMultiply 0.200000"},
    {4, "HightDetailSpawnCountDown 7"},
    {4, "LowDetailSpawnCountDownDifference 14"},
    {4, "UseWorldCoordinates TRUE"},
    {4, "PseudoBillboard FALSE"},
    {4, "FaceEffect FALSE"},
    {4, "Bool FALSE"},
    {4, "InitialParticleCount 3"},
    {4, "Definition"},
    {5, "BEGIN"},
    {6, "UsingInterpolator FALSE"},
    {6, "IndexValues 0"},
    {6, "FloatValue 5.000000"},
    {5, "END"},
    {4, "ExpirationTime 0.000000"},
    {4, "Definition"},
    {5, "BEGIN"},
    {6, "Definition"},
    {7, "BEGIN"},
    {8, "Target"},
    {9, "BEGIN"},
    {10, "UsingInterpolator FALSE"},
    {10, "IndexValues 1"},
    {10, "FloatValue 0.000000"},
    {10, "FloatValue 0.000000"},
    {10, "FloatValue 1.000000"},
    {9, "END"},
    {8, "MaxAngle"},
    {9, "BEGIN"},
    {10, "UsingInterpolator FALSE"},
    {10, "IndexValues 4"},
    {10, "FloatValue 0.000000"},
    {9, "END"},
    {8, "MinAngle"},
    {9, "BEGIN"},
    {10, "UsingInterpolator FALSE"},
    {10, "IndexValues 5"},
    {10, "FloatValue 0.000000"},
    {9, "END"},
    {8, "Velocity"},
    {9, "BEGIN"},
    {10, "UsingInterpolator FALSE"},
    {10, "IndexValues 6"},
    {10, "FloatValue 3.000000"},
    {9, "END"},
    {8, "VelocityInaccuracy"},
    {9, "BEGIN"},
    {10, "UsingInterpolator FALSE"},
    {10, "IndexValues 7"},
    {10, "FloatValue 0.000000"},
    {9, "END"},
    {8, "PositionInaccuracy"},
    {9, "BEGIN"},
    {10, "UsingInterpolator FALSE"},
    {10, "IndexValues 8"},
    {10, "FloatValue 0.000000"},
    {9, "END"},
    {8, "POSITION_CENTER_BIAS TRUE"},
    {7, "END"},
    {6, "UseParticleSourceEmitter FALSE"},
    {5, "END"},
    {4, "LIST_COUNT 1"},
    {4, "DefinitionTypeName \"ColorSize\""},
    {4, "Definition"},
    {5, "BEGIN"},
    {6, "Color"},
    {7, "BEGIN"},
    {8, "UsingInterpolator TRUE"},
    {8, "Definition"},
    {9, "BEGIN"},
    {10, "KeyCount 2"},
    {10, "IndexTs 0"},
    {10, "IndexValues 9"},
    {10, "FloatT 0.000000"},
    {10, "FloatValue 1.000000"},
    {10, "FloatValue 1.000000"},
    {10, "FloatValue 1.000000"},
    {10, "FloatT 1.000000"},
    {10, "FloatValue 0.500000"},
    {10, "FloatValue 0.500000"},
    {10, "FloatValue 0.500000"},
    {10, "LoopCount 0"},
    {10, "LoopForever FALSE"},
    {10, "StartLoopIndexOffset 0"},
    {10, "LoopingIndexCount 0"},
    {10, "UseValuesAtKeyTsOnly FALSE"},
    {9, "END"},
    {7, "END"},
    {6, "Alpha"},
    {7, "BEGIN"},
    {8, "UsingInterpolator FALSE"},
    {8, "IndexValues 15"},
    {8, "FloatValue 1.000000"},
    {7, "END"},
    {6, "Size"},
    {7, "BEGIN"},
    {8, "UsingInterpolator FALSE"},
    {8, "IndexValues 16"},
    {8, "FloatValue 0.250000"},
    {7, "END"},
    {6, "FloatValue 1.000000"},
    {5, "END"},
    {4, "LIST_COUNT 0"},
    {4, "LIST_COUNT 0"},
    {4, "LIST_COUNT 0"},
    {4, "TextureName \"Puff\""},
    {4, "BlendMode 0"},
    {4, "UpdatesAtStart 0"},
    {4, "DistanceSizeMultiply 1.000000"},
    {3, "END"},
    {1, "END"},
};

// Key times, key values, then the capacities of types 0 to 18.
const int32_t kPuffCounts[21] = {2, 17, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Builds the effect that kPuffLines spells out. Fields left alone here keep the tool's defaults,
// and the text must show those defaults too (KillWhenFaded FALSE, for one), so a changed default
// breaks the line comparison.
tools::FxEffect PuffEffect() {
  using tools::FxValue;
  tools::FxEffect e;
  e.name = "Puff";
  e.lit = true;
  e.importance = 9;
  e.highDetailDistance = 5.0f;
  e.lowDetailDistance = 50.0f;
  e.maxRadius = 2.0f;
  e.fadeDistance = 60.0f;
  tools::FxParticleSystem ps;
  ps.startTime = 0.5f;
  ps.duration = 2.0f;
  ps.description = "puff";
  ps.initialParticles = 3;
  // The rate is the first value written to the store, so it gets index 0. The emitter's target
  // takes 1 to 3 and the two angles 4 and 5, which puts the velocity at 6.
  ps.rate = FxValue::Const(5.0f);
  ps.velocity = FxValue::Const(3.0f);
  // The values stand in the order the text names them: Color, Alpha, Size. The colour is a curve
  // of two keys with three floats each, so it fills store values 9 to 14 and pushes alpha to 15
  // and size to 16.
  ps.systemRender = {
      tools::FxInfo{"ColorSize",
                    {FxValue::Curve({{0.0f, {1.0f, 1.0f, 1.0f}}, {1.0f, {0.5f, 0.5f, 0.5f}}}),
                     FxValue::Const(1.0f), FxValue::Const(0.25f)}}};
  ps.texture = "Puff";
  e.systems.push_back(ps);
  return e;
}

using EffectDefinitionTest = FxTest;

// Pins the numbers that tie the file format to the runtime. A definition type and its runtime kind
// are separate numberings: UV is type 12 but kind 13, and Effect is type 0 but kind 12. The member
// column says whether a type may stand in a counted list, which is why "Emitter" in a list is
// refused further down.
TEST_F(EffectDefinitionTest, KindTableMatchesTheFiles) {
  const struct {
    int type;
    const char* name;
    int kind;
    bool member;
  } rows[] = {{0, "Effect", 12, false},
              {1, "Interpolator", 0, false},
              {2, "ParticleSystem", 2, true},
              {3, "Emitter", 3, false},
              {4, "Angle_Emitter", 4, false},
              {5, "ColorSize", 5, true},
              {6, "Rectangle2d", 6, true},
              {7, "Rotation", 7, true},
              {8, "Attractor", 8, true},
              {9, "Friction", 9, true},
              {10, "Jitter", 10, true},
              {11, "Gravity", 11, true},
              {12, "UV", 13, true},
              {13, "Light", 15, true},
              {14, "ParticleSystemSourceEmitter", 16, false},
              {15, "SpawnEffectPrimitive", 18, true},
              {16, "HeatHazePrimitive", 19, true},
              {17, "MotionBlurPrimitive", 20, true},
              {18, "PlaySoundPrimitive", 21, true}};
  for (const auto& row : rows) {
    // Adds the type's name to a failure message, since the checks below share their lines between
    // the rows.
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(GetDefinitionTypeName(row.type), row.name);
    EXPECT_EQ(ParseDefinitionTypeName(row.name), row.type);
    EXPECT_EQ(GetDefinitionTypeRuntimeKind(row.type), row.kind);
    EXPECT_EQ(IsDefinitionListMemberType(row.type), row.member);
  }
  EXPECT_EQ(ParseDefinitionTypeName("particlesystem"), -1);  // case counts
  EXPECT_EQ(GetDefinitionTypeName(19), nullptr);
}

// Compares the writer with the hand-written text first, then loads the hand-written effects and
// store, so an error shared by writer and reader can't hide itself.
TEST_F(EffectDefinitionTest, HandWrittenFilesLoadEveryField) {
  const tools::FxFiles written = tools::WriteEffectFiles({PuffEffect()});
  // The writer and the hand-written text agree line for line.
  EXPECT_EQ(written.effects, Indented(kPuffLines));
  // The 21 counts are the two store lengths followed by one capacity for each of the 19 definition
  // types, so type n is found at index n + 2.
  for (int i = 0; i < 21; ++i) EXPECT_EQ(written.countValues[i], kPuffCounts[i]) << i;
  std::vector<std::pair<int, std::string>> countLines = {{0, "DEFINITIONS_COUNTS"}, {1, "BEGIN"}};
  for (const char* v : {"2", "17", "1", "1", "1", "0", "1", "1", "0", "0", "0",
                        "0", "0",  "0", "0", "0", "0", "0", "0", "0", "0"})
    countLines.push_back({2, std::string("Int ") + v});
  countLines.push_back({1, "END"});
  EXPECT_EQ(written.counts, Indented(countLines));

  // Both lists stand in one block, key times before key values, each led by its own count. The two
  // times belong to the two keys of the colour curve.
  std::string store =
      "Store\n\tBEGIN\n\t\tLIST_COUNT 2\n\t\tFloatT 0.000000\n\t\tFloatT 1.000000\n";
  // The position in this array is the index the effects text uses: 5 at 0 is the rate, 0, 0, 1 at
  // 1 to 3 the target, 3 at 6 the velocity, 1, 1, 1 and 0.5, 0.5, 0.5 at 9 to 14 the colour keys,
  // then alpha at 15 and size at 16.
  const float values[17] = {5, 0, 0, 1, 0, 0, 3, 0, 0, 1, 1, 1, 0.5f, 0.5f, 0.5f, 1, 0.25f};
  store += "\t\tLIST_COUNT 17\n";
  // std::to_string prints a float with six decimals, so 0.25 becomes "0.250000", the form the
  // files use.
  for (float v : values) store += "\t\tFloatValue " + std::to_string(v) + "\n";
  store += "\tEND\n";
  EXPECT_EQ(written.store, store);

  ASSERT_TRUE(LoadTexts(tools::WriteDefinitionCounts(kPuffCounts), store, Indented(kPuffLines)));
  ASSERT_EQ(g_effectDefinitionManager.Count(), 1);
  const EffectDefinition* e = g_effectDefinitionManager.GetDefinition(0);
  EXPECT_EQ(e->nameKey, ComputeNameHash("Puff"));
  // The importance sits above the flag bits, from bit 4. The file's 9 is binary 1001; its top bit
  // is lost and 1 remains.
  EXPECT_EQ(e->flags, kEffectFlagLit | kEffectFlagUpdateWhenFaded | (1 << 4));  // 9 keeps 1
  EXPECT_EQ(e->Importance(), 1);
  EXPECT_FLOAT_EQ(e->HightDetailDistance, 5.0f);
  EXPECT_FLOAT_EQ(e->FadeDistance, 60.0f);
  ASSERT_EQ(e->CountPrimitives(), 1);
  EXPECT_FLOAT_EQ(e->LongestPrimitiveSpan(), 4.0f);
  const auto* ps = static_cast<const ParticleSystemDefinition*>(e->primitives);
  EXPECT_EQ(ps->type, 2);
  EXPECT_FLOAT_EQ(ps->StartTime, 0.5f);
  EXPECT_EQ(ps->flags, 0x0E71);
  EXPECT_EQ(ps->InitialParticleCount, 3);
  // A packed value holds its index from bit 3 up, with the dimension and the curve bit below. The
  // rate is a one-float constant at store index 0.
  EXPECT_EQ(ps->rate, ValueOverTimeOfDimension(1) | (0 << 3));
  ASSERT_NE(ps->emitter.angle, nullptr);
  EXPECT_EQ(ps->emitter.angle->Target, ValueOverTimeOfDimension(3) | (1 << 3));
  EXPECT_EQ(ps->emitter.angle->Velocity, ValueOverTimeOfDimension(1) | (6 << 3));
  EXPECT_EQ(ps->emitter.source, nullptr);
  // The file says "Puff" and the hash is taken of "puff": the two agree because name hashes ignore
  // case.
  EXPECT_EQ(ps->texture, ComputeNameHash("puff"));
  const auto* cs = static_cast<const ColorSizeDefinition*>(ps->systemRenderInfos);
  ASSERT_NE(cs, nullptr);
  // The lowest bit marks a curve. The index then counts Interpolator records instead of store
  // floats, so this 0 means the first curve and not the rate at float 0.
  EXPECT_EQ(cs->Color, 1 | ValueOverTimeOfDimension(3) | (0 << 3));  // curve 0
  const auto* curve = static_cast<const InterpolatorDefinition*>(
      g_effectDefinitionStore.RecordAt(0, static_cast<int>(FxDefType::Interpolator)));
  EXPECT_EQ(curve->keyCount, 2);
  EXPECT_EQ(curve->Dimension(), 3);
  EXPECT_EQ(curve->IndexValues, 9);
  // Key 1 is the second key. Its floats start at 9 + 1 * 3 = 12, so v[2] is store value 14, which
  // is 0.5.
  float t = 0.0f, v[3] = {};
  curve->GetKey(1, &t, v);
  EXPECT_FLOAT_EQ(t, 1.0f);
  EXPECT_FLOAT_EQ(v[2], 0.5f);
}

// Names that differ only in case are the same name to a lookup, which returns the lowest index.
// The duplicate is still loaded and keeps its place, so "Other" is 2 and not 1.
TEST_F(EffectDefinitionTest, NamesMatchInAnyCaseAndTheFirstWins) {
  ASSERT_TRUE(Load({Simple("Smoke", 1.0f), Simple("SMOKE", 2.0f), Simple("Other", 1.0f)}));
  for (const char* name : {"smoke", "SMOKE", "sMoKe"})
    EXPECT_EQ(g_effectDefinitionManager.FindDefinition(name), 0) << name;
  EXPECT_EQ(g_effectDefinitionManager.FindDefinition("other"), 2);
  EXPECT_EQ(g_effectDefinitionManager.FindDefinition("none"), kNoEffect);
}

// The store keeps one Effect record more than the counts ask for, but that spare must not let
// another section in: the limit on loading is the count itself.
TEST_F(EffectDefinitionTest, TheCountFileAdmitsExactlyItsEffects) {
  tools::FxFiles files = tools::WriteEffectFiles({Simple("A", 1), Simple("B", 1), Simple("C", 1)});
  EXPECT_TRUE(LoadTexts(files.counts, files.store, files.effects));
  EXPECT_EQ(g_effectDefinitionStore.Capacity(0), 4);  // one more than asked
  EXPECT_EQ(g_effectDefinitionManager.Count(), 3);
  EXPECT_EQ(g_effectDefinitionManager.FindDefinition("c"), 2);

  // A count file of two effects: the third section is refused with a reason.
  int32_t counts[21];
  std::copy(std::begin(files.countValues), std::end(files.countValues), counts);
  // Index 2 is the capacity of type 0, Effect. The store and effects texts stay as they were, so
  // the third section is the one thing out of step.
  counts[2] = 2;
  EXPECT_FALSE(LoadTexts(tools::WriteDefinitionCounts(counts), files.store, files.effects));
  // A refused load keeps what came before the fault: effects 0 and 1 remain.
  EXPECT_EQ(g_effectDefinitionManager.Count(), 2);
  EXPECT_NE(std::string(FxLoadFailure()).find("more \"Effect\" sections"), std::string::npos);
}

// Calls SetCounts directly, with no text to load, so the refusal comes from the numbers alone.
TEST_F(EffectDefinitionTest, CountsPastWhatTheFieldsNameAreRefused) {
  int32_t counts[21] = {};
  counts[2] = 1000000000;
  EXPECT_FALSE(g_effectDefinitionStore.SetCounts(counts));
  EXPECT_TRUE(LogMentions("asks for 1000000000 \"Effect\" definitions"));
  // The refused counts left no Effect records behind, not even the spare one.
  EXPECT_EQ(g_effectDefinitionStore.Capacity(0), 0);
  // The effect count is made acceptable again, so the next refusal can come only from the 70000
  // key times.
  counts[2] = 1;
  counts[0] = 70000;
  EXPECT_FALSE(g_effectDefinitionStore.SetCounts(counts));
  // A type given 0 has no records to hand out.
  counts[0] = 0;
  // An earlier refusal does not block the store: acceptable counts are taken afterwards.
  EXPECT_TRUE(g_effectDefinitionStore.SetCounts(counts));
  EXPECT_EQ(g_effectDefinitionStore.Allocate(static_cast<int>(FxDefType::ParticleSystem)), nullptr);
  EXPECT_NE(g_effectDefinitionStore.Allocate(0), nullptr);
}

// Broken effects files: each is refused with its reason and loads the
// effects before it.
struct BrokenCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // Text to look for in the written effects; its last occurrence is the one replaced.
  const char* from;
  const char* to;
  // A part of the failure text, not the whole of it.
  const char* reason;
};

class BrokenEffectsFile : public FxTest, public ::testing::WithParamInterface<BrokenCase> {};

// Writes a sound effect followed by a Puff, and breaks the Puff. One effect must survive, which
// shows that the fault was met in the second section and did not undo the first.
TEST_P(BrokenEffectsFile, IsRefusedWithItsReason) {
  tools::FxEffect second = PuffEffect();
  second.name = "Second";
  const tools::FxFiles files = tools::WriteEffectFiles({Simple("First", 1), second});
  std::string effects = files.effects;
  // Searching from the end puts the damage in "Second" even where "First" has the same line.
  const size_t at = effects.rfind(GetParam().from);
  // Without this stop, a pattern that no longer matches would make replace throw std::out_of_range
  // instead of failing with a clear cause.
  ASSERT_NE(at, std::string::npos);
  effects.replace(at, std::strlen(GetParam().from), GetParam().to);
  EXPECT_FALSE(LoadTexts(files.counts, files.store, effects));
  EXPECT_EQ(g_effectDefinitionManager.Count(), 1);
  EXPECT_NE(std::string(FxLoadFailure()).find(GetParam().reason), std::string::npos)
      << FxLoadFailure();
}

// The indexes are Puff's own moved up by the nine values "First" stores ahead of it: the colour
// keys go from 9 to 18 and the size constant from 16 to 25. The two effects store 9 + 17 = 26
// values, so 90 and 8000 lie beyond the end. The eight tabs in MissingInterpolator pick the curve
// inside Color, which still says UsingInterpolator TRUE. ShortList promises two members where one
// follows. A change to what Simple stores moves these indexes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenEffectsFile,
    ::testing::Values(
        BrokenCase{"UnknownTypeName", "\"ColorSize\"", "\"ColourSize\"",
                   "unknown definition type name \"ColourSize\""},
        BrokenCase{"EmitterInAList", "\"ColorSize\"", "\"Emitter\"", "\"Emitter\" cannot stand in"},
        BrokenCase{"KeyPastTheStore", "IndexValues 18", "IndexValues 90",
                   "lie past the float store"},
        BrokenCase{"ConstantPastTheStore", "IndexValues 25", "IndexValues 8000",
                   "lies past the float store"},
        BrokenCase{"MissingInterpolator", "\t\t\t\t\t\t\t\tDefinition\n",
                   "\t\t\t\t\t\t\t\tNothing\n", "holds no \"Definition\""},
        BrokenCase{"ShortList", "LIST_COUNT 1\n\t\t\t\tDefinitionTypeName \"ColorSize\"",
                   "LIST_COUNT 2\n\t\t\t\tDefinitionTypeName \"ColorSize\"", "counts 2 members"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// A count of zero or below gives an effect without primitives; a negative count is not an error.
TEST_F(EffectDefinitionTest, EmptyAndNegativeListsHoldNoPrimitives) {
  tools::FxFiles files = tools::WriteEffectFiles({Simple("A", 1)});
  for (const char* count : {"LIST_COUNT 0", "LIST_COUNT -4"}) {
    std::string effects = files.effects;
    // The first "LIST_COUNT 1" is the effect's own primitive list, since nested lists come later.
    // 12 is the length of that text.
    effects.replace(effects.find("LIST_COUNT 1"), 12, count);
    // The particle system's lines now stand unread inside the effect's block.
    const size_t start = effects.find("\t\tDefinitionTypeName");
    // The pattern matches an END behind exactly one tab, which closes the effect; deeper ENDs have
    // more tabs. The + 1 moves past the newline, so the cut ends just before that END line.
    const size_t end = effects.find("\n\tEND\n", start) + 1;
    effects.erase(start, end - start);
    ASSERT_TRUE(LoadTexts(files.counts, files.store, effects)) << FxLoadFailure();
    EXPECT_EQ(g_effectDefinitionManager.GetDefinition(0)->CountPrimitives(), 0) << count;
  }
}

}  // namespace
