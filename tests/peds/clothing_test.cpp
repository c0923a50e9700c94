/*
 * Tests the clothing catalogue, the factions' opinion table, the player's wardrobe and the
 * wardrobe's saved bytes. Text files are written under a temporary data root and
 * InitialiseClothing parses them into one global manager, which the wardrobe consults for style,
 * warmth and flags; a catalogue is therefore loaded before its pieces are worn. Most tests use a
 * wardrobe of their own, while the last one works on the shared instance. Saved sections are
 * checked three ways: read back, compared with a separate writer, and compared with bytes laid out
 * by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/core/name_hash.h"
#include "peds/clothing_inventory.h"
#include "peds/clothing_manager.h"
#include "platform/log.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/clothing_writer.h"

namespace {

HashID K(const char* name) { return ComputeNameHash(name); }

// A line counts once however often the fragment occurs in it, so a result of 1 means that one
// message was logged.
size_t CountLines(const char* fragment) {
  size_t n = 0;
  for (const std::string& line : plat::RecentLogLines())
    if (line.find(fragment) != std::string::npos) ++n;
  return n;
}

class ClothingTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    wardrobe_ = CClothingInventory{};
    // The manager is global, so one left by an earlier test is freed before this test loads its
    // own.
    ShutdownClothing();
  }
  void TearDown() override {
    ShutdownClothing();
    TempDataRootTest::TearDown();
  }
  // A loaded catalogue over the text.
  CClothingManager& Catalogue(const std::string& text) {
    // The file has to be in place before InitialiseClothing reads it. The returned reference is
    // good until ShutdownClothing frees the manager.
    Put("Config/Dat/Cloths.dat", text);
    InitialiseClothing();
    return *GetClothingManager();
  }
  CClothingInventory wardrobe_;
};

// Bytes as a modder would type them: a comment, tabs, commas, CRs, blanks in
// front, an empty line and a line without a line feed at the end.
constexpr char kHandCatalogue[] =
    "# pieces\r\n"
    "  P_Shirt1\tTORSO\tPREP\t3, LONGSLEEVE, initialclothing\r\n"
    "\r\n"
    "B_Cap HEAD JOCK -2 UNGIVEABLE\n"
    "Mohawk HAIR STREET 0\n"
    "P_Pants LEGS NERD 300 shortsleeve bogus";

TEST_F(ClothingTest, TheCatalogueReadsHandWrittenLinesIntoTheirTables) {
  CClothingManager& c = Catalogue(kHandCatalogue);
  ASSERT_EQ(c.GetCount(kClothingTorso), 1);
  EXPECT_EQ(c.GetCount(kClothingHead), 1);
  EXPECT_EQ(c.GetCount(kClothingHairTable), 1);
  EXPECT_EQ(c.GetCount(kClothingLegs), 1);
  // The lookup uses lower case while the file has P_Shirt1, so name keys do not depend on case.
  const CClothingItem shirt = c.FindItem(K("p_shirt1"), kClothingTorso);
  EXPECT_EQ(shirt.nameKey, K("P_Shirt1"));
  // The cutscene key is the hash of the name with CS_ in front of it.
  EXPECT_EQ(shirt.cutsceneKey, K("CS_P_Shirt1"));
  EXPECT_EQ(shirt.slot, kClothingTorso);
  EXPECT_EQ(shirt.style, kClothingStylePrep);
  EXPECT_EQ(shirt.warmth, 3);
  EXPECT_EQ(shirt.flags, kClothingLongSleeve | kClothingInitial);
  const CClothingItem cap = c.FindItem(K("B_Cap"), kClothingHead);
  EXPECT_EQ(cap.warmth, -2);
  EXPECT_EQ(cap.flags, kClothingUngiveable);
  // Hair pieces carry slot 0; warmth is stored in a signed byte (300 wraps).
  EXPECT_EQ(c.FindHair(K("Mohawk")).slot, 0);
  // 300 & 0xff is 44, so a warmth too large for the byte loses its high bits and is not clamped.
  EXPECT_EQ(c.FindItem(K("P_Pants"), kClothingLegs).warmth, static_cast<int8_t>(300 & 0xff));
  EXPECT_EQ(c.FindItem(K("P_Pants"), kClothingLegs).flags, kClothingShortSleeve);
  // Collectable: not hair and not UNGIVEABLE; the shirt alone is initial.
  EXPECT_EQ(GetClothingCollectableCount(), 2);
  EXPECT_EQ(GetClothingInitialCount(), 1);
}

TEST_F(ClothingTest, TheWriterTypesTheSameLinesAsAHandWrittenFile) {
  const std::string written = WriteClothsDat({{"P_Shirt1", "TORSO", "PREP", 3, {"LONGSLEEVE"}}});
  // The comma follows the warmth because flags come after it. Catalogue lines end in CR and LF,
  // those of the opinion table in LF alone.
  EXPECT_EQ(written, "# name slot style warmth flags\r\nP_Shirt1\tTORSO\tPREP\t3, LONGSLEEVE\r\n");
  EXPECT_EQ(WriteOpinionTable({{"LIKE", "DISLIKE"}}),
            "# CASUAL STREET UNIFORM NERD PREP GREASER JOCK DROPOUT GIMMICK MASCOT TATTOO\n"
            "LIKE, DISLIKE\n");
}

struct WordCase {
  const char* line;
  int32_t table;  // where the piece lands; -1: refused
  int8_t style;
  uint8_t flags;
};
void PrintTo(const WordCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ClothingWordTest : public ClothingTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(ClothingWordTest, SlotAndStyleWordsAreExactFlagWordsAreNot) {
  const WordCase& w = GetParam();
  CClothingManager& c = Catalogue(std::string(w.line) + "\n");
  int32_t found = -1;
  // The text holds one line, so at most one table has a piece; when none has, found stays at -1,
  // the mark for a refused line.
  for (int32_t t = 0; t < kClothingTableCount; ++t)
    if (c.GetCount(t) == 1) found = t;
  ASSERT_EQ(found, w.table);
  if (found < 0) return;
  EXPECT_EQ(c.GetTable(found)[0].style, w.style);
  EXPECT_EQ(c.GetTable(found)[0].flags, w.flags);
}

// A slot word in the wrong case refuses the line, but a style word in the wrong case only costs
// the style, which becomes -1. An unknown flag word still uses up one of the three places: after
// bogus, shortsleeve and barearm the longsleeve is not read, which leaves 1 | 16. A line without
// warmth is refused, and of the two long names, one letter apart, the longer one is refused.
INSTANTIATE_TEST_SUITE_P(
    Words, ClothingWordTest,
    ::testing::Values(
        WordCase{"a HEAD CASUAL 0", kClothingHead, 0, 0}, WordCase{"a head CASUAL 0", -1, 0, 0},
        WordCase{"a Hair CASUAL 0", -1, 0, 0},
        WordCase{"a RIGHT_WRIST casual 0", kClothingRightWrist, -1, 0},
        WordCase{"a FEET MASCOT 0 LongSleeve BareArm SpecialKiss", kClothingFeet, 9, 2 | 16 | 8},
        // Only three flag words are read.
        WordCase{"a FEET TATTOO 0 bogus shortsleeve barearm longsleeve", kClothingFeet, 10, 1 | 16},
        WordCase{"a FEET TATTOO", -1, 0, 0},
        WordCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa LEGS NERD 1", kClothingLegs, 3, 0},
        WordCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa LEGS NERD 1", -1, 0, 0}),
    [](const ::testing::TestParamInfo<WordCase>& info) {
      return "Case" + std::to_string(info.index);
    });

TEST_F(ClothingTest, AFullTableTakesNoFurtherPieceAndSaysSoOnce) {
  std::vector<ClothRow> rows;
  // The table has room for 100, so hat100 to hat104 are dropped. The log mentions the five in one
  // line, and the shoe still gets in because each slot has its own table.
  for (int i = 0; i < 105; ++i) rows.push_back({"hat" + std::to_string(i), "HEAD", "NERD", 1, {}});
  rows.push_back({"shoe", "FEET", "NERD", 1, {}});
  CClothingManager& c = Catalogue(WriteClothsDat(rows));
  EXPECT_EQ(c.GetCount(kClothingHead), 100);
  EXPECT_EQ(c.GetTable(kClothingHead)[99].nameKey, K("hat99"));
  EXPECT_EQ(c.FindItem(K("hat100"), kClothingHead).nameKey, 0u);
  EXPECT_EQ(c.GetCount(kClothingFeet), 1);
  EXPECT_EQ(CountLines("5 pieces dropped"), 1u);
}

TEST_F(ClothingTest, NoneAndHairAreMadeUpWhenTheCatalogueLacksThem) {
  CClothingManager& c = Catalogue("");
  const CClothingItem none = c.FindItem(K("none"), kClothingLeftWrist);
  EXPECT_EQ(none.nameKey, K("none"));
  // A made-up piece uses its own name as the cutscene key, without the CS_ that pieces from the
  // file get.
  EXPECT_EQ(none.cutsceneKey, K("none"));
  EXPECT_EQ(none.slot, kClothingLeftWrist);
  EXPECT_EQ(none.style, -1);
  EXPECT_EQ(none.flags, kClothingInitial);
  EXPECT_EQ(c.FindItem(K("hair"), kClothingHead).nameKey, K("hair"));
  EXPECT_EQ(c.FindItem(K("other"), kClothingHead), CClothingItem{});
  // The slot is checked before the name: even none gives an empty item for slots 6 and -1.
  EXPECT_EQ(c.FindItem(K("none"), 6), CClothingItem{});
  EXPECT_EQ(c.FindItem(K("none"), -1), CClothingItem{});
}

TEST_F(ClothingTest, AMissingCatalogueIsEmptyWithOneLogLine) {
  InitialiseClothing();
  // A missing file still leaves a manager with empty tables, so the pointer becomes null only
  // after a shutdown.
  ASSERT_NE(GetClothingManager(), nullptr);
  for (int32_t t = 0; t < kClothingTableCount; ++t) EXPECT_EQ(GetClothingManager()->GetCount(t), 0);
  EXPECT_EQ(GetClothingCollectableCount(), 0);
  EXPECT_EQ(CountLines("cannot read Config\\Dat\\Cloths.dat"), 1u);
  ShutdownClothing();
  EXPECT_EQ(GetClothingManager(), nullptr);
}

TEST_F(ClothingTest, OnlyTheLoadBuffersWorthOfAFileIsRead) {
  std::string text = "first HEAD NERD 1\n";
  // The filler is one long comment that ends exactly at the buffer's size, so the late line begins
  // just past what is read.
  text += std::string(kClothingFileMax - text.size(), '#');
  text += "\nlate HEAD NERD 1\n";
  CClothingManager& c = Catalogue(text);
  EXPECT_EQ(c.GetCount(kClothingHead), 1);
  EXPECT_EQ(c.FindItem(K("late"), kClothingHead).nameKey, 0u);
  EXPECT_EQ(CountLines("larger than its load buffer"), 1u);
}

TEST_F(ClothingTest, TheOpinionTableStopsAtItsFifteenRows) {
  std::vector<std::vector<std::string>> rows(17, std::vector<std::string>(11, "neutral"));
  // Row 0 is short on purpose: its three known words are read whatever their case, while the
  // unknown word and the columns that were not given read as -1.
  rows[0] = {"LIKE", "dislike", "Neutral", "odd"};
  rows[14][10] = "DISLIKE";
  rows[15][10] = "LIKE";
  Put("Config/Dat/clthopin.dat", WriteOpinionTable(rows));
  wardrobe_.LoadOpinionTable();
  EXPECT_EQ(wardrobe_.Opinion(0, 0), kClothingOpinionLike);
  EXPECT_EQ(wardrobe_.Opinion(0, 1), kClothingOpinionDislike);
  EXPECT_EQ(wardrobe_.Opinion(0, 2), kClothingOpinionNeutral);
  EXPECT_EQ(wardrobe_.Opinion(0, 3), -1);
  EXPECT_EQ(wardrobe_.Opinion(0, 4), -1);
  // Row 14, column 10 is the last cell the table has. Seventeen rows were written for fifteen
  // factions, hence the two reported as surplus.
  EXPECT_EQ(wardrobe_.Opinion(14, 10), kClothingOpinionDislike);
  EXPECT_EQ(wardrobe_.Opinion(15, 0), -1);
  EXPECT_EQ(CountLines("2 rows past the 15 factions"), 1u);
  // A missing file keeps what the table holds.
  std::filesystem::remove(std::filesystem::path(root_) / "Config/Dat/clthopin.dat");
  wardrobe_.LoadOpinionTable();
  EXPECT_EQ(wardrobe_.Opinion(14, 10), kClothingOpinionDislike);
}

TEST_F(ClothingTest, InitialiseOwnsHairAndTwoBareWristsAndTheCustomOutfit) {
  wardrobe_.Initialise();
  ASSERT_EQ(wardrobe_.ownedCount, 3u);
  EXPECT_EQ(wardrobe_.owned[0].nameKey, K("hair"));
  EXPECT_EQ(wardrobe_.owned[0].slot, kClothingHead);
  EXPECT_EQ(wardrobe_.owned[1].nameKey, K("none"));
  EXPECT_EQ(wardrobe_.owned[1].slot, kClothingLeftWrist);
  EXPECT_EQ(wardrobe_.owned[2].slot, kClothingRightWrist);
  const CClothingOutfit& custom = wardrobe_.outfits[kCustomOutfit];
  EXPECT_EQ(custom.nameKey, K("Custom Outfit"));
  EXPECT_EQ(custom.textKey, K("CLT_CUS_OFIT"));
  EXPECT_EQ(custom.flags, kOutfitDefined | kOutfitCustom | kOutfitOwned);
  // An unused outfit already carries the fixed-pieces flag, so whether an entry is in use shows in
  // kOutfitDefined and not in flags being other than 0.
  EXPECT_EQ(wardrobe_.outfits[0].flags, kOutfitFixedPieces);
  EXPECT_EQ(wardrobe_.currentOutfit, -1);
  EXPECT_EQ(wardrobe_.locks[kClothingLockExitButton], 1);
  EXPECT_EQ(wardrobe_.savedHealthRegenCap, -1.0f);
}

TEST_F(ClothingTest, GivingTwiceKeepsOneEntryAndRemovingTheUnownedChangesNothing) {
  wardrobe_.Initialise();
  COwnedClothing shirt;
  shirt.Set("P_Shirt1", kClothingTorso);
  wardrobe_.GivePiece(shirt, false);
  wardrobe_.GivePiece(shirt, false);
  EXPECT_EQ(wardrobe_.ownedCount, 4u);
  EXPECT_TRUE(wardrobe_.OwnsPiece(shirt));
  COwnedClothing other = shirt;
  other.slot = kClothingLegs;  // the same name in another slot is another piece
  EXPECT_FALSE(wardrobe_.OwnsPiece(other));
  wardrobe_.RemovePiece(other);
  EXPECT_EQ(wardrobe_.ownedCount, 4u);
  COwnedClothing first;
  first.Set("hair", kClothingHead);
  wardrobe_.RemovePiece(first);
  EXPECT_EQ(wardrobe_.ownedCount, 3u);
  // The list was hair, none, none, shirt. Taking out the first moves the rest down one place, so
  // the shirt goes from index 3 to 2 and the order is kept; an index into the list held across a
  // removal is out of date.
  EXPECT_EQ(wardrobe_.owned[2].nameKey, K("P_Shirt1"));
  // A full list takes nothing more.
  for (int i = 0; wardrobe_.ownedCount < kOwnedClothingMax; ++i) {
    COwnedClothing p;
    p.Set(("p" + std::to_string(i)).c_str(), kClothingFeet);
    wardrobe_.GivePiece(p, false);
  }
  COwnedClothing late;
  late.Set("late", kClothingFeet);
  wardrobe_.GivePiece(late, false);
  EXPECT_EQ(wardrobe_.ownedCount, static_cast<uint32_t>(kOwnedClothingMax));
  EXPECT_FALSE(wardrobe_.OwnsPiece(late));
}

TEST_F(ClothingTest, SleevesHideTattoosAndWarmthAddsUp) {
  Catalogue("long TORSO PREP 4 LONGSLEEVE\nshort TORSO PREP 2 SHORTSLEEVE\nhat HEAD NERD -1\n");
  wardrobe_.Initialise();
  // The fields are the name, the arm and the position on it. The short sleeve hides the tattoo at
  // position 0 and leaves the one at position 2; the long sleeve hides both, and a hat hides
  // neither.
  wardrobe_.AddTattoo({K("skull"), 0, 0});
  wardrobe_.AddTattoo({K("rose"), 1, 2});
  COwnedClothing piece;
  piece.Set("hat", kClothingHead);
  wardrobe_.WearPiece(piece);
  EXPECT_EQ(wardrobe_.visibleTattoos, 2);
  piece.Set("short", kClothingTorso);
  wardrobe_.WearPiece(piece);
  EXPECT_EQ(wardrobe_.visibleTattoos, 1);
  // The hat's -1 and the short shirt's 2 give 1. The long shirt replaces the short one in the same
  // slot, so the next sum is -1 + 4 = 3 and not 5.
  EXPECT_EQ(wardrobe_.warmthSum, 1);
  piece.Set("long", kClothingTorso);
  wardrobe_.WearPiece(piece);
  EXPECT_EQ(wardrobe_.visibleTattoos, 0);
  EXPECT_EQ(wardrobe_.warmthSum, 3);
  // A new game's wardrobe counts no warmth of the pieces worn before it.
  wardrobe_.Initialise();
  piece.Set("hat", kClothingHead);
  wardrobe_.WearPiece(piece);
  EXPECT_EQ(wardrobe_.warmthSum, -1);
  piece.Set("long", kClothingTorso);
  wardrobe_.WearPiece(piece);
  // "none" where the catalogue has none is still worn, without a style.
  piece.Set("none", kClothingLeftWrist);
  wardrobe_.WearPiece(piece);
  EXPECT_EQ(wardrobe_.worn[kClothingLeftWrist].nameKey, K("none"));
  EXPECT_EQ(wardrobe_.worn[kClothingLeftWrist].style, -1);
  // Slots outside 0-5 and a freed catalogue change nothing.
  piece.Init(K("hat"), 6);
  wardrobe_.WearPiece(piece);
  ShutdownClothing();
  piece.Set("hat", kClothingTorso);
  wardrobe_.WearPiece(piece);
  // With the manager freed the piece cannot be looked up, so the torso keeps what it wore.
  EXPECT_EQ(wardrobe_.worn[kClothingTorso].nameKey, K("long"));
}

struct StyleCase {
  const char* name;
  int8_t head, torso, legs, feet, wrist;
  int32_t dominant;
};
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

class DominantStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(DominantStyleTest, CountsFourSlotsAndGivesTiesToTheLaterStyle) {
  const StyleCase& s = GetParam();
  CClothingItem set[kClothingSlotCount];
  set[kClothingHead].style = s.head;
  set[kClothingTorso].style = s.torso;
  set[kClothingLegs].style = s.legs;
  set[kClothingFeet].style = s.feet;
  set[kClothingLeftWrist].style = s.wrist;
  set[kClothingRightWrist].style = s.wrist;
  EXPECT_EQ(GetDominantClothingStyle(set), s.dominant);
}

// Prep and jock have two pieces each, and the tie goes to jock because 6 is above 4. Styles 1, 2
// and 9 are counted under 0, so three of them beat one nerd. If the wrists counted, the fifth case
// would tie 0 with 5 at two each and give 5. With no style at all the answer is 7.
INSTANTIATE_TEST_SUITE_P(
    Sets, DominantStyleTest,
    ::testing::Values(StyleCase{"PrepJockTie", 4, 4, 6, 6, -1, 6},
                      StyleCase{"FourCasual", 0, 0, 0, 0, -1, 0},
                      StyleCase{"NoStyleAtAll", -1, -1, -1, -1, -1, 7},
                      StyleCase{"NeutralsTogetherBeatOneNerd", 1, 2, 9, 3, -1, 0},
                      StyleCase{"WristsAreNotCounted", 3, 0, 0, -1, 5, 0},
                      StyleCase{"GreaserOverNeutral", 5, 5, 8, -1, -1, 5}),
    [](const ::testing::TestParamInfo<StyleCase>& info) { return info.param.name; });

TEST_F(ClothingTest, OutfitsAreDefinedWornGivenAndIterated) {
  Catalogue(
      "n_hat HEAD NERD 1\nn_top TORSO NERD 2\nn_pants LEGS NERD 1 UNGIVEABLE\n"
      "c_head HEAD MASCOT 0\nc_body TORSO MASCOT 5\n");
  wardrobe_.Initialise();
  // The six names stand in slot order, the torso at index 1 and the legs at index 4.
  const char* const nerd[6] = {"n_hat", "n_top", "none", "none", "n_pants", "none"};
  const char* const costume[6] = {"c_head", "c_body", "", "", "", ""};
  wardrobe_.DefineOutfit("Nerd", K("T_NERD"), nerd, false);
  wardrobe_.DefineOutfit("Mascot", K("T_MASCOT"), costume, true);
  int32_t index = -1;
  CClothingOutfit* o = wardrobe_.FindOutfit(K("nerd"), &index);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(o->flags, kOutfitDefined | kOutfitFixedPieces);
  EXPECT_EQ(o->pieces[kClothingLegs].nameKey, K("n_pants"));
  EXPECT_EQ(wardrobe_.outfits[1].flags, kOutfitDefined | kOutfitFixedPieces | kOutfitCostume);

  // With true the pieces go on but currentOutfit stays at -1; with false the outfit is also
  // recorded as the one being worn.
  wardrobe_.WearOutfit(K("Nerd"), true);
  EXPECT_EQ(wardrobe_.worn[kClothingTorso].nameKey, K("n_top"));
  EXPECT_EQ(wardrobe_.currentOutfit, -1);
  wardrobe_.WearOutfit(K("Nerd"), false);
  EXPECT_TRUE(wardrobe_.IsWearingOutfit(K("Nerd")));
  EXPECT_EQ(wardrobe_.CurrentOutfitKey(), K("Nerd"));
  // The hat, top and pants give 1 + 2 + 1; none is not in this catalogue and adds nothing.
  EXPECT_EQ(wardrobe_.warmthSum, 4);

  EXPECT_FALSE(wardrobe_.OwnsWholeOutfit(*o));
  wardrobe_.GiveOutfit(K("Nerd"), false, false);
  COwnedClothing pants;
  pants.Init(K("n_pants"), kClothingLegs);
  EXPECT_FALSE(wardrobe_.OwnsPiece(pants));  // ungiveable
  // The pants were not given because they are UNGIVEABLE, and the outfit still counts as whole:
  // such a piece is not held against it.
  EXPECT_TRUE(wardrobe_.OwnsWholeOutfit(*o));
  wardrobe_.GiveOutfit(K("Mascot"), true, false);
  COwnedClothing body;
  body.Init(K("c_body"), kClothingTorso);
  EXPECT_FALSE(wardrobe_.OwnsPiece(body));  // a costume gives its head alone
  body.Init(K("c_head"), kClothingHead);
  EXPECT_TRUE(wardrobe_.OwnsPiece(body));

  std::vector<int32_t> seen;
  wardrobe_.outfitCursor = 0;
  while (wardrobe_.NextOutfit(&index)) seen.push_back(index);
  // Undefined entries between 1 and the custom outfit are stepped over. At the end the cursor
  // becomes -1, so it must be set again before another walk.
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, kCustomOutfit}));
  EXPECT_EQ(wardrobe_.outfitCursor, -1);
  seen.clear();
  wardrobe_.outfitCursor = kCustomOutfit;
  while (wardrobe_.PrevOwnedOutfit(&index)) seen.push_back(index);
  // Nerd is absent although its pieces are owned: it was given with the second argument false and
  // Mascot with true. Owning an outfit is a mark of its own, separate from owning its pieces.
  EXPECT_EQ(seen, (std::vector<int32_t>{kCustomOutfit, 1}));
  seen.clear();
  wardrobe_.ownedCursor = 0;
  while (wardrobe_.NextOwnedInSlot(kClothingHead, &index)) seen.push_back(index);
  EXPECT_EQ(seen.size(), 3u);  // hair, n_hat, c_head
}

TEST_F(ClothingTest, BackupAndRestoreTakeAFixedOutfitsOwnPieces) {
  Catalogue("a TORSO NERD 1\nb TORSO PREP 2\nh1 HAIR CASUAL 0\n");
  wardrobe_.Initialise();
  const char* const set[6] = {"", "a", "", "", "", ""};
  wardrobe_.DefineOutfit("O", 0, set, false);
  wardrobe_.WearOutfit(K("O"), false);
  wardrobe_.SetHair(K("h1"));
  COwnedClothing b;
  b.Set("b", kClothingTorso);
  // Wearing a single piece over an outfit leaves currentOutfit as it was, so from here on the
  // torso and the recorded outfit disagree.
  wardrobe_.WearPiece(b);  // the outfit index stays
  CClothingBackup backup;
  wardrobe_.Backup(backup);
  EXPECT_EQ(backup.outfit, 0);
  // The torso wears b, yet the backup holds a: for an outfit with fixed pieces the outfit's own
  // pieces are saved. The hair is kept apart from the outfit and is saved as worn.
  EXPECT_EQ(backup.worn[kClothingTorso].nameKey, K("a"));
  EXPECT_EQ(backup.hair.nameKey, K("h1"));
  wardrobe_.currentOutfit = -1;
  wardrobe_.hair.Clear();
  wardrobe_.Restore(backup);
  EXPECT_EQ(wardrobe_.currentOutfit, 0);
  EXPECT_EQ(wardrobe_.worn[kClothingTorso].nameKey, K("a"));
  EXPECT_EQ(wardrobe_.hair.nameKey, K("h1"));
  // With no outfit in the backup, Restore puts the saved pieces on one by one, so b comes back and
  // no outfit is recorded.
  backup.outfit = -1;
  backup.worn[kClothingTorso].nameKey = K("b");
  wardrobe_.Restore(backup);
  EXPECT_EQ(wardrobe_.worn[kClothingTorso].nameKey, K("b"));
  EXPECT_FALSE(wardrobe_.IsWearingAnyOutfit());
}

TEST_F(ClothingTest, LockWordsAreOutfitOrASlotAndNothingElse) {
  wardrobe_.Initialise();
  wardrobe_.SetLock("OUTFIT", true);
  wardrobe_.SetLock("LEGS", true);
  wardrobe_.SetStoreLock("HEAD", true);
  wardrobe_.SetStoreLock("OUTFIT", true);
  wardrobe_.SetLock("outfit", true);
  wardrobe_.SetLock("HAIR", true);
  wardrobe_.SetExitButton(false);
  // Places 0 to 5 are the slots and 6 is OUTFIT; 7 to 12 and 13 are the same for the store, and 14
  // is the exit button. The ones are therefore LEGS, OUTFIT, the store's HEAD and the store's
  // OUTFIT. HAIR is no lock word and changes nothing.
  const uint8_t want[kClothingLockCount] = {0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0};
  EXPECT_EQ(std::memcmp(wardrobe_.locks, want, sizeof want), 0);
}

TEST_F(ClothingTest, TheHeadHeightFactorFollowsTheHat) {
  Catalogue("SP_Fries_H HEAD GIMMICK 0\nC_CanadaHat HEAD GIMMICK 0\nSP_DM_H HEAD GIMMICK 0\n");
  wardrobe_.Initialise();
  const std::pair<const char*, float> cases[] = {
      {"SP_Fries_H", 1.7f}, {"C_CanadaHat", 1.35f}, {"SP_DM_H", 1.2f}, {"hair", 1.0f}};
  // Each piece replaces the one before it, so ending on plain hair also shows the factor coming
  // back down to 1.
  for (const auto& [hat, factor] : cases) {
    COwnedClothing h;
    h.Set(hat, kClothingHead);
    wardrobe_.WearPiece(h);
    EXPECT_EQ(wardrobe_.GetHeadHeightFactor(), factor) << hat;
  }
}

// A wardrobe with every saved field set away from its start.
void FillWardrobe(CClothingInventory& w) {
  w.Initialise();
  for (int32_t i = 0; i < kClothingSlotCount; ++i)
    w.worn[i] = {K("w") + static_cast<uint32_t>(i), 7u + static_cast<uint32_t>(i),
                 static_cast<uint8_t>(i),           3,
                 static_cast<int8_t>(-i),           0x21};
  // Initialise has already put three pieces in the list, so these fifty follow at index 3 and the
  // count is 53.
  for (int32_t i = 0; i < 50; ++i) w.owned[3 + i].Init(1000u + static_cast<uint32_t>(i), 4);
  w.ownedCount = 53;
  w.hair = {K("hair1"), 5, 0, 1, 0, 0};
  w.outfits[3].nameKey = K("o3");
  w.outfits[3].textKey = K("t3");
  w.outfits[3].pieces[2] = {9, 9, 2, 7, 1, 4};
  w.outfits[3].flags = kOutfitDefined | kOutfitOwned;
  w.currentOutfit = 3;
  for (int32_t i = 0; i < 5; ++i) w.AddTattoo({K("t") + static_cast<uint32_t>(i), i & 1, i % 3});
  // The pieces were written straight into the array, past WearPiece, so the warmth sum and the
  // visible tattoos have to be counted again.
  w.RecountWornValues();
}

TEST_F(ClothingTest, ASavedWardrobeReadsBackFieldForField) {
  CClothingInventory saved;
  FillWardrobe(saved);
  std::vector<uint8_t> section(kClothingSaveSize, 0);
  saved.Save(section.data());
  CClothingInventory loaded;
  loaded.Initialise();
  // 0xe0 sets the three high bits, which the save does not carry. Load replaces the low five and
  // keeps these, so outfit 3 ends with both and is left out of the plain comparison below.
  loaded.outfits[3].flags = 0xe0;  // bits above the saved five are kept
  ASSERT_TRUE(loaded.Load(section.data()));
  for (int32_t i = 0; i < kClothingSlotCount; ++i) EXPECT_EQ(loaded.worn[i], saved.worn[i]);
  ASSERT_EQ(loaded.ownedCount, saved.ownedCount);
  // The loop runs over the whole list and not just the owned part, so entries past the count must
  // match as well.
  for (int32_t i = 0; i < kOwnedClothingMax; ++i) {
    EXPECT_EQ(loaded.owned[i].nameKey, saved.owned[i].nameKey);
    EXPECT_EQ(loaded.owned[i].slot, saved.owned[i].slot);
  }
  EXPECT_EQ(loaded.hair, saved.hair);
  for (int32_t i = 0; i < kOutfitCount; ++i) {
    EXPECT_EQ(loaded.outfits[i].nameKey, saved.outfits[i].nameKey);
    EXPECT_EQ(loaded.outfits[i].textKey, saved.outfits[i].textKey);
    for (int32_t j = 0; j < kClothingSlotCount; ++j)
      EXPECT_EQ(loaded.outfits[i].pieces[j], saved.outfits[i].pieces[j]);
    if (i != 3) EXPECT_EQ(loaded.outfits[i].flags, saved.outfits[i].flags);
  }
  EXPECT_EQ(loaded.outfits[3].flags, 0xe0 | kOutfitDefined | kOutfitOwned);
  EXPECT_EQ(loaded.currentOutfit, 3);
  ASSERT_EQ(loaded.tattooCount, saved.tattooCount);
  for (int32_t i = 0; i < kTattooMax; ++i) {
    EXPECT_EQ(loaded.tattoos[i].nameKey, saved.tattoos[i].nameKey);
    EXPECT_EQ(loaded.tattoos[i].arm, saved.tattoos[i].arm);
    EXPECT_EQ(loaded.tattoos[i].position, saved.tattoos[i].position);
  }
  EXPECT_EQ(loaded.warmthSum, saved.warmthSum);
  EXPECT_EQ(loaded.visibleTattoos, saved.visibleTattoos);
}

TEST_F(ClothingTest, TheSavedBytesMatchTheWriterAndTheHandLaidHeader) {
  CClothingInventory w;
  FillWardrobe(w);
  std::vector<uint8_t> section(kClothingSaveSize, 0);
  w.Save(section.data());
  // By hand: the header, the first worn piece and the counts at their offsets.
  const uint8_t header[24] = {2,    0, 0, 0, 0x8c, 0x1d, 0, 0, 6,  0, 0, 0,
                              0x77, 1, 0, 0, 35,   0,    0, 0, 40, 0, 0, 0};
  EXPECT_EQ(std::memcmp(section.data(), header, 24), 0);
  const uint32_t w0 = K("w");
  const uint8_t worn0[12] = {
      uint8_t(w0), uint8_t(w0 >> 8), uint8_t(w0 >> 16), uint8_t(w0 >> 24), 7, 0, 0, 0, 0, 3, 0,
      0x21};
  EXPECT_EQ(std::memcmp(section.data() + 24, worn0, 12), 0);
  // The owned count sits behind the 24 header bytes, six worn pieces of 12 bytes and 375 owned
  // entries of 8: 24 + 72 + 3000 = 3096.
  EXPECT_EQ(section[3096], 53);
  EXPECT_EQ(section[6052], 3);
  // The tattoo count follows the current outfit at 6052 and forty tattoos of 12 bytes: 6052 + 4 +
  // 480 = 6536.
  EXPECT_EQ(section[6536], 5);

  // The writer builds the section from plain values without using Save, so comparing the two also
  // covers unused entries and reserved bytes. A change to the layout has to be made on both sides.
  ClothingSaveImage image;
  for (int32_t i = 0; i < kClothingSlotCount; ++i) {
    const CClothingItem& p = w.worn[i];
    image.worn[i] = {p.nameKey,        p.cutsceneKey,     p.slot,
                     uint8_t(p.style), uint8_t(p.warmth), p.flags};
  }
  for (uint32_t i = 0; i < w.ownedCount; ++i)
    image.owned.push_back({w.owned[i].nameKey, w.owned[i].slot});
  image.hair = {w.hair.nameKey, w.hair.cutsceneKey, w.hair.slot, uint8_t(w.hair.style), 0, 0};
  for (int32_t i = 0; i < kOutfitCount; ++i) {
    image.outfits[i].key = w.outfits[i].nameKey;
    image.outfits[i].textKey = w.outfits[i].textKey;
    image.outfits[i].flags = w.outfits[i].flags;
    for (int32_t j = 0; j < kClothingSlotCount; ++j) {
      const CClothingItem& p = w.outfits[i].pieces[j];
      image.outfits[i].pieces[j] = {p.nameKey,        p.cutsceneKey,     p.slot,
                                    uint8_t(p.style), uint8_t(p.warmth), p.flags};
    }
  }
  image.currentOutfit = 3;
  for (uint32_t i = 0; i < w.tattooCount; ++i)
    image.tattoos.push_back({w.tattoos[i].nameKey, w.tattoos[i].arm, w.tattoos[i].position});
  EXPECT_EQ(WriteClothingSaveSection(image), section);
}

struct BadSection {
  const char* name;
  size_t at;
  uint8_t value;
};
void PrintTo(const BadSection& b, std::ostream* os) { *os << b.name; }

class BadClothingSectionTest : public ::testing::TestWithParam<BadSection> {};

TEST_P(BadClothingSectionTest, LeavesTheWardrobeUnchanged) {
  plat::SetLogMuted(true);
  ClothingSaveImage image;
  image.owned = {{K("x"), 1}};
  image.currentOutfit = 2;
  std::vector<uint8_t> bytes = WriteClothingSaveSection(image);
  // The section is valid up to this line, so a refusal can only come from the one byte changed
  // here.
  bytes[GetParam().at] = GetParam().value;
  CClothingInventory w;
  // A fresh wardrobe owns 3 pieces and has no outfit, while the image has 1 piece and outfit 2, so
  // a load that stopped halfway would show.
  w.Initialise();
  EXPECT_FALSE(w.Load(bytes.data()));
  EXPECT_EQ(w.ownedCount, 3u);
  EXPECT_EQ(w.currentOutfit, -1);
  plat::SetLogMuted(false);
}

// Each header word must match exactly, so too small a number is refused like too large a one: 34
// outfits fail, and so does 0x78, which makes 376 owned pieces. Reserved bytes must be 0 from
// offset 6540 to the last byte of the section at 7563.
INSTANTIATE_TEST_SUITE_P(
    Sections, BadClothingSectionTest,
    ::testing::Values(BadSection{"Version1", 0, 1}, BadSection{"Size", 4, 0x8d},
                      BadSection{"Slots", 8, 7}, BadSection{"Owned", 12, 0x78},
                      BadSection{"Outfits", 16, 34}, BadSection{"Tattoos", 20, 41},
                      BadSection{"FirstReserved", 6540, 1}, BadSection{"LastReserved", 7563, 1}),
    [](const ::testing::TestParamInfo<BadSection>& info) { return std::string(info.param.name); });

TEST_F(ClothingTest, CountsPastTheListsRoomAreClampedOnLoad) {
  ClothingSaveImage image;
  // These counts are in the body, not in the header, and a bad one does not refuse the section.
  // 5000 pieces are cut to the list's size and 41 tattoos to 40, while outfit 35, one past the
  // last index of 34, becomes -1. The three corrections share one log line.
  image.ownedCount = 5000;
  image.tattooCount = 41;
  image.currentOutfit = 35;
  const std::vector<uint8_t> bytes = WriteClothingSaveSection(image);
  wardrobe_.Initialise();
  ASSERT_TRUE(wardrobe_.Load(bytes.data()));
  EXPECT_EQ(wardrobe_.ownedCount, static_cast<uint32_t>(kOwnedClothingMax));
  EXPECT_EQ(wardrobe_.tattooCount, static_cast<uint32_t>(kTattooMax));
  EXPECT_EQ(wardrobe_.currentOutfit, -1);
  EXPECT_EQ(CountLines("out of range; clamped"), 1u);
}

}  // namespace

namespace {

TEST(ClothingStateTest, TheHashSeesTheWardrobeAndTheResetClearsIt) {
  // The wardrobe here is the shared one and may hold what an earlier test left, so the reference
  // hash is taken after a reset.
  CClothingInventory::ResetState();
  const uint64_t start = CClothingInventory::HashState(1);
  CClothingInventory::Get().Initialise();
  const uint64_t initialised = CClothingInventory::HashState(1);
  EXPECT_NE(initialised, start);
  COwnedClothing piece;
  piece.Set("P_Shirt1", kClothingTorso);
  CClothingInventory::Get().GivePiece(piece, false);
  EXPECT_NE(CClothingInventory::HashState(1), initialised);
  // The exit button, the loaded catalogue and the pending rebuild are all changed first, so the
  // checks after the reset have something to find.
  CClothingInventory::Get().SetExitButton(false);
  InitialiseClothing();
  RequestClothingRebuild();
  CClothingInventory::ResetState();
  EXPECT_EQ(CClothingInventory::HashState(1), start);
  EXPECT_EQ(GetClothingManager(), nullptr);
  EXPECT_FALSE(ClothingRebuildRequested());
}

}  // namespace
