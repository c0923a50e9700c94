#pragma once
// The barber's, the clothing store's (the wardrobe outside the stores) and
// the tattoo parlour's screens: the scripts fill their offers, each choice
// is previewed on the player, bought with the player's money and written
// into the wardrobe. Made afresh with every catalogue load.
#include <cstdint>

#include "hud/hud_text.h"
#include "peds/clothing_inventory.h"

class NiTexture;

// The script events the screens send.
enum ShopFeedbackEvent : int32_t {
  kShopEventPage = 0,
  kShopEventEntry = 1,
  kShopEventOutfitSaved = 2,
  kShopEventGroup = 3,
  kShopEventHair = 4,
  kShopEventTattoo = 5,
  kShopEventOwned = 7,
  kShopEventNoMoney = 8,
  kShopEventBought = 9,
  kShopEventAccept = 10,
};

// The script's feedback slots of the three screens.
constexpr int32_t kStoreClothingFeedback = 0;
constexpr int32_t kStoreBarberFeedback = 1;
constexpr int32_t kStoreTattooFeedback = 2;

// A choice shows on the player this long after the last input.
constexpr uint32_t kShopPreviewDelayMs = 1200;

class HUDShopImplBase : public HUDShopScreen {
 public:
  void Open() override;
  void Close() override;
  // The input step, a preview that is due, then the drawing.
  void Render() override;
  bool IsOpen() const override { return open_; }

  // The input steps: entries of the selected line, then the lines.
  virtual void NextEntry() = 0;
  virtual void PrevEntry() = 0;
  virtual void NextLine() = 0;
  virtual void PrevLine() = 0;
  virtual void Accept() = 0;
  // Pad buttons other than accept.
  virtual void OtherButtons() {}

  // Applies the preview once its time has passed with no direction held (one
  // timed 0 at once).
  void StepPreview(uint32_t nowMs, bool directionHeld);
  bool PreviewPending() const { return previewPending_; }
  // The shop message of the last refusal: 1 not enough money, 2 owned; 0 none.
  int32_t LastMessage() const { return message_; }

  CClothingBackup opening;
  CClothingBackup preview;

 protected:
  struct Setup {
    int32_t store;  // the script's feedback slot
    const char* dictionary;
    const char* label;
    const char* buttons[4];
  };
  explicit HUDShopImplBase(const Setup& setup) : setup_(setup) {}

  // The wardrobe from the preview backup and a rebuild asked for.
  virtual void ApplyPreview();
  virtual void Draw() = 0;
  void SchedulePreview(uint32_t delayMs);
  void ClearPreview() { previewPending_ = false; }
  void Feedback(int32_t event, int32_t value);
  // Refusal 1 (event 8 with the price) or 2 (event 7).
  void Refuse(int32_t message, int32_t price);
  // The player's money in hundredths; 0 with no player.
  static int32_t Money();
  // Money taken, the purchase sound and the screen's two statistics.
  void Charge(int32_t price, int32_t countStat, int32_t moneyStat);
  void DrawButtons(float firstY);
  static void DrawKey(const char* key, float x, float y, bool warning = false);
  static void DrawName(HashID key, float x, float y);

 private:
  Setup setup_;
  bool open_ = false;
  bool previewPending_ = false;
  uint32_t previewTime_ = 0;
  int32_t message_ = 0;
  int32_t txdSlot_ = -1;
  NiTexture* buttons_[4] = {};
};

class HUDBarberImpl final : public HUDShopImplBase {
 public:
  static constexpr int32_t kGroups = 10;
  static constexpr int32_t kEntries = 4;
  struct Entry {
    HashID hair = 0;
    int32_t price = 0;
  };
  struct Group {
    HashID name = 0;
    Entry entries[kEntries];
    int32_t count = 0;
    int32_t selected = 0;
  };

  HUDBarberImpl();
  void Open() override;
  void Close() override;
  void NextEntry() override { StepEntry(1); }
  void PrevEntry() override { StepEntry(-1); }
  void NextLine() override { StepGroup(1); }
  void PrevLine() override { StepGroup(-1); }
  void Accept() override;

  // False when the group is outside the ten or full.
  bool Add(int32_t group, HashID hair, int32_t price);
  bool SetGroupName(int32_t group, HashID name);
  int32_t GroupCount() const { return groupCount_; }
  int32_t SelectedGroup() const { return selectedGroup_; }
  const Group& GetGroup(int32_t g) const { return groups_[g]; }

 private:
  void Clear();
  void StepEntry(int32_t step);
  void StepGroup(int32_t step);
  void PreviewSelected(uint32_t delayMs);
  void Draw() override;

  Group groups_[kGroups];
  int32_t groupCount_ = 0;
  int32_t selectedGroup_ = 0;
  bool added_ = false;
  bool bankLoaded_ = false;
};

class HUDClothingImpl final : public HUDShopImplBase {
 public:
  static constexpr int32_t kEntries = 150;
  static constexpr int32_t kTaken = 110;
  static constexpr int32_t kOutfitPage = 6;
  static constexpr int32_t kPages = 7;
  struct Entry {
    HashID name = 0;
    int32_t slot = 0;
    int32_t price = 0;
  };

  HUDClothingImpl();
  void Open() override;
  void Close() override;
  void NextEntry() override { StepEntry(1); }
  void PrevEntry() override { StepEntry(-1); }
  void NextLine() override { StepPage(1); }
  void PrevLine() override { StepPage(-1); }
  void Accept() override;
  void OtherButtons() override;
  // The wardrobe's custom outfit from the worn set (pad button 9).
  void SaveCustomOutfit();

  // False when the offer is owned, the slot is outside 0-5 or its list full.
  bool Add(int32_t slot, HashID name, int32_t price);
  // A store in areas 2, 33, 34 and 56; the wardrobe elsewhere.
  bool IsStore() const { return store_; }
  bool PageAvailable(int32_t page) const;
  int32_t Page() const { return page_; }
  int32_t EntryCount(int32_t slot) const { return count_[slot]; }
  const Entry& Selected(int32_t slot) const { return lists_[slot][selected_[slot]]; }
  int32_t TakenCount() const { return takenCount_; }
  // The outfit page's total of what it would buy.
  int32_t OutfitPageTotal() const;

 private:
  bool IsTakenOrOwned(const Entry& e) const;
  void StepEntry(int32_t step);
  void StepPage(int32_t step);
  void SelectPage(int32_t page);
  void PreviewEntry(const Entry& e);
  void UnderwearIntoPreview();
  bool BuyEntry(const Entry& e, bool sound);
  void Draw() override;

  Entry lists_[kClothingSlotCount][kEntries];
  int32_t count_[kClothingSlotCount] = {};
  int32_t selected_[kClothingSlotCount] = {};
  COwnedClothing taken_[kTaken];
  int32_t takenCount_ = 0;
  int32_t page_ = 0;
  int32_t outfitCursor_ = -1;
  bool store_ = false;
  bool firstFrame_ = false;
  bool bought_ = false;
};

class HUDTattooImpl final : public HUDShopImplBase {
 public:
  static constexpr int32_t kEntries = 10;
  struct Entry {
    CTattooEntry tattoo;
    int32_t price = 0;
    int32_t feedback = 0;
  };

  HUDTattooImpl();
  void Open() override;
  void Close() override;
  void NextEntry() override { StepEntry(1); }
  void PrevEntry() override { StepEntry(-1); }
  void NextLine() override { StepArm(); }
  void PrevLine() override { StepArm(); }
  void Accept() override;

  // False for an arm other than 0 and 1 or a full list.
  bool Add(int32_t arm, int32_t position, HashID name, int32_t price, int32_t feedback);
  int32_t Arm() const { return arm_; }
  int32_t WorkingCount() const { return workingCount_; }

 private:
  void ApplyPreview() override;
  void StepEntry(int32_t step);
  void StepArm();
  void PreviewSelected(uint32_t delayMs);
  void Draw() override;

  Entry lists_[2][kEntries];
  int32_t count_[2] = {};
  int32_t selected_[2] = {};
  int32_t arm_ = 0;
  CTattooEntry working_[kTattooMax];
  int32_t workingCount_ = 0;
  bool added_ = false;
};

// Makes the three screens afresh and hands them to their HUD components.
void RenewShopScreens();
HUDBarberImpl* GetBarberScreen();
HUDClothingImpl* GetClothingScreen();
HUDTattooImpl* GetTattooScreen();
