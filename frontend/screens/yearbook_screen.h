#pragma once
// The yearbook: 61 pupils in pages of 12, each shown with the photo the
// player has taken of them or a placeholder. The same table tells the
// scripts and the camera which models have a yearbook photo and its bits.
#include <cstdint>

#include "engine/core/ni_texture.h"
#include "frontend/front_end_layout.h"
#include "frontend/front_end_screen.h"

constexpr int32_t kYearbookEntries = 61;
constexpr int32_t kYearbookPageSize = 12;
constexpr int32_t kYearbookLastPageStart = 60;
// The player slot's words holding the unlocked pictures.
constexpr int32_t kYearbookFirstWord = 20;

struct YearbookEntry {
  NiTexturePtr picture;
  uint32_t masks[3] = {};
};

struct YearbookTable {
  YearbookEntry entries[kYearbookEntries];
  NiTexturePtr unknown;
  // Makes the "Yearbook" dictionary current and takes its pictures; entry
  // 27 is unlocked in the player slot each time.
  void Load();
  // Drops every picture.
  void Release();
};

// Entry i's bit in its word: word 0 for i < 32, word 1 after; word 2 unused.
void GetYearbookEntryMasks(int32_t entry, uint32_t* mask0, uint32_t* mask1, uint32_t* mask2);
// The pupil's name: the picture's texture, the caption's and the model's
// name key; null outside the table.
const char* GetYearbookName(int32_t entry);
// The entry whose name is the model's; -1 when none (or no such model).
int32_t FindYearbookEntry(int32_t modelIndex);
bool IsYearbookPed(int32_t modelIndex);
// Three zeros for a model outside the yearbook.
void GetYearbookMasks(int32_t modelIndex, uint32_t* mask0, uint32_t* mask1, uint32_t* mask2);
// The first non-zero mask is added to its word of the player slot; false
// (nothing changed) when all three are 0.
bool UnlockYearbookPhoto(uint32_t mask0, uint32_t mask1, uint32_t mask2);
// Every word of 61 photos is full.
bool IsYearbookFull();
// Whether the player slot holds any of the entry's bits.
bool IsYearbookEntryUnlocked(int32_t entry);

class FEYearBook final : public FrontEndScreen {
 public:
  void Load(Archive& archive) override;
  void Open() override;
  void Close() override;
  bool Update() override;
  void Render() override;
  bool ShowsLeftArrow() const { return pageStart > 0; }
  bool ShowsRightArrow() const { return pageStart <= 48; }

  FETextStyle textStyle;
  FEAnchoredRect leftScroll;
  FEAnchoredRect rightScroll;
  int32_t pageStart = 0;
  YearbookTable table;

 private:
  void DrawBook() const;
  void DrawCell(int32_t entry, float left, float top, float size, float columnMiddle) const;
};
