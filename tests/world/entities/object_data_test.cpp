/*
 * Tests how the text of the object data file becomes the records and aliases that models look up.
 * Most tests fill entries, turn them into text with the writer, load that text through Initialise
 * and read the records back by model index. Name lookups for effects, sounds, banks and pickup
 * lists go to small fixed functions, so the expected ids can be worked out by hand. The fixture
 * registers its models before any load, because records and aliases refer to models by name.
 * Further tests cover full tables, malformed lines, a missing file and the saturation of squared
 * radii.
 */
#include "world/entities/object_data.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/core/name_hash.h"
#include "acttree/action_tree_provider.h"
#include "services/audio_service.h"
#include "services/effect_service.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_service.h"
#include "tests/world/models/model_test_support.h"
#include "tools/lib/object_data_writer.h"

namespace {

uint16_t EffectId(const char* name) { return std::string(name) == "smoke" ? 7 : 0; }
// Makes the id from the length of the name, so "smash" gives 5 + 1000 = 1005.
uint32_t SoundId(const char* name) {
  return static_cast<uint32_t>(std::string(name).size()) + 1000;
}
uint16_t Bank(const char* name) { return std::string(name) == "crates.bnk" ? 3 : kObjectDataNone; }
// Its address serves as the pickup list found; the value is not read.
int g_pickups = 0;
// Only the pickup list "CrateDrops" exists.
void* Pickups(const HashID* path, int32_t count, HashID type) {
  // The count is tested first, so the three path entries are not read from a shorter path.
  const bool gems = count == 3 && path[0] == ComputeNameHash("Props") &&
                    path[1] == ComputeNameHash("PickupLists") &&
                    path[2] == ComputeNameHash("CrateDrops");
  return gems && type == ComputeNameHash("PickupListButes") ? &g_pickups : nullptr;
}

class ObjectDataTest : public ModelTableTest {
 protected:
  struct Effects : EffectService {
    // The leading :: is needed: inside the member the plain name would find the member itself and
    // recurse without end.
    uint16_t EffectId(const char* name) override { return ::EffectId(name); }
  } effects_;
  struct Sounds : AudioService {
    int32_t SoundId(const char* name) override { return static_cast<int32_t>(::SoundId(name)); }
    uint16_t ObjectSoundBank(const char* name) override { return Bank(name); }
  } sounds_;
  // Swapped in once the model table has wired the real ones.
  std::optional<ScopedService<EffectService>> effectsGuard_;
  std::optional<ScopedService<AudioService>> soundsGuard_;
  // The model records' attribute sets answer the pickup list alone; the rest of the provider
  // stays.
  struct Sets : ActionTreeProvider {
    void* FindButes(const HashID* path, int32_t count, HashID type) override {
      return Pickups(path, count, type);
    }
    ObjectButes* DefaultObjectButes() override { return nullptr; }
    int32_t ObjectButesSize() override { return 0; }
    int32_t ProjectileButesSize() override { return 0; }
  } sets_;
  // The guards come after the services they install, so they are destroyed first and none outlasts
  // its service.
  std::optional<ScopedService<ActionTreeService>> setsGuard_;
  void SetUp() override {
    ModelTableTest::SetUp();
    effectsGuard_.emplace(&effects_);
    soundsGuard_.emplace(&sounds_);
    setsGuard_.emplace(&sets_);
    // Gives crate 600, barrel 601, fence 602 and sign 603, the indices the tests look up.
    for (int32_t i = 0; i < 4; ++i) CModelInfo::AddSimpleModel(600 + i, kNames[i]);
    CModelInfo::AddSimpleModel(700, "none");  // a model really called "none"
  }
  void TearDown() override {
    // The records go before the base class takes down the model table that they refer to by index.
    CObjectData::ResetState();
    ModelTableTest::TearDown();
  }
  void Load(const std::string& text) {
    // Written with forward slashes and opened with backslashes: both spellings have to reach the
    // same file.
    Put("Config/Dat/OBJECT.DAT", text);
    CObjectData::Initialise("Config\\Dat\\OBJECT.DAT");
  }
  static constexpr const char* kNames[] = {"crate", "barrel", "fence", "sign"};
};

TEST_F(ObjectDataTest, WriterMatchesHandWrittenLines) {
  ObjectDataEntry r;
  r.model = "crate";
  r.threshold = 400;
  r.breakEffect1Height = 1.5f;
  // Writing nothing yields just the fixed opening text, and cutting off that length leaves the
  // lines under test. An alias line is short: its target is the sixth and last field.
  EXPECT_EQ(WriteObjectData({r}, {{"fence", "crate"}}).substr(WriteObjectData({}, {}).size()),
            "crate\tNone\t400\t0\t0\tNone\tNone\t1."
            "5\t0\tNone\tNone\t0\tNone\t0\tNone\tNone\tgeneric\tgeneric\r\n"
            "fence\tNone\t0\t0\t0\tcrate\r\n");
}

TEST_F(ObjectDataTest, RecordsReadBackFieldByField) {
  ObjectDataEntry crate;
  crate.model = "crate";
  crate.linked = "barrel";
  crate.threshold = 0x8000 | 400;  // only the low 15 bits are kept
  crate.flag = 3;
  crate.weaponOnly = 1;
  crate.breakEffect1 = "smoke";
  crate.breakEffect1Height = 1.5f;
  crate.breakEffect2Height = -0.25f;
  crate.soundBank = "crates.bnk";
  crate.soundRadius = 20;
  crate.loopSound = "Amb\\Hum.RSM";
  crate.streamVolume = 1.7f;
  crate.breakSound = "smash";
  crate.sizeClass1 = "MEDIUM";
  crate.sizeClass2 = "jumbo";
  crate.attribute = "Breakable";
  crate.pickupList = "CrateDrops";
  crate.dropHeight = "0.5";
  ObjectDataEntry barrel;
  barrel.model = "barrel";
  barrel.linked = "none";  // lower case is a model name
  barrel.loopSound = "attachtoemitter";
  barrel.streamVolume = -0.2f;
  barrel.sizeClass1 = "enormous";
  ObjectDataEntry sign;
  sign.model = "sign";
  sign.loopSound = "music.wav";
  sign.attribute = "Breakable";
  sign.pickupList = "NoSuchList";  // the attribute sets hold none of that name
  Load(WriteObjectData({crate, barrel, sign}, {}));

  const CObjectDataRecord* c = CObjectData::GetRecord(600);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->linkedModel, 601);
  EXPECT_EQ(c->threshold, 0x8000 | 400);
  EXPECT_EQ(c->flags, 1);
  EXPECT_EQ(c->breakEffect1, 7);
  EXPECT_EQ(c->breakEffect2, kObjectDataNone);
  // Heights are held in steps of 1/256: 1.5 * 256 = 384, and -0.25 * 256 = -64 shows that the sign
  // survives. The drop height "0.5" becomes 128 in the same way.
  EXPECT_EQ(c->breakEffect1Height, 384);
  EXPECT_EQ(c->breakEffect2Height, -64);
  EXPECT_EQ(c->hitEffect, kObjectDataNone);
  EXPECT_EQ(c->soundBank, 3);
  EXPECT_EQ(c->soundRadiusSquared, 400);
  EXPECT_EQ(c->loopSound, ComputeNameHash("Amb\\Hum.RSM"));
  // The volume 1.7 is limited to 1 and kept as 100 above the lowest bit, which is set here, giving
  // 201. The barrel's -0.2 is limited to 0.
  EXPECT_EQ(c->stream, (100 << 1) | 1);
  EXPECT_EQ(c->breakSound, 1005u);
  EXPECT_EQ(c->hitSound, 0u);
  // The first class sits in the low four bits and the second above them: MEDIUM is 2 and jumbo is
  // 8, so 2 + 128 = 130. The shift binds tighter than the bitwise or.
  EXPECT_EQ(c->sizeClasses, 2 | 8 << 4);
  EXPECT_EQ(c->attributeKey, ComputeNameHash("Breakable"));
  EXPECT_EQ(c->pickupList, &g_pickups);
  EXPECT_EQ(c->dropHeight, 128);

  const CObjectDataRecord* b = CObjectData::GetRecord(601);
  ASSERT_NE(b, nullptr);
  // "None" in that exact case means no link, while "none" is looked up like any other name and
  // finds model 700.
  EXPECT_EQ(b->linkedModel, 700);
  // The word "attachtoemitter" sets this field instead of being hashed as a loop name, so
  // loopSound stays 0.
  EXPECT_EQ(b->emitter, 1);
  EXPECT_EQ(b->loopSound, 0u);
  EXPECT_EQ(b->stream, 0);
  // An unknown word such as "enormous" counts as 1, the same as small; the untouched second class
  // is generic, which is 0.
  EXPECT_EQ(b->sizeClasses, 1);
  EXPECT_EQ(b->attributeKey, ComputeNameHash("DAMAGEABLE"));
  EXPECT_EQ(b->pickupList, nullptr);
  EXPECT_EQ(b->dropHeight, kObjectDataDefaultDropHeight);

  const CObjectDataRecord* s = CObjectData::GetRecord(603);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->loopSound, 0u);
  EXPECT_EQ(s->pickupList, nullptr);
  EXPECT_EQ(s->stream, 0);
  EXPECT_TRUE(LogMentions("Warning! music.wav is invalid stream name in object.dat."));
}

TEST_F(ObjectDataTest, AliasesUseTheirTargetsRecordOrNone) {
  ObjectDataEntry crate;
  crate.model = "crate";
  ObjectDataEntry ghost;
  ghost.model = "ghost";  // no such model: a record no model finds
  // The ghost record comes first and its model cannot be resolved. The target "nothing" cannot be
  // resolved either, so a lookup that compared two failed indices would wrongly pair the third
  // alias with record 0.
  Load(WriteObjectData({ghost, crate},
                       {{"fence", "crate"}, {"sign", "barrel"}, {"barrel", "nothing"}}));
  EXPECT_EQ(CObjectData::GetRecordCount(), 2);
  EXPECT_EQ(CObjectData::GetRecord(602), CObjectData::GetRecord(600));
  EXPECT_NE(CObjectData::GetRecord(600), nullptr);
  EXPECT_EQ(CModelInfo::GetModelInfo(603)->objectDataIndex, -1);  // target without a record
  // A target that names no model does not find the record of a missing model.
  EXPECT_EQ(CObjectData::GetAliasAt(2)->recordIndex, -1);
  EXPECT_FALSE(CObjectData::HasRecord(601));
}

TEST_F(ObjectDataTest, FullTablesLongLinesAndShortLinesAreRefused) {
  // One entry more than each table holds. The entry that must be refused is last and has a real
  // model name, so the log can be checked for it.
  std::vector<ObjectDataEntry> records(kObjectDataRecords + 1);
  for (size_t i = 0; i < records.size(); ++i) records[i].model = "m" + std::to_string(i);
  records.back().model = "crate";
  std::vector<ObjectDataAliasEntry> aliases(kObjectDataAliases + 1, {"x", "y"});
  aliases.back() = {"fence", "m0"};
  std::string text = WriteObjectData(records, aliases);
  // The 600 letters alone take this line past the limit of 512 characters. It and the short line
  // below both name sign, so model 603 must end without a record.
  text +=
      "sign\tNone\t1\t0\t0\tNone\tNone\t0\t0\tNone\tNone\t0\tNone\t0\tNone\tNone\tsmall\tsmall\t" +
      std::string(600, 'A') + "\r\n";
  text += "sign None 1 0\r\n";
  Load(text);
  EXPECT_EQ(CObjectData::GetRecordCount(), kObjectDataRecords);
  EXPECT_EQ(CObjectData::GetAliasCount(), kObjectDataAliases);
  EXPECT_FALSE(CObjectData::HasRecord(600));  // the 336th record
  EXPECT_FALSE(CObjectData::HasRecord(602));  // the 171st alias
  EXPECT_FALSE(CObjectData::HasRecord(603));
  EXPECT_TRUE(LogMentions("335 records; \"crate\" refused"));
  EXPECT_TRUE(LogMentions("170 aliases; \"fence\" refused"));
  EXPECT_TRUE(LogMentions("longer than 512 characters"));
  EXPECT_TRUE(LogMentions("has 4 fields; ignored"));
}

TEST_F(ObjectDataTest, SizeClassesIgnoreCase) {
  const std::pair<const char*, uint8_t> cases[] = {
      {"generic", 0},    {"Small", 1}, {"MEDIUM", 2},    {"large", 3}, {"speech", 4},
      {"ExtraLarge", 5}, {"jumbo", 8}, {"SuperSize", 9}, {"huge", 1}};
  for (const auto& [word, value] : cases) EXPECT_EQ(CObjectData::GetSizeClass(word), value) << word;
}

TEST_F(ObjectDataTest, AMissingFileLeavesNoRecords) {
  ObjectDataEntry crate;
  crate.model = "crate";
  Load(WriteObjectData({crate}, {}));
  ASSERT_TRUE(CObjectData::HasRecord(600));
  // The first load has to succeed, as the assertion above confirms; otherwise a count of 0 would
  // not show that a failed read drops the old records.
  CObjectData::Initialise("Config\\Dat\\NOPE.DAT");
  EXPECT_EQ(CObjectData::GetRecordCount(), 0);
  EXPECT_TRUE(LogMentions("cannot read"));
}

TEST_F(ObjectDataTest, SoundRadiusSquaredSaturates) {
  const struct {
    const char* model;
    int radius;
    int32_t squared;
  } rows[] = {
      {"crate", 46340, 46340 * 46340}, {"barrel", 46341, INT32_MAX}, {"sign", -50000, INT32_MAX}};
  std::vector<ObjectDataEntry> entries;
  for (const auto& r : rows) {
    ObjectDataEntry e;
    e.model = r.model;
    e.soundRadius = r.radius;
    entries.push_back(e);
  }
  Load(WriteObjectData(entries, {}));
  for (int i = 0; i < 3; ++i) {
    const CObjectDataRecord* rec =
        CObjectData::GetRecord(CModelInfo::GetModelIndexByName(rows[i].model));
    ASSERT_NE(rec, nullptr) << rows[i].model;
    EXPECT_EQ(rec->soundRadiusSquared, rows[i].squared) << rows[i].model;
  }
}

}  // namespace
