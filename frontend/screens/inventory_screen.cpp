/*
 * Shows what the player carries in four groups and lets one group's strip of icons be browsed.
 * Open and each change of group call Recount, which fills the entries through
 * CollectInventoryEntries; Update and Render then work on that copy. In mode 0 the input drives
 * the group bar, in mode 1 it moves the selection along the strip, and Render draws both from the
 * same state. Counts, names and money are looked up afresh at each Render, but the list of entries
 * is not.
 */
#include "frontend/screens/inventory_screen.h"

#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "frontend/front_end_textures.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "gameplay/collectibles.h"
#include "gameplay/player_items.h"
#include "gameplay/weapon_inventory.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "render/render_services.h"
#include "services/hud_service.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"

namespace {
constexpr int kCentre = 2, kSmall = 1;
constexpr int kPadCircle = 8;
constexpr int kBracketTexture = 7;
constexpr uint32_t kObjectKindOffset = 24;
constexpr uint32_t kMaxCarriedOffset = 52;
constexpr int32_t kCarriedWeapon = 1;
constexpr int32_t kGiftKind = 3;
const CColourRGBA kRuleColour{140, 184, 189, 255};
const CColourRGBA kBracketTint{60, 60, 60, 140};
const CColourRGBA kIconLit{215, 215, 215, 255};
const CColourRGBA kIconDim{215, 215, 215, 96};
// Both key tables are indexed by InventoryGroup, so their order must match that enum.
constexpr const char* kGroupKeys[4] = {"FEI_SEL_WEAPONS", "FEI_SEL_GIFTS", "FEI_SEL_MISOBJ",
                                       "FEI_SEL_CLCTBLS"};
constexpr const char* kEmptyKeys[4] = {"FEI_NO_WEAPONS", "FEI_NO_GIFTS", "FEI_NO_MISOBJ",
                                       "FEI_NO_CLCTBLS"};

float ScaleX() { return CPreferences::s_scale2D[kScale2DX]; }
float ScaleY() { return CPreferences::s_scale2D[kScale2DY]; }
// True while the direction is down on pad 0 and the menu repeat allows another step.
bool Due(int direction) { return GetMenuPadInput(0).nav[direction] && IsMenuInputRepeatDue(0); }

void Quad(const NiTexture* texture, float left, float top, float right, float bottom, float u0,
          float u1, const CColourRGBA& colour) {
  // A missing texture draws nothing. Passing u0 greater than u1 mirrors the picture from left to
  // right.
  if (!texture) return;
  DrawGlyphQuad(texture, left, top, right, bottom, u0, 0.0f, u1, 1.0f, colour, 0.0f, 0);
}

// The count the attributes of a weapon's ammunition (or an item) give; 1
// when there are none.
int32_t AttributeCount(int32_t model) {
  ObjectButes* set = CModelInfo::GetObjectButes(model);
  if (!set) return 1;
  set->Resolve();
  const int32_t ammo = set->WeaponModelIndex();
  // A weapon with separate ammunition takes its count from the ammunition's attributes. A negative
  // index, or one naming the model itself, keeps the model's own set.
  if (ammo >= 0 && ammo != model) {
    const ObjectButes* ammoSet = CModelInfo::GetObjectButes(ammo);
    if (!ammoSet) return 1;
    set = const_cast<ObjectButes*>(ammoSet);
  }
  return set->I32(kMaxCarriedOffset);
}

// Gives an empty string, not null, when the model or its text is not found, so the result can be
// pushed as a text parameter directly.
const char16_t* ModelName(int32_t model) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  const char16_t* text = info ? CTextDatabase::LookupByHash(info->nameKey) : nullptr;
  return text ? text : u"";
}

// The collectibles whose item and description keys are fixed.
const char* CollectibleItemKey(int32_t kind) {
  switch (kind) {
    case kCollectibleGnome:
      return "Item_Gnome";
    case kCollectiblePumpkin:
      return "Item_Pumpkin";
    case kCollectibleTombstone:
      return "Item_Tombstone";
    default:
      // Render then uses the name of the model itself.
      return nullptr;
  }
}
const char* CollectibleDescriptionKey(int32_t kind) {
  switch (kind) {
    case kCollectibleGnome:
      return "Desc_Gnome";
    case kCollectiblePumpkin:
      return "Desc_Pumpkin";
    case kCollectibleTombstone:
      return "Desc_Tombstone";
    default:
      return nullptr;
  }
}

int32_t PlayerMoney() {
  const CPlayerPed* player = FindPlayerPed();
  return player ? static_cast<int32_t>(player->money) : 0;
}
}  // namespace

int32_t InventoryObjectKind(int32_t model) {
  const ObjectButes* set = CModelInfo::GetObjectButes(model);
  // A model without attributes gives 0, which is neither a carried weapon nor a gift, so a held
  // item of that sort is listed with the mission objects.
  return set ? set->I32(kObjectKindOffset) : 0;
}

int32_t CollectInventoryEntries(int32_t group, InventoryEntry* out, int32_t capacity) {
  int32_t n = 0;
  switch (group) {
    case kInventoryWeapons: {
      CWeaponInventory* inventory = CWeaponInventory::PlayerInventory();
      if (!inventory) break;
      // The walk uses the inventory's own cursor, so it has to be rewound first. It is rewound
      // again afterwards rather than left where the walk stopped.
      inventory->SetCursor(0);
      for (CWeaponSlot* slot = inventory->NextSlot(); slot && n < capacity;
           slot = inventory->NextSlot())
        if (InventoryObjectKind(slot->model) == kCarriedWeapon) out[n++].model = slot->model;
      inventory->SetCursor(0);
      break;
    }
    case kInventoryGifts:
    case kInventoryMissionObjects:
      for (int32_t i = 0;
           i < kPlayerItemsSavedCounts && i < CPlayerItems::ItemRangeCount() && n < capacity; ++i) {
        const int32_t model = CPlayerItems::FirstItemModel() + i;
        // The item's index and its model differ only by FirstItemModel, and items with a zero
        // count are left out.
        if (CPlayerItems::GetCount(model) == 0) continue;
        const bool gift = InventoryObjectKind(model) == kGiftKind;
        // Each held item falls into exactly one of the two groups. Kind 3 passes for gifts (true
        // against true) and is skipped for mission objects (true against false); any other kind
        // does the reverse.
        if (gift != (group == kInventoryGifts)) continue;
        out[n].model = model;
        out[n++].itemIndex = i;
      }
      break;
    case kInventoryCollectibles:
      for (int32_t kind = 0; kind < kCollectibleKinds && n < capacity; ++kind)
        if (CCollectiblesMgr::CountCollectedOfType(kind) > 0) {
          out[n].kind = kind;
          out[n++].model = CCollectiblesMgr::GetModelForType(kind);
        }
      break;
    default:
      break;
  }
  return n;
}

void FEInventory::Load(Archive& archive) {
  FrontEndScreen::Load(archive);
  categories.Load(archive);
  // The rows are cleared before they are added, so that a repeated load does not double them.
  // Their order matters, because the selected row's index is used as the InventoryGroup.
  categories.Clear();
  for (const char* key : kGroupKeys) categories.AddItemByName(key);
  const auto number = [&](const char* key, float* out) {
    float v = 0.0f;
    if (archive.ReadFloat(&v, key)) *out = v;
  };
  // Zero and negative values are refused because Render divides by perRow and rows; the default of
  // 1 then stays.
  const auto whole = [&](const char* key, int32_t* out) {
    int32_t v = 0;
    if (archive.ReadInt(&v, key) && v > 0) *out = v;
  };
  number("Display StartX", &displayX);
  number("Display StartY", &displayY);
  number("Display Width", &displayWidth);
  number("Display Height", &displayHeight);
  number("Icon Width", &iconWidth);
  number("Icon Height", &iconHeight);
  whole("Display Per Row", &perRow);
  whole("Number Of Rows Displayed", &rows);
  number("LeftArrowXOffset", &leftArrowX);
  number("LeftArrowYOffset", &leftArrowY);
  number("RightArrowXOffset", &rightArrowX);
  number("RightArrowYOffset", &rightArrowY);
  number("ArrowWidth", &arrowWidth);
  number("ArrowHeight", &arrowHeight);
  ReadLayoutRecord(archive, "GroupNoItemsPosInfo", &noItemsPos);
  ReadLayoutRecord(archive, "GroupHeadingPosInfo", &headingPos);
  ReadLayoutRecord(archive, "GroupHeadingStyle", &headingStyle);
}

void FEInventory::Recount() {
  itemCount = CollectInventoryEntries(categories.GetSelected(), entries, kInventoryItemCapacity);
}

void FEInventory::Open() {
  // Fills the bar if it has no rows yet, since the group choice depends on them.
  if (categories.GetCount() == 0)
    for (const char* key : kGroupKeys) categories.AddItemByName(key);
  selected = 0;
  firstVisible = 0;
  mode = 0;
  // The bar goes back to its start before Recount, which reads the selected group from it.
  categories.ResetSelection();
  Recount();
}

// Expects a step of -1, 0 or 1, because the window follows by a single cell. With 5 per row and
// cells 0 to 4 showing, going from 4 to 5 makes firstVisible 1, so cells 1 to 5 show. A step past
// either end changes nothing and returns false. firstVisible fits its 8 bits because a group lists
// at most 96 entries.
bool FEInventory::StepSelection(int32_t step) {
  const int32_t next = selected + step;
  if (step == 0 || next < 0 || next >= itemCount) return false;
  selected = next;
  if (selected < firstVisible)
    --firstVisible;
  else if (selected > firstVisible + perRow - 1)
    ++firstVisible;
  return true;
}

bool FEInventory::Update() {
  if (mode == 0) {
    if (LeaveScreenOnBack()) return false;
    if (StepCategoryBar(categories)) {
      // The old position belongs to the previous group's entries and could lie beyond the end of
      // the new list.
      selected = 0;
      firstVisible = 0;
      Recount();
    } else if (IsMenuAcceptPressed(0) && itemCount > 0) {
      RequestNavSound();
      mode = 1;
      categories.greyed = 1;
    }
    return false;
  }
  // Left wins if both directions are down. The repeat delay restarts only after a real move, not
  // when the selection is stopped at an end.
  if (StepSelection(Due(kMenuLeft) ? -1 : Due(kMenuRight) ? 1 : 0)) StartMenuInputRepeat(0);
  // In this mode the button returns to the group bar; leaving the screen is handled only in mode
  // 0.
  if (IsPadButtonBeingPressed(kPadCircle, 0)) {
    RequestNavSound();
    mode = 0;
    categories.greyed = 0;
  }
  return false;
}

void FEInventory::Render() {
  DrawCentredBar(320.0f, 440.0f, 110.0f, kRuleColour, 2.0f);
  categories.Render();
  // The panel: two rules and the brackets at its sides.
  DrawCentredBar(320.0f, 440.0f, 150.0f, kRuleColour, 2.0f);
  DrawCentredBar(320.0f, 440.0f, 270.0f, kRuleColour, 2.0f);
  const NiTexture* bracket = GetFrontEndTexture(kBracketTexture);
  // The brackets stand on y 400 and grow upwards with the scale: at scale 1 they start at 320, at
  // 0.5 at 360.
  const float bracketTop = 400.0f - 80.0f * ScaleY();
  Quad(bracket, 100.0f, bracketTop, 100.0f + 20.0f * ScaleX(), 400.0f, 0.0f, 1.0f, kBracketTint);
  // The swapped texture coordinates mirror the left bracket for the right side.
  Quad(bracket, 540.0f - 20.0f * ScaleX(), bracketTop, 540.0f, 400.0f, 1.0f, 0.0f, kBracketTint);
  // The strip.
  const float cellW = displayWidth / float(perRow), cellH = displayHeight / float(rows);
  // Only the icon size is scaled; the cells keep their layout positions, so icons stay centred at
  // any scale.
  const float w = iconWidth * ScaleX(), h = iconHeight * ScaleY();
  for (int32_t k = 0; k < perRow && firstVisible + k < itemCount; ++k) {
    const int32_t index = firstVisible + k;
    // The half cell gives the centre: with displayX 100 and cells 50 wide, the third icon (k = 2)
    // is centred on 225.
    const float cx = displayX + cellW * (float(k % perRow) + 0.5f);
    const float cy = displayY + cellH * (float(k / perRow) + 0.5f);
    // All icons stay dim while a group is being chosen, although the text below already describes
    // the selected entry.
    const bool lit = mode == 1 && index == selected;
    Quad(svc::Hud().ItemIcon(entries[index].model), cx - w / 2.0f, cy - h / 2.0f, cx + w / 2.0f,
         cy + h / 2.0f, 0.0f, 1.0f, lit ? kIconLit : kIconDim);
  }
  const int32_t group = categories.GetSelected();
  if (itemCount == 0) {
    // Works on a copy, so the changed colour does not stay in the loaded heading style.
    FETextStyle empty = headingStyle;
    empty.colour = kFeLightBlue2;
    SetFrontEndTextStyle(empty.colour, empty.justification, empty.size, empty.Shadow());
    CTextFont::SetFlag(kTextItalic, true);
    // The mask keeps the index within the four keys; a selection of -1, for example, would give 3.
    PrintFrontEndKey(noItemsPos.ResolvedX() + headingStyle.x,
                     noItemsPos.ResolvedY() + headingStyle.y, kEmptyKeys[group & 3], empty.colour,
                     empty.justification, empty.size, false);
    // The italic flag is font state, not part of this one print, so it is cleared to keep later
    // text upright.
    CTextFont::SetFlag(kTextItalic, false);
  } else if (selected >= 0 && selected < itemCount) {
    const InventoryEntry& e = entries[selected];
    const char* description = e.kind >= 0 ? CollectibleDescriptionKey(e.kind) : nullptr;
    if (description) DrawCentredMessage(description);
    const char* itemKey = e.kind >= 0 ? CollectibleItemKey(e.kind) : nullptr;
    CTextFont::PushStringParam(itemKey ? CTextDatabase::Lookup(itemKey) : ModelName(e.model));
    // The parameters are pushed in the order the text takes them: the name first, then the amount
    // held and its limit. With unlimited ammunition the text gets the name alone.
    const char* info = "FEI_ITEMINFO";
    if (group == kInventoryWeapons) {
      if (CWeaponInventory::InfiniteAmmo()) {
        info = "FEI_UNLIMITEDAMMO";
      } else {
        const CWeaponInventory* inventory = CWeaponInventory::PlayerInventory();
        CTextFont::PushNumberParam(float(inventory ? inventory->GetAmmoCount(e.model) : 0));
        CTextFont::PushNumberParam(float(AttributeCount(e.model)));
      }
    } else if (group == kInventoryCollectibles) {
      // For collectibles the two numbers are those found and the total that exists.
      CTextFont::PushNumberParam(float(CCollectiblesMgr::CountCollectedOfType(e.kind)));
      CTextFont::PushNumberParam(float(CCollectiblesMgr::GetTotalOfType(e.kind)));
    } else {
      CTextFont::PushNumberParam(float(CPlayerItems::GetCount(e.model)));
      CTextFont::PushNumberParam(float(AttributeCount(e.model)));
    }
    SetFrontEndTextStyle(headingStyle.colour, headingStyle.justification, headingStyle.size, true);
    CTextFont::SetFlag(kTextItalic, true);
    PrintFrontEndKey(headingPos.ResolvedX() + headingStyle.x,
                     headingPos.ResolvedY() + headingStyle.y, info, headingStyle.colour,
                     headingStyle.justification, headingStyle.size, true);
    CTextFont::SetFlag(kTextItalic, false);
  }
  // Arrows when the group holds more than a row.
  if (itemCount > perRow) {
    const float aw = arrowWidth * ScaleX(), ah = arrowHeight * ScaleY();
    const float middle = displayY + displayHeight / 2.0f;
    // Each arrow grows away from the strip as it is scaled: the left one ends at leftEdge, the
    // right one starts at rightEdge.
    const float leftEdge = displayX + leftArrowX;
    const float rightEdge = displayX + displayWidth + rightArrowX;
    const CColourRGBA opaque{255, 255, 255, 255}, faint{255, 255, 255, 102};
    // An arrow is faint when there is nothing more on its side. With 8 items, 5 per row and
    // firstVisible 3, the left arrow is opaque and the right one faint, as 3 + 5 is not below 8.
    Quad(svc::Hud().ButtonIcon(0), leftEdge - aw, middle + leftArrowY - ah / 2.0f, leftEdge,
         middle + leftArrowY + ah / 2.0f, 0.0f, 1.0f, firstVisible > 0 ? opaque : faint);
    Quad(svc::Hud().ButtonIcon(1), rightEdge, middle + rightArrowY - ah / 2.0f, rightEdge + aw,
         middle + rightArrowY + ah / 2.0f, 0.0f, 1.0f,
         firstVisible + perRow < itemCount ? opaque : faint);
  }
  // Money is shown for every group, even an empty one, and reads 0 when there is no player.
  CTextFont::PushNumberParam(float(PlayerMoney()));
  PrintFrontEndKey(320.0f, 122.0f, "POCKET_MONEY_STR", kFeWhite, kCentre, kSmall, true);
  DrawHelpLine(mode == 1 ? "FEI_CTL_NCHS" : "FEI_CONTROLS");
}
