#pragma once
// Health rings in the world (kind 5): flat rings over the heads of the peds
// that fight the player and of the player's locked-on target, the bar round
// each the share of health left. The frame code draws it after the world.
#include <cstdint>

#include "app/core/vector.h"
#include "hud/hud_component.h"

class CEntity;

class HUDEntityHealth final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 30;

  HUDEntityHealth();
  void LoadBinary(HtbArchive& archive) override;
  void Reset() override;
  void Render() override;
  // One entity's ring at `alpha`; false when it has none to show.
  bool DrawEntityRing(const CEntity* entity, uint8_t alpha);
  // Where the ring sits: the entity's position, or for a bike's rider the
  // rider's seat on the bike.
  static CVector RingAnchor(const CEntity* entity);
  // The bar's colour for a share of health at `alpha`: the fill rule's
  // colour, each of red, green and blue doubled.
  CColourRGBA BarColour(float fraction, uint8_t alpha) const;

  bool ignoreTarget = false;
  float firstRadius = 0.0f, secondRadius = 0.0f, rimWidth = 0.0f, height = 0.0f;
  int32_t segments = 0;
  CColourRGBA fullColour{}, emptyColour{};
  // Rings the last frame drew.
  int32_t ringsDrawn = 0;
};
