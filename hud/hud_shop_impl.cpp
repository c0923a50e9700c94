/*
 * Runs the barber, clothing and tattoo screens on one base class that handles opening, input,
 * delayed previews, refusals and payment. Open empties the lists, so Add calls must follow it.
 * Stepping through entries changes a trial look, which reaches the wardrobe only when its preview
 * falls due, and Accept does nothing until then. When a shop closes, purchases stay and mere
 * trials are undone. RenewShopScreens must have run before the Get functions can return a screen.
 */
#include "hud/hud_shop_impl.h"

#include <algorithm>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "audio/bank_manager.h"
#include "frontend/font.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "gameplay/shops.h"
#include "gameplay/stats.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_shop_screens.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/render_service.h"
#include "services/script_service.h"
#include "services/world_service.h"
#include "world/streaming/streaming.h"

namespace {
constexpr int kPad = 0;
constexpr int kAcceptButton = 7;
constexpr int kSaveOutfitButton = 9;
constexpr int kRotateButton = 12;
constexpr int kSoundBuy = 11;
constexpr int kSoundButtonUp = 13;
constexpr int kSoundRazor = 14;
constexpr uint8_t kTxdRequestFlags = 0x0c;  // forced, priority
constexpr float kCentreX = 320.0f;
constexpr float kListY = 160.0f;
constexpr float kPriceX = 200.0f;
constexpr float kPriceY = 190.0f;

HashID Key(const char* name) { return ComputeNameHash(name); }

CClothingInventory& Wardrobe() { return CClothingInventory::Get(); }

bool IsCostume(int32_t outfit) {
  // The range test comes first because -1, for no outfit, is a normal value here.
  return outfit >= 0 && outfit < kOutfitCount &&
         (Wardrobe().outfits[outfit].flags & kOutfitCostume) != 0;
}

// The pieces of the "underwear" outfit, or false when it is not defined.
bool UnderwearPieces(CClothingItem (&out)[kClothingSlotCount]) {
  const CClothingOutfit* o = Wardrobe().FindOutfit(Key("underwear"));
  // On failure out is left as it was, so callers keep the pieces they had put there.
  if (!o) return false;
  std::copy(std::begin(o->pieces), std::end(o->pieces), std::begin(out));
  return true;
}

CClothingItem FindPiece(HashID key, int32_t slot) {
  const CClothingManager* catalogue = GetClothingManager();
  return catalogue ? catalogue->FindItem(key, slot) : CClothingItem{};
}

// Typed copies of pointers that the hosts own. A host may be given another screen later, so the
// Get functions compare before handing one out.
HUDBarberImpl* g_barber = nullptr;
HUDClothingImpl* g_clothing = nullptr;
HUDTattooImpl* g_tattoo = nullptr;
}  // namespace

// --- Common ----------------------------------------------------------------------------------

void HUDShopImplBase::Open() {
  // Close gives control back, so each Open needs its Close.
  UserInputManager::SetPlayerControl(false);
  txdSlot_ = CTxdStore::FindSlot(setup_.dictionary);
  if (txdSlot_ >= 0) {
    CStreaming::RequestModel(txdSlot_ + CTxdStore::kFirstStreamingId, kTxdRequestFlags);
    // The load is finished here because the texture lookups below need the dictionary's contents
    // at once.
    CStreaming::LoadAllRequestedModels(false);
  } else {
    plat::Log("%s: no dictionary \"%s\"; the buttons are not drawn", setup_.label,
              setup_.dictionary);
  }
  // Without a dictionary all four buttons become null and DrawButtons skips them; the shop still
  // works.
  const TexDictionary* txd = txdSlot_ >= 0 ? CTxdStore::GetDictionary(txdSlot_) : nullptr;
  for (int i = 0; i < 4; ++i)
    buttons_[i] = txd && setup_.buttons[i] ? txd->FindTexture(setup_.buttons[i]) : nullptr;
  previewPending_ = false;
  message_ = 0;
  open_ = true;
}

void HUDShopImplBase::Close() {
  svc::Script().ReleaseStoreFeedback(setup_.store);
  UserInputManager::SetPlayerControl(true);
  // The textures belong to the dictionary released next, so the pointers are dropped first.
  for (NiTexture*& b : buttons_) b = nullptr;
  if (txdSlot_ >= 0) CStreaming::RemoveModel(txdSlot_ + CTxdStore::kFirstStreamingId);
  // Stops a second Close from removing the dictionary again.
  txdSlot_ = -1;
  open_ = false;
}

void HUDShopImplBase::Render() {
  if (!open_) return;
  bool held = false;
  // During a camera fade input is ignored, but a due preview is still applied and the screen still
  // drawn.
  if (!svc::Camera().IsFading()) {
    const bool right = IsMenuRightPressed(kPad), left = IsMenuLeftPressed(kPad);
    const bool down = IsMenuDownPressed(kPad), up = IsMenuUpPressed(kPad);
    held = right || left || down || up;
    // A held direction steps only when the repeat is due, yet held stays true on the frames
    // between, which keeps the preview waiting. If several directions are down, right wins, then
    // left, then down.
    if (held && IsMenuInputRepeatDue(kPad)) {
      if (right)
        NextEntry();
      else if (left)
        PrevEntry();
      else if (down)
        NextLine();
      else
        PrevLine();
    }
    if (IsPadButtonBeingPressed(kAcceptButton, kPad)) Accept();
    OtherButtons();
    PlayMenuInputSound();
  }
  // Runs after the input, so a preview asked for above with no delay is applied before Draw in
  // this same call.
  StepPreview(CFrameTimer::m_gameTimeMs, held);
  Draw();
}

// Waits for both the time and the release of the directions, so running through a list doesn't
// rebuild the player at each entry. A preview scheduled at 10,000 with a delay of 300 is due at
// 10,300, or on release if a direction is still held then.
void HUDShopImplBase::StepPreview(uint32_t nowMs, bool directionHeld) {
  // A preview timed 0 shows on the next frame, held direction or not.
  if (!previewPending_ || nowMs < previewTime_ || (directionHeld && previewTime_ != 0)) return;
  ApplyPreview();
  previewPending_ = false;
}

void HUDShopImplBase::ApplyPreview() {
  // Puts back the whole preview snapshot, so a screen must keep every field of it up to date, not
  // just the one being tried.
  Wardrobe().Restore(preview);
  RequestClothingRebuild();
}

void HUDShopImplBase::SchedulePreview(uint32_t delayMs) {
  previewPending_ = true;
  // Zero stays a marker that StepPreview recognises; it isn't turned into a time. A later call
  // replaces the earlier one, so each step restarts the wait.
  previewTime_ = delayMs == 0 ? 0 : CFrameTimer::m_gameTimeMs + delayMs;
}

void HUDShopImplBase::Feedback(int32_t event, int32_t value) {
  svc::Script().CallStoreFeedback(setup_.store, event, value);
}

// Message 1 means too little money; the other value in use, 2, means already owned. The price
// reaches the script only in the first case.
void HUDShopImplBase::Refuse(int32_t message, int32_t price) {
  message_ = message;
  CShopManager::Flash(message == 1 ? kShopFlashMoney : kShopFlashPrice);
  if (message == 1)
    Feedback(kShopEventNoMoney, price);
  else
    Feedback(kShopEventOwned, 1);
}

int32_t HUDShopImplBase::Money() {
  const CPlayerPed* player = CPlayerSlot::Get().ped;
  // Without a player the answer is 0, so anything with a price is refused.
  return player ? static_cast<int32_t>(player->money) : 0;
}

// Doesn't test the funds; callers compare the price with Money first.
void HUDShopImplBase::Charge(int32_t price, int32_t countStat, int32_t moneyStat) {
  RequestMenuSound(kSoundBuy);
  if (CPlayerPed* player = CPlayerSlot::Get().ped)
    player->SpendMoney(static_cast<uint32_t>(std::max(price, 0)));
  CStats::IncrementStat(countStat, 1);
  CStats::IncrementStat(moneyStat, price);
  svc::Hud().RefreshMoneyDisplay();
}

void HUDShopImplBase::DrawButtons(float firstY) {
  static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
  const float ys[3] = {firstY, 240.0f, 330.0f};
  for (int i = 0; i < 3; ++i)
    if (buttons_[i])
      svc::Render().DrawScreenPicture(240.0f, ys[i], 272.0f, ys[i] + 32.0f, buttons_[i], kWhite);
}

void HUDShopImplBase::DrawKey(const char* key, float x, float y, bool warning) {
  // A null or unknown key draws nothing, which lets callers pass a null title.
  if (!key || !CTextDatabase::Contains(key)) return;
  // Lowering green and blue to 40 turns the white text red.
  const uint8_t g = warning ? 40 : 255;
  svc::Hud().DrawText(key, x, y, 255, g, g, 255);
}

void HUDShopImplBase::DrawName(HashID key, float x, float y) {
  const char16_t* text = CTextDatabase::LookupByHash(key);
  if (!text) return;
  // The font settings are shared, so they are set again before each name.
  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(kJustifyCentre);
  CTextFont::PrintString(x, y, text, true);
}

// --- Barber ----------------------------------------------------------------------------------

HUDBarberImpl::HUDBarberImpl()
    : HUDShopImplBase({kStoreBarberFeedback,
                       "HudBarber",
                       "HUDBarberImpl::Open()",
                       {"buttonbarbnormal", "buttonbarbdown", nullptr, nullptr}}) {}

void HUDBarberImpl::Clear() {
  for (Group& g : groups_) g = Group{};
  groupCount_ = 0;
  selectedGroup_ = 0;
  // Lets the next Add put on the first hair again.
  added_ = false;
}

void HUDBarberImpl::Open() {
  HUDShopImplBase::Open();
  const int32_t bank = BankManager().FindBankByFileName("BarbHud.bnk");
  // Close unloads the bank only if it was found here.
  bankLoaded_ = bank >= 0;
  if (bankLoaded_) BankManager().LoadManualBank(bank, true, false);
  Clear();
  // Saved before the head piece changes, so that Close can bring back what was worn on the head.
  // The "hair" piece then takes the head slot for the trials.
  Wardrobe().Backup(opening);
  COwnedClothing hair;
  hair.Init(Key("hair"), kClothingHead);
  Wardrobe().WearPiece(hair);
}

void HUDBarberImpl::Close() {
  // Also keeps purchases: Accept writes bought hair into opening, so restoring it drops only what
  // was tried and not paid for.
  Wardrobe().Restore(opening);
  RequestClothingRebuild();
  Clear();
  if (bankLoaded_) {
    const int32_t bank = BankManager().FindBankByFileName("BarbHud.bnk");
    if (bank >= 0) BankManager().UnloadManualBank(bank, true, false);
  }
  bankLoaded_ = false;
  HUDShopImplBase::Close();
}

bool HUDBarberImpl::Add(int32_t group, HashID hair, int32_t price) {
  // The index is tested before it is used to read the group's count.
  if (group < 0 || group >= kGroups || groups_[group].count >= kEntries) {
    plat::Log("BarberShopAdd: group %d is outside the ten or full; not offered", group);
    return false;
  }
  Group& g = groups_[group];
  g.entries[g.count++] = {hair, price};
  // Highest group used plus one, not the number of filled groups. Adding only to group 3 gives 4,
  // so groups 0 to 2 can be selected while empty, and the methods below test for that.
  groupCount_ = std::max(groupCount_, group + 1);
  // The first hair added is put on at once. The snapshot is taken after that, so later previews
  // need to change only its hair.
  if (!added_) {
    added_ = true;
    CClothingInventory& w = Wardrobe();
    w.SetHair(hair);
    COwnedClothing head;
    head.Init(Key("hair"), kClothingHead);
    w.WearPiece(head);
    // The mix no longer matches a stored outfit.
    w.currentOutfit = -1;
    w.Backup(preview);
    SchedulePreview(0);
  }
  return true;
}

bool HUDBarberImpl::SetGroupName(int32_t group, HashID name) {
  if (group < 0 || group >= kGroups) return false;
  // A name alone doesn't make a group selectable, as groupCount_ grows only in Add.
  groups_[group].name = name;
  return true;
}

void HUDBarberImpl::PreviewSelected(uint32_t delayMs) {
  const Group& g = groups_[selectedGroup_];
  if (g.count == 0) return;
  const CClothingManager* catalogue = GetClothingManager();
  if (catalogue) preview.hair = catalogue->FindHair(g.entries[g.selected].hair);
  SchedulePreview(delayMs);
}

void HUDBarberImpl::StepEntry(int32_t step) {
  Group& g = groups_[selectedGroup_];
  if (g.count == 0) return;
  // Adding the count keeps the left side from going negative: from entry 0 of 5, a step of -1
  // gives 4 % 5 = 4.
  g.selected = (g.selected + step + g.count) % g.count;
  PreviewSelected(kShopPreviewDelayMs);
  Feedback(kShopEventHair, g.selected);
  StartMenuInputRepeatWithSound(kSoundButtonUp, kPad);
}

void HUDBarberImpl::StepGroup(int32_t step) {
  if (groupCount_ == 0) return;
  // Each group remembers its own selected entry, so coming back shows the same hair as before.
  selectedGroup_ = (selectedGroup_ + step + groupCount_) % groupCount_;
  PreviewSelected(kShopPreviewDelayMs);
  Feedback(kShopEventGroup, selectedGroup_);
  StartMenuInputRepeatWithSound(kSoundRazor, kPad);
}

void HUDBarberImpl::Accept() {
  const Group& g = groups_[selectedGroup_];
  // While a preview is pending, w.hair is still the previous hair. Buying then would charge for
  // the listed entry and keep the other.
  if (PreviewPending() || g.count == 0) return;
  const Entry& e = g.entries[g.selected];
  CClothingInventory& w = Wardrobe();
  // Since a purchase updates opening, this also refuses the hair bought last during the visit.
  if (w.hair.nameKey == opening.hair.nameKey) {
    Refuse(2, e.price);
  } else if (e.price > Money()) {
    Refuse(1, e.price);
  } else {
    // Puts the "hair" piece on the head that Close will restore, so the old head piece doesn't
    // return over the new hair. A costume keeps its own head piece.
    if (!IsCostume(opening.outfit)) opening.worn[kClothingHead] = FindPiece(Key("hair"), 0);
    opening.hair = w.hair;
    Charge(e.price, 67, 62);
    Feedback(kShopEventBought, static_cast<int32_t>(w.hair.nameKey));
  }
}

void HUDBarberImpl::Draw() {
  const int32_t area = svc::World().CurrentArea();
  const char* title = area == 39   ? "CLT_BARBER_TITLE"
                      : area == 46 ? "CLT_HAIRSALON_TITLE"
                      : area == 56 ? "CLT_POORBARB_TITLE"
                                   : nullptr;
  DrawKey(title, kCentreX, 55.0f);
  if (groupCount_ > 0) {
    const Group& g = groups_[selectedGroup_];
    DrawName(g.name, kCentreX, kListY);
    if (g.count > 0) {
      const Entry& e = g.entries[g.selected];
      CShopManager::DrawPriceLine(nullptr, e.price, false, kPriceX, kPriceY);
      DrawName(e.hair, kCentreX, kPriceY);
    }
  }
  DrawKey("STO_BUYEXIT", kCentreX, 400.0f);
  DrawKey("STO_ROTATE", kCentreX, 380.0f);
  DrawKey("STO_ROTATE2", kCentreX, 360.0f);
  const int32_t language = CPreferences::s_record.textLanguage;
  const bool tall = language == kLanguageJapanese || language == kLanguageRussian;
  // In area 56 the first button moves up by 12 for Japanese and Russian.
  DrawButtons(area == 56 && tall ? 68.0f : 80.0f);
}

// --- Clothing store and wardrobe -------------------------------------------------------------

HUDClothingImpl::HUDClothingImpl()
    : HUDShopImplBase(
          {kStoreClothingFeedback,
           "HudCloth",
           "HUDClothingImpl::Open()",
           {"buttonclothdown", "buttonclothnormal", "lbuttonclothdown", "lbuttonclothnormal"}}) {}

void HUDClothingImpl::Open() {
  HUDShopImplBase::Open();
  // These four areas are stores, where Add fills the lists; anywhere else the screen is the
  // player's own wardrobe, filled below from the owned pieces.
  switch (svc::World().CurrentArea()) {
    case 2:
    case 33:
    case 34:
    case 56:
      store_ = true;
      break;
    default:
      store_ = false;
  }
  CClothingInventory& w = Wardrobe();
  w.Backup(opening);
  w.Backup(preview);
  for (int32_t s = 0; s < kClothingSlotCount; ++s) {
    count_[s] = 0;
    selected_[s] = 0;
  }
  takenCount_ = 0;
  bought_ = false;
  outfitCursor_ = w.currentOutfit;
  if (store_) {
    CClothingItem shown[kClothingSlotCount];
    std::copy(std::begin(w.worn), std::end(w.worn), std::begin(shown));
    // With a costume on, the lists start from the underwear pieces instead of the costume's parts.
    // If that outfit isn't defined, the worn pieces stay.
    if (IsCostume(w.currentOutfit)) UnderwearPieces(shown);
    for (int32_t s = 0; s < kClothingSlotCount; ++s) {
      // Entry 0 of each list is the piece the player came in with, at price 0, so stepping back to
      // it costs nothing.
      lists_[s][count_[s]++] = {shown[s].nameKey, s, 0};
      // Leaves taken_ with exactly one piece per slot, and Close counts on that to tell purchases
      // from starting pieces.
      taken_[takenCount_++].Init(w.worn[s].nameKey, static_cast<uint8_t>(s));
    }
  } else {
    for (uint32_t i = 0; i < w.ownedCount && i < kOwnedClothingMax; ++i) {
      const COwnedClothing& o = w.owned[i];
      if (o.slot >= kClothingSlotCount || count_[o.slot] >= kEntries) continue;
      // Tested before the count goes up, because the count is the index this piece is about to
      // get. The cursor thus starts on the worn piece.
      if (o.nameKey == w.worn[o.slot].nameKey) selected_[o.slot] = count_[o.slot];
      lists_[o.slot][count_[o.slot]++] = {o.nameKey, o.slot, 0};
    }
  }
  Feedback(kShopEventPage, page_);
  // Choosing the first page waits until OtherButtons runs, as a store's lists hold one entry each
  // until Add is called.
  firstFrame_ = true;
}

void HUDClothingImpl::Close() {
  CClothingInventory& w = Wardrobe();
  // The wardrobe undoes nothing: whatever the previews put on stays on.
  if (store_) {
    // The visit's own purchases follow the six worn pieces it started with.
    const int32_t first = std::min(takenCount_, kClothingSlotCount);
    // With six slots and a takenCount_ of 8, first is 6 and the two purchases are entries 6 and 7.
    const int32_t bought = takenCount_ - first;
    for (int32_t i = 0; i < bought; ++i) w.GivePiece(taken_[first + i], true);
    if (bought > 0) {
      for (int32_t s = 0; s < kClothingSlotCount; ++s) {
        COwnedClothing worn;
        worn.Init(w.worn[s].nameKey, static_cast<uint8_t>(s));
        // Purchases were handed over just above, so a piece that fails this test was only tried on
        // and has to be replaced.
        if (w.OwnsPiece(worn)) continue;
        COwnedClothing pick;
        pick.Init(opening.worn[s].nameKey, static_cast<uint8_t>(s));
        // Later matches overwrite earlier ones, so the last purchase for the slot wins; with none,
        // the starting piece returns.
        for (int32_t i = first; i < takenCount_; ++i)
          if (taken_[i].slot == s) pick = taken_[i];
        w.WearPiece(pick);
      }
    } else {
      // With nothing bought, the look from Open comes back whole, its outfit included.
      w.Restore(opening);
    }
    RequestClothingRebuild();
  }
  HUDShopImplBase::Close();
}

bool HUDClothingImpl::Add(int32_t slot, HashID name, int32_t price) {
  if (slot < 0 || slot >= kClothingSlotCount || count_[slot] >= kEntries) {
    plat::Log("ClothingStoreAdd: slot %d is outside the six or full; not offered", slot);
    return false;
  }
  COwnedClothing piece;
  piece.Init(name, static_cast<uint8_t>(slot));
  // Pieces already owned aren't offered, so false doesn't always mean an error.
  if (Wardrobe().OwnsPiece(piece)) return false;
  lists_[slot][count_[slot]++] = {name, slot, price};
  return true;
}

bool HUDClothingImpl::PageAvailable(int32_t page) const {
  if (page < 0 || page >= kPages) return false;
  const uint8_t* locks = Wardrobe().locks;
  // Stores and the wardrobe have separate runs of page locks in the same array; a nonzero entry
  // closes the page.
  if (locks[(store_ ? kClothingStoreLockFirst : 0) + page]) return false;
  // One entry is just the worn piece, which leaves nothing to choose. The outfit page is tested
  // first because count_ is kept per clothing slot and that page isn't one.
  return page == kOutfitPage || count_[page] > 1;
}

bool HUDClothingImpl::IsTakenOrOwned(const Entry& e) const {
  // Purchases reach the wardrobe only at Close, so asking OwnsPiece alone would let the same piece
  // be sold twice in a visit.
  for (int32_t i = 0; i < takenCount_; ++i)
    if (taken_[i].nameKey == e.name && taken_[i].slot == e.slot) return true;
  COwnedClothing piece;
  piece.Init(e.name, static_cast<uint8_t>(e.slot));
  return Wardrobe().OwnsPiece(piece);
}

void HUDClothingImpl::UnderwearIntoPreview() {
  CClothingItem pieces[kClothingSlotCount];
  if (UnderwearPieces(pieces)) std::copy(std::begin(pieces), std::end(pieces), preview.worn);
}

void HUDClothingImpl::PreviewEntry(const Entry& e) {
  // A costume is worn as a whole, so a single piece is tried over the underwear and not mixed with
  // costume parts.
  if (IsCostume(preview.outfit)) UnderwearIntoPreview();
  preview.outfit = -1;
  preview.worn[e.slot] = FindPiece(e.name, e.slot);
  SchedulePreview(kShopPreviewDelayMs);
  Feedback(kShopEventEntry, static_cast<int32_t>(e.name));
}

void HUDClothingImpl::SelectPage(int32_t page) {
  CClothingInventory& w = Wardrobe();
  // Leaving the outfit page in a costume really changes the player into underwear, and preview is
  // taken again so that later single pieces build on that.
  if (!store_ && page_ == kOutfitPage && page != kOutfitPage && IsCostume(w.currentOutfit)) {
    w.WearOutfit(Key("underwear"), false);
    w.Backup(preview);
  }
  // Worked out before page_ is overwritten below.
  const bool arriving = page == kOutfitPage && page_ != kOutfitPage;
  page_ = page;
  if (!store_ && arriving && outfitCursor_ >= 0 && outfitCursor_ < kOutfitCount) {
    preview.outfit = outfitCursor_;
    std::copy(std::begin(w.outfits[outfitCursor_].pieces),
              std::end(w.outfits[outfitCursor_].pieces), preview.worn);
    SchedulePreview(kShopPreviewDelayMs);
  }
}

void HUDClothingImpl::StepPage(int32_t step) {
  // Skips closed pages. The last try, at i = kPages, is the current page again, so if no page is
  // open page_ stays as it is.
  for (int32_t i = 1; i <= kPages; ++i) {
    // The double remainder handles steps to the left: with seven pages, -1 from page 0 gives -1,
    // then 6.
    const int32_t p = ((page_ + step * i) % kPages + kPages) % kPages;
    if (!PageAvailable(p)) continue;
    SelectPage(p);
    break;
  }
  Feedback(kShopEventPage, page_);
  StartMenuInputRepeat(kPad);
}

void HUDClothingImpl::StepEntry(int32_t step) {
  StartMenuInputRepeat(kPad);
  if (page_ == kOutfitPage) {
    // A store's outfit page has no cursor; it sums up what the other pages have selected.
    if (store_) return;
    constexpr uint8_t kNeeded = kOutfitDefined | kOutfitOwned;
    const CClothingInventory& w = Wardrobe();
    for (int32_t i = 1; i <= kOutfitCount; ++i) {
      // A cursor of -1 counts as 0, so the first step to the right tries outfit 1 and comes to
      // outfit 0 last.
      const int32_t at =
          (((outfitCursor_ < 0 ? 0 : outfitCursor_) + step * i) % kOutfitCount + kOutfitCount) %
          kOutfitCount;
      // Both bits must be set, hence the comparison with the whole mask and not with 0.
      if ((w.outfits[at].flags & kNeeded) != kNeeded) continue;
      outfitCursor_ = at;
      preview.outfit = at;
      std::copy(std::begin(w.outfits[at].pieces), std::end(w.outfits[at].pieces), preview.worn);
      SchedulePreview(kShopPreviewDelayMs);
      Feedback(kShopEventEntry, static_cast<int32_t>(w.outfits[at].nameKey));
      return;
    }
    return;
  }
  const int32_t n = count_[page_];
  // Also keeps the remainder below from dividing by zero.
  if (n == 0) return;
  selected_[page_] = (selected_[page_] + step + n) % n;
  PreviewEntry(lists_[page_][selected_[page_]]);
}

bool HUDClothingImpl::BuyEntry(const Entry& e, bool sound) {
  if (!bought_ && IsCostume(preview.outfit)) UnderwearIntoPreview();
  // Tested before any money is spent, as a purchase that can't be recorded would be lost at Close.
  if (takenCount_ >= kTaken) {
    plat::Log("HUDClothingImpl: the visit's %d purchases are the most it keeps", kTaken);
    return false;
  }
  bought_ = true;
  // Without sound, the caller plays it and refreshes the money display once for the whole batch.
  if (sound)
    Charge(e.price, 66, 60);
  else {
    if (CPlayerPed* player = CPlayerSlot::Get().ped)
      player->SpendMoney(static_cast<uint32_t>(std::max(e.price, 0)));
    CStats::IncrementStat(66, 1);
    CStats::IncrementStat(60, e.price);
  }
  // The money goes now, but the piece is only noted here and reaches the wardrobe in Close.
  taken_[takenCount_++].Init(e.name, static_cast<uint8_t>(e.slot));
  Feedback(kShopEventBought, static_cast<int32_t>(e.name));
  return true;
}

// Adds up the selected entry of each slot and leaves out pieces already taken or owned: 20, an
// owned piece and 35 make 55. Accept and Draw use the same filter, so change all three together or
// the price shown won't match what is bought.
int32_t HUDClothingImpl::OutfitPageTotal() const {
  int32_t total = 0;
  for (int32_t s = 0; s < kClothingSlotCount; ++s)
    if (count_[s] > 0 && !IsTakenOrOwned(lists_[s][selected_[s]]))
      total += lists_[s][selected_[s]].price;
  return total;
}

void HUDClothingImpl::Accept() {
  if (PreviewPending()) return;
  if (!store_) {
    // In the wardrobe the choice is already worn; this only tells the script.
    Feedback(kShopEventAccept, -1);
    return;
  }
  if (page_ == kOutfitPage) {
    const int32_t total = OutfitPageTotal();
    // All or nothing: no piece is bought unless the money covers the total, and having exactly
    // enough passes.
    if (total > Money()) {
      Refuse(1, total);
      return;
    }
    Entry listed[kClothingSlotCount];
    int32_t n = 0;
    for (int32_t s = 0; s < kClothingSlotCount; ++s)
      if (count_[s] > 0 && !IsTakenOrOwned(lists_[s][selected_[s]]))
        listed[n++] = lists_[s][selected_[s]];
    // The list is settled first so that the sound is asked for once, and not at all when there is
    // nothing to buy.
    if (n > 0) RequestMenuSound(kSoundBuy);
    for (int32_t i = 0; i < n; ++i) BuyEntry(listed[i], false);
    if (n > 0) svc::Hud().RefreshMoneyDisplay();
    return;
  }
  if (count_[page_] == 0) return;
  const Entry& e = lists_[page_][selected_[page_]];
  // Ownership comes before money, so an owned piece is reported as owned even when the player
  // couldn't pay for it.
  if (IsTakenOrOwned(e))
    Refuse(2, e.price);
  else if (e.price > Money())
    Refuse(1, e.price);
  else
    BuyEntry(e, true);
}

void HUDClothingImpl::SaveCustomOutfit() {
  // What is stored is what the player wears, so a pending preview has to be applied first.
  if (store_ || PreviewPending()) return;
  CClothingInventory& w = Wardrobe();
  w.outfits[kCustomOutfit].flags |= kOutfitFixedPieces;
  w.StoreWornAsOutfit(kCustomOutfit);
  Feedback(kShopEventOutfitSaved, -1);
  RequestNavSound();
}

void HUDClothingImpl::OtherButtons() {
  if (firstFrame_) {
    firstFrame_ = false;
    for (int32_t p = 0; p < kPages; ++p)
      if (PageAvailable(p)) {
        // SelectPage and not a plain assignment, so that starting on the wardrobe's outfit page
        // also previews the outfit at the cursor.
        SelectPage(p);
        break;
      }
  }
  if (IsPadButtonBeingPressed(kSaveOutfitButton, kPad)) SaveCustomOutfit();
  if (page_ != kOutfitPage && IsPadButtonBeingPressed(kRotateButton, kPad)) RequestNavSound();
}

void HUDClothingImpl::Draw() {
  static constexpr const char* kPageNames[kPages] = {
      "CLT_HEAD", "CLT_UPPER", "CLT_LEFT", "CLT_RIGHT", "CLT_LEGS", "CLT_FEET", "CLT_OUTFIT"};
  static constexpr const char* kOutfitLines[kClothingSlotCount] = {
      "CLT_OFITITEM_H",  "CLT_OFITITEM_UB", "CLT_OFITITEM_LA",
      "CLT_OFITITEM_RA", "CLT_OFITITEM_L",  "CLT_OFITITEM_F"};
  const char* title = "CLT_MANAGER_TITLE";
  if (store_) {
    switch (svc::World().CurrentArea()) {
      case 2:
        title = "CLT_SCHOOLS_TITLE";
        break;
      case 33:
        title = "CLT_RICHCLOTH_TITLE";
        break;
      case 34:
        title = "CLT_POORCLOTH_TITLE";
        break;
      // store_ is set for four areas only, so this is area 56 as long as the area hasn't changed
      // since Open.
      default:
        title = "CLT_POORBARB_TITLE";
        break;
    }
  }
  DrawKey(title, kCentreX, 55.0f);
  DrawKey(page_ == kOutfitPage && store_ ? "CLT_BUYOFIT" : kPageNames[page_], kCentreX, kListY);
  if (page_ == kOutfitPage && store_) {
    // Each line moves y down by 20. Two pieces stand at 190 and 210 and the total at 250; with
    // none, the notice stands at 190 and the total at 210.
    float y = kPriceY;
    int32_t listed = 0;
    for (int32_t s = 0; s < kClothingSlotCount; ++s) {
      if (count_[s] == 0 || IsTakenOrOwned(lists_[s][selected_[s]])) continue;
      CShopManager::DrawPriceLine(kOutfitLines[s], lists_[s][selected_[s]].price, false, kPriceX,
                                  y);
      y += 20.0f;
      ++listed;
    }
    if (listed == 0) DrawKey("CLT_NOITEMS", kCentreX, y);
    const int32_t total = OutfitPageTotal();
    // Pushed just before the text it belongs to; a text drawn in between could take it.
    svc::Hud().PushTextParamFloat(static_cast<float>(total));
    // The total turns red when it exceeds the money, the same test on which Accept refuses.
    DrawKey("CLT_TOTCOST", kCentreX, y + 20.0f, total > Money());
  } else if (page_ != kOutfitPage && count_[page_] > 0) {
    const Entry& e = lists_[page_][selected_[page_]];
    const HashID none = Key("none"), hair = Key("hair");
    // Both names mean that nothing is worn in the slot, so they share one text.
    if (e.name == none || e.name == hair)
      DrawKey("STO_NONE", kCentreX, kPriceY);
    else
      DrawName(e.name, kCentreX, kPriceY);
    if (store_)
      CShopManager::DrawPriceLine(nullptr, e.price, IsTakenOrOwned(e), kPriceX, kPriceY + 20.0f);
  } else if (page_ == kOutfitPage && outfitCursor_ >= 0 && outfitCursor_ < kOutfitCount) {
    DrawName(Wardrobe().outfits[outfitCursor_].textKey, kCentreX, kPriceY);
  }
  DrawKey(store_ ? "STO_BUYEXIT" : "STO_ACCEPTEXIT", kCentreX, 400.0f);
  // Here a nonzero entry means on, the reverse of the page locks; at 0 the line is drawn in red.
  const bool exitOn = Wardrobe().locks[kClothingLockExitButton] != 0;
  DrawKey("STO_EXIT", kCentreX, 420.0f, !exitOn);
  if (page_ != kOutfitPage) DrawKey("STO_ROTATE", kCentreX, 380.0f);
  DrawKey("STO_ROTATE2", kCentreX, 360.0f);
  if (!store_) DrawKey("STO_SAVE_OFIT", kCentreX, 340.0f);
  DrawButtons(80.0f);
}

// --- Tattoo parlour --------------------------------------------------------------------------

HUDTattooImpl::HUDTattooImpl()
    : HUDShopImplBase({kStoreTattooFeedback,
                       "HUDTattoo",
                       "HUDTattooImpl::Open()",
                       {"buttontattoonormal", "buttonctattoodown", nullptr, nullptr}}) {}

void HUDTattooImpl::Open() {
  HUDShopImplBase::Open();
  count_[0] = count_[1] = 0;
  selected_[0] = selected_[1] = 0;
  arm_ = 0;
  added_ = false;
  const CClothingInventory& w = Wardrobe();
  // Held to kTattooMax so that the copy below can't run past the array. working_ holds the tattoos
  // the player keeps: those from before the visit and those bought during it.
  workingCount_ = static_cast<int32_t>(std::min<uint32_t>(w.tattooCount, kTattooMax));
  std::copy(w.tattoos, w.tattoos + workingCount_, working_);
}

void HUDTattooImpl::Close() {
  CClothingInventory& w = Wardrobe();
  // Overwrites the wardrobe's list, which drops a tattoo that was only being tried.
  std::copy(working_, working_ + workingCount_, w.tattoos);
  w.tattooCount = static_cast<uint32_t>(workingCount_);
  HUDShopImplBase::Close();
}

bool HUDTattooImpl::Add(int32_t arm, int32_t position, HashID name, int32_t price,
                        int32_t feedback) {
  if (arm < 0 || arm > 1 || count_[arm] >= kEntries) {
    plat::Log("TattooStoreAdd: arm %d is not an arm or its list is full; not offered", arm);
    return false;
  }
  lists_[arm][count_[arm]++] = {{name, arm, position}, price, feedback};
  // The first tattoo added selects its arm and itself and is shown without delay; later ones leave
  // the selection alone.
  if (!added_ && !PreviewPending()) {
    added_ = true;
    arm_ = arm;
    selected_[arm] = count_[arm] - 1;
    PreviewSelected(0);
  }
  return true;
}

void HUDTattooImpl::PreviewSelected(uint32_t delayMs) {
  if (count_[arm_] == 0) return;
  SchedulePreview(delayMs);
  // The script hears of the selection at once, even when the preview itself is delayed.
  Feedback(kShopEventTattoo, lists_[arm_][selected_[arm_]].feedback);
}

void HUDTattooImpl::ApplyPreview() {
  CClothingInventory& w = Wardrobe();
  // Starts from the kept tattoos each time, so a new trial replaces the last one instead of adding
  // to it. With two kept the count is 3 after each preview.
  std::copy(working_, working_ + workingCount_, w.tattoos);
  w.tattooCount = static_cast<uint32_t>(workingCount_);
  // At the limit there is no room for a trial, so only the kept tattoos show.
  if (count_[arm_] > 0 && workingCount_ < kTattooMax)
    w.tattoos[w.tattooCount++] = lists_[arm_][selected_[arm_]].tattoo;
  RequestClothingRebuild();
}

void HUDTattooImpl::StepEntry(int32_t step) {
  StartMenuInputRepeat(kPad);
  const int32_t n = count_[arm_];
  if (n == 0) return;
  selected_[arm_] = (selected_[arm_] + step + n) % n;
  PreviewSelected(kShopPreviewDelayMs);
}

void HUDTattooImpl::StepArm() {
  StartMenuInputRepeat(kPad);
  // Swaps 0 and 1, so there is no direction to pass.
  arm_ = 1 - arm_;
  PreviewSelected(0);
}

void HUDTattooImpl::Accept() {
  if (PreviewPending() || count_[arm_] == 0) return;
  const Entry& e = lists_[arm_][selected_[arm_]];
  bool owned = false;
  for (int32_t i = 0; i < workingCount_; ++i)
    owned = owned || working_[i].nameKey == e.tattoo.nameKey;
  if (owned) {
    Refuse(2, e.price);
  } else if (e.price > Money()) {
    Refuse(1, e.price);
  } else if (workingCount_ >= kTattooMax) {
    plat::Log("HUDTattooImpl: the player already has %d tattoos; nothing bought", kTattooMax);
  } else {
    // From here on the tattoo is part of each later preview and of what Close writes back.
    working_[workingCount_++] = e.tattoo;
    Charge(e.price, 68, 63);
    Feedback(kShopEventBought, e.feedback);
  }
}

void HUDTattooImpl::Draw() {
  DrawKey("CLT_TATTOO_TITLE", kCentreX, 40.0f);
  DrawKey(TattooArmTextKey(arm_), kCentreX, kListY);
  if (count_[arm_] > 0) {
    const Entry& e = lists_[arm_][selected_[arm_]];
    DrawName(e.tattoo.nameKey, kCentreX, kPriceY);
    CShopManager::DrawPriceLine(nullptr, e.price, false, kPriceX, kPriceY + 20.0f);
  }
  DrawKey("STO_BUYEXIT", kCentreX, 400.0f);
  DrawKey("STO_EXIT", kCentreX, 420.0f);
  DrawKey("STO_ROTATE", kCentreX, 380.0f);
  DrawKey("STO_ROTATE2", kCentreX, 340.0f);
  DrawButtons(80.0f);
}

// --- The HUD's three hosts -------------------------------------------------------------------

void RenewShopScreens() {
  // Each screen is either handed to its host or deleted at once when the HUD has no such host. The
  // pointer is then cleared, so the matching Get function returns null.
  g_barber = new HUDBarberImpl;
  g_clothing = new HUDClothingImpl;
  g_tattoo = new HUDTattooImpl;
  // The hosts own them from here and delete the screens they held before.
  if (auto* h = HUDManager::Get<HUDBarber>(kHudBarber))
    h->SetImpl(g_barber);
  else {
    delete g_barber;
    g_barber = nullptr;
  }
  if (auto* h = HUDManager::Get<HUDClothing>(kHudClothing))
    h->SetImpl(g_clothing);
  else {
    delete g_clothing;
    g_clothing = nullptr;
  }
  if (auto* h = HUDManager::Get<HUDTattoo>(kHudTattoo))
    h->SetImpl(g_tattoo);
  else {
    delete g_tattoo;
    g_tattoo = nullptr;
  }
}

HUDBarberImpl* GetBarberScreen() {
  auto* h = HUDManager::Get<HUDBarber>(kHudBarber);
  // Only addresses are compared, so a g_barber whose host has since taken another screen isn't
  // dereferenced here.
  return h && h->GetImpl() == g_barber ? g_barber : nullptr;
}

HUDClothingImpl* GetClothingScreen() {
  auto* h = HUDManager::Get<HUDClothing>(kHudClothing);
  return h && h->GetImpl() == g_clothing ? g_clothing : nullptr;
}

// Look the screen up again after RenewShopScreens; a pointer kept from before refers to a screen
// its host has deleted.
HUDTattooImpl* GetTattooScreen() {
  auto* h = HUDManager::Get<HUDTattoo>(kHudTattoo);
  return h && h->GetImpl() == g_tattoo ? g_tattoo : nullptr;
}
