#pragma once
// The diary page (kind 44): a full-screen picture with two hand-written
// pages and a title line over the paused game, until the player closes it.
#include <cstdint>

#include "engine/core/ni_texture.h"
#include "hud/hud_component.h"

class HUDDiary final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 32;
  static constexpr int kHandwritingFont = 3;
  static constexpr int kCloseControl = 9;

  HUDDiary() { HUDDiary::Reset(); }
  void LoadBinary(HtbArchive& archive) override;
  void Reset() override;
  void Render() override;
  void Open() override;
  void Close() override;

  // Japanese and Russian keep the standard font.
  static bool UsesHandwriting();

  HUDPoint picturePosition{};
  HUDPoint anchored[2]{};
  float width = 0.0f, height = 0.0f;
  NiTexturePtr picture;
  int32_t dictionarySlot = -1;
};
