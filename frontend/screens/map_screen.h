#pragma once
// The pause menu's map: the screen hands itself to the radar's map views,
// the framed map (1) and the full map (2).
#include <cstdint>

#include "frontend/front_end_screen.h"

constexpr int32_t kMapViewFramed = 1;
constexpr int32_t kMapViewFull = 2;

class FEMap final : public FrontEndScreen {
 public:
  void Open() override;
  void Close() override;
  bool Update() override;
  void Render() override;
};
