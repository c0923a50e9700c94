#pragma once
// The smaller script-driven components: the paper route's count and thrown
// paper (kind 7), the surveillance monitor's text lines over the hidden HUD
// (kind 39), the struggle button (kind 17) and the inert screen fade
// (kind 43).
#include <cstdint>

#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_texture.h"
#include "hud/hud_component.h"

class HUDNewspaper final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 40;

  HUDNewspaper();
  void LoadBinary(HtbArchive& archive) override;
  void Reset() override;
  void Render() override;

  HUDRect paper{}, delivery{};
  int16_t spin = 0;
  HUDPoint countPosition{};
  int32_t maxPapers = 10;
  int32_t delivered = 0;
  float angle = 0.0f;
  float flightX = 0.0f, flightY = 0.0f;
  int16_t flightSpeed = 0;
  bool paperVisible = false;
  bool throwing = false;
};

struct MonitorLine {
  static constexpr int kKeySize = 16;
  float x = 0.0f, y = 0.0f;
  char key[kKeySize + 1] = {};
  bool greyed = false;
};

class HUDMonitor final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 44;
  static constexpr int kLines = 5;

  HUDMonitor() = default;
  void LoadBinary(HtbArchive& archive) override;
  void SetVisible(bool show) override;
  void Render() override;

  // Lines outside 0-4 are ignored; a key keeps 16 characters at most.
  void SetText(int line, const char* key);
  void SetGreyed(int line, bool greyed);

  bool active = false;
  int32_t justification = 0;
  MonitorLine lines[kLines];
  // The monitor's frame picture ("monitor" of "TXD/HudMontr.nft", held in
  // the "HudMntor" slot) and the noise over the screen, both only while the
  // monitor is on.
  NiTexturePtr monitorTexture;
  int32_t monitorSlot = -1;
  static constexpr uint32_t kNoiseSide = 64;
  NiPixelDataPtr noisePixels;
  NiTexturePtr noiseTexture;
  // The frame is drawn under the noise rather than over it.
  static bool s_frameFirst;

 private:
  void RefillNoise();
};

class HUDStruggleButton final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 44;
  static constexpr int kTextSize = 255;

  HUDStruggleButton();
  void LoadBinary(HtbArchive& archive) override;
  void SetVisible(bool show) override;
  void Reset() override;
  void Render() override;

  void SetText(const char* key);
  // The scale and the ease of the pulse now: (1, 1) at rest without animation.
  float PulseEase() const;

  int32_t action = 7;
  HUDRect button{};
  char textKey[kTextSize + 1] = "NONE";
  HUDPoint textPosition{};
  int32_t displayMode = 0;
  bool showText = false;
  bool autoPulse = true;
  bool animate = true;
  float pulse = 0.0f;
};

// Kept for the scripts and tracks that set it; it draws nothing.
class HUDScreenFade final : public HUDComponent {
 public:
  void Reset() override;
  void Render() override {}
  void SetValue(int32_t, bool) {}
  int32_t value = 0;
  bool flag = false;
};
