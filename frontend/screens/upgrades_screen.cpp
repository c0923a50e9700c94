/*
 * Turns mission passes and class grades into upgrade flags, then lists the chosen category's
 * upgrades under their headings, with a locked text for those not yet earned. Open computes the
 * flags before it builds any rows, because the row text depends on them. Changing category
 * rebuilds the rows from the same flags. The list points into a heap array owned by the screen, so
 * the list is reset before that array is freed on closing.
 */
#include "frontend/screens/upgrades_screen.h"

#include <cstdio>
#include <cstring>

#include "app/core/enum_names.h"
#include "app/core/user_input.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "peds/player_slot.h"
#include "story/missions/mission_mgr.h"
#include "story/save/upgrades_save.h"

namespace {

// The name tables are indexed with these counts, so a mismatch has to stop the build.
static_assert(kUpgradeCount == kEnumUpgradeCount &&
              kUpgradeHeadingCount == kEnumUpgradeHeadingCount);

const char* Heading(int32_t h) {
  return EnumNameOfIndex(EnumTable::kUpgradeHeadings, static_cast<uint32_t>(h));
}

// Position matters: entry i sets upgrade flag i, so these take flags 0 to 5.
constexpr const char* kFightingMissions[] = {"1_06_01", "1_06_02", "1_06_03",
                                             "1_06_04", "1_06_07", "1_06_08"};

// The player slot's grade per class, in this order, and the first flag of
// each class's five.
struct ClassFlags {
  int32_t gradeSlot;
  int32_t firstFlag;
};
// Each pair covers five flags from firstFlag on: {2, 27} stands for flags 27 to 31.
constexpr ClassFlags kClasses[] = {{0, 6},  {1, 22}, {2, 27}, {3, 32}, {4, 37},
                                   {5, 42}, {6, 47}, {7, 52}, {8, 57}, {9, 62}};
constexpr int32_t kGymGradeSlot = 0;
constexpr int kNameSize = 128;
const CColourRGBA kRuleColour{140, 184, 189, 255};

const char16_t* TextOf(HashID key) {
  const char16_t* text = CTextDatabase::LookupByHash(key);
  return text ? text : u"";
}

bool FightingMissionComplete(const char* name) {
  const CMissionStatus* s =
      CMissionMgr::GetMissionStatus(CMissionMgr::FindMission(ComputeNameHash(name)));
  // Asks whether the mission was ever passed. A name that finds no status counts as not complete.
  return s != nullptr && s->passes > 0;
}

}  // namespace

const char* GetUpgradeName(int32_t index) {
  return EnumNameOfIndex(EnumTable::kUpgrades, static_cast<uint32_t>(index));
}

int32_t FindUpgrade(const char* name) { return EnumIndexOfName(EnumTable::kUpgrades, name); }

// The range-checked form of Heading, giving null outside the table.
const char* GetUpgradeHeadingName(int32_t heading) {
  return heading >= 0 && heading < kUpgradeHeadingCount ? Heading(heading) : nullptr;
}

// Adds one per passed mission and one per grade step, 11 at most. Four missions and grade 3 give
// 7, since grade 3 exceeds the thresholds 0, 1 and 2.
int32_t CountFightingUpgrades() {
  int32_t count = 0;
  for (const char* m : kFightingMissions) count += FightingMissionComplete(m) ? 1 : 0;
  const int32_t grade = CPlayerSlot::GetClassGrade(kGymGradeSlot);
  for (int32_t threshold = 0; threshold < 5; ++threshold) count += grade > threshold ? 1 : 0;
  return count;
}

// Writes both true and false, so running it again also clears flags that no longer hold. Grade 3
// for the class at flag 27 sets 27 to 29 and clears 30 and 31.
void ComputeUpgradeFlags() {
  for (int32_t i = 0; i < 6; ++i)
    CUpgradeFlags::Set(i, FightingMissionComplete(kFightingMissions[i]));
  for (const ClassFlags& c : kClasses) {
    const int32_t grade = CPlayerSlot::GetClassGrade(c.gradeSlot);
    for (int32_t threshold = 0; threshold < 5; ++threshold)
      CUpgradeFlags::Set(c.firstFlag + threshold, grade > threshold);
  }
}

int32_t BuildUpgradeRows(int32_t category, const int32_t headingAt[kUpgradeHeadingCount],
                         CUpgradeItem* rows, int32_t capacity, int32_t* selection) {
  const bool fighting = category == kUpgradeFighting;
  // Each category is a run through the upgrade numbers. Fighting takes 13 rows, two headings and
  // upgrades 0 to 10; classes start at upgrade 22 with heading 2 and take 54, nine headings and 45
  // upgrades.
  int32_t upgrade = fighting ? 0 : 22;
  int32_t heading = fighting ? 0 : 2;
  const int32_t want = fighting ? 13 : 54;
  const int32_t total = want < capacity ? want : capacity;
  const HashID locked = ComputeNameHash("LOCKED");
  int32_t count = 0;
  *selection = -1;
  // A layout whose headings never meet the walk runs out of upgrades instead.
  while (count < total && upgrade < kUpgradeCount) {
    CUpgradeItem& row = rows[count++];
    // A heading uses up a row but not an upgrade, so the same upgrade comes round again for the
    // next row. Only the next heading is compared, so positions must ascend within a category; one
    // already passed holds back those after it.
    if (heading < kUpgradeHeadingCount && upgrade == headingAt[heading]) {
      row.selectable = 0;
      row.kind = 0;
      row.text = ComputeNameHash(Heading(heading));
      ++heading;
      continue;
    }
    row.selectable = 1;
    row.kind = 1;
    row.text = CUpgradeFlags::Get(upgrade) ? ComputeNameHash(GetUpgradeName(upgrade)) : locked;
    // count has already moved on, so this row is count - 1. With a heading in row 0, the first
    // selection is row 1.
    if (*selection < 0) *selection = count - 1;
    ++upgrade;
  }
  return count;
}

// ---- the screen -------------------------------------------------------------

void FEUpgrades::CUpgradeItem::GetExtent(TextBox* rect, float x, float width) {
  // Must pick the style by kind just as Draw does, so the measured height fits the printed text.
  const FETextStyle style =
      owner ? (kind == 0 ? owner->headingStyle : owner->dataStyle) : FETextStyle{};
  ApplyFETextStyle(style);
  CTextFont::State().wrapLeftX = x + width;
  *rect = CTextFont::GetStringExtent(x, 0.0f, TextOf(text));
}

void FEUpgrades::CUpgradeItem::Draw(float x, float y, float, float, bool) {
  if (!owner) return;
  if (kind == 0)
    PrintHighlightedRow(x, y, TextOf(text), owner->headingStyle);
  else
    PrintFrontEndTextAt(x + 5.0f, y, TextOf(text), owner->dataStyle);
}

FEUpgrades::FEUpgrades() {
  // Until the layout says otherwise each heading stands before its run.
  const int32_t runStarts[kUpgradeHeadingCount] = {0, 6, 22, 27, 32, 37, 42, 47, 52, 57, 62};
  for (int32_t h = 0; h < kUpgradeHeadingCount; ++h) headingAt[h] = runStarts[h];
}

// Covers a screen destroyed while still open; after Close the pointer is null and the delete does
// nothing.
FEUpgrades::~FEUpgrades() { delete[] rows; }

void FEUpgrades::Load(Archive& archive) {
  FrontEndScreen::Load(archive);
  char text[kNameSize] = {};
  if (archive.ReadString(text, sizeof text, "HeadingStyle")) headingStyle.Parse(text);
  if (archive.ReadString(text, sizeof text, "DataStyle")) dataStyle.Parse(text);
  // A heading that is absent from the layout or names an unknown upgrade keeps the position set in
  // the constructor.
  for (int32_t h = 0; h < kUpgradeHeadingCount; ++h) {
    char name[kNameSize] = {};
    if (!archive.ReadString(name, sizeof name, Heading(h))) continue;
    const int32_t at = FindUpgrade(name);
    if (at >= 0)
      headingAt[h] = at;
    else
      std::fprintf(stderr, "upgrades: heading %s names no upgrade (%s)\n", Heading(h), name);
  }
  categories.Load(archive);
  list.Load(archive);
}

void FEUpgrades::Open() {
  categories.Clear();
  // The selected index is passed on as the category number, so the order of these two entries
  // matters.
  categories.AddItemByName("FIGHTING");
  categories.AddItemByName("CLASSES");
  ComputeUpgradeFlags();
  // Frees the rows of an earlier Open that was not followed by Close.
  delete[] rows;
  rows = new CUpgradeItem[kUpgradeRowCapacity];
  for (int32_t r = 0; r < kUpgradeRowCapacity; ++r) rows[r].owner = this;
  RebuildRows();
}

void FEUpgrades::Close() {
  // The list holds pointers into rows, so it is emptied before the array goes.
  list.Reset();
  delete[] rows;
  rows = nullptr;
  rowCount = 0;
}

void FEUpgrades::RebuildRows() {
  list.Reset();
  rowCount = 0;
  if (!rows) return;
  int32_t selection = -1;
  rowCount =
      BuildUpgradeRows(categories.GetSelected(), headingAt, rows, kUpgradeRowCapacity, &selection);
  for (int32_t r = 0; r < rowCount; ++r) list.AddItem(&rows[r]);
  // Set after the rows are added; it stays -1 if no upgrade row was built.
  list.selected = selection;
}

// Back is handled first. A category step replaces scrolling for that update, since the rows have
// just been rebuilt.
bool FEUpgrades::Update() {
  if (LeaveScreenOnBack()) return false;
  if (StepCategoryBar(categories))
    RebuildRows();
  else
    ScrollListByPad(list);
  return false;
}

void FEUpgrades::Render() {
  DrawCentredBar(320.0f, 440.0f, 110.0f, kRuleColour, 2.0f);
  DrawCentredBar(320.0f, 440.0f, 394.0f, kRuleColour, 2.0f);
  categories.Render();
  list.Render(0.0f, 0.0f, false);
  DrawHelpLine("FEU_CONTROLS");
}
