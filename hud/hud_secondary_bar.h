#pragma once
// The secondary health bar (kind 12): the health of something other than the
// player (one or two peds, a prop that can be destroyed, or a value a script
// counts down), as a plain bar or a large rounded one; the large style's
// fight layout puts the opponent on the left and the player on the right.
#include <cstdint>

#include "hud/hud_component.h"
#include "world/entities/safe_ref.h"

class CEntity;

// One bar's running state: last frame's fraction, the hit flash and the
// low-health pulse.
struct SecondaryBarTrack {
  float previous = 0.0f;
  float hitFlash = 0.0f;
  float lowPulse = 0.0f;
  // Follows the fraction: starts the flash and pulse, runs them down.
  void Step(float fraction, bool quiet, float dt, float* drain);
};

class HUDSecondaryHealthBar final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 88;
  static constexpr int kTitleSize = 64;

  HUDSecondaryHealthBar();
  void LoadBinary(HtbArchive& archive) override;
  void SetVisible(bool show) override;
  void Reset() override;
  void Render() override;

  void SetPeds(CEntity* first, CEntity* second);
  void SetProp(CEntity* prop);
  void SetTitle1(const char* key);
  void SetTitle2(const char* key);
  bool ShowsInFirstPerson() const { return showInFirstPerson; }
  bool FightLayoutOn() const { return fightLayout; }

  // Bar 1's and bar 2's fractions now: 0 (not drawn) or 0.05 to 1.
  float Fraction1() const;
  float Fraction2() const;
  // The frame colour: the base pulled towards the pulse or the flash.
  static CColourRGBA FrameColour(const SecondaryBarTrack& track);
  // The fill colour: full above 2/3, yellow above 1/3, else low.
  CColourRGBA FillColour(float fraction) const;
  // One frame's fractions, flashes and pulses without drawing.
  void Step(float dt);

  // The converted layout.
  HUDRect bar1{}, bar2{};
  HUDPoint bar1Centre{}, bar2Centre{}, title1{}, title2{};
  HUDPoint largeBarCentre{}, largeTitle{}, largeFrameCentre{};
  float largeBarW = 0.0f, largeBarH = 0.0f, largeFrameW = 0.0f, largeFrameH = 0.0f;
  CColourRGBA frameColour{}, fullColour{}, lowColour{};

  SafeEntityRef ped1, ped2, prop;
  bool hasTitle1 = false, hasTitle2 = false;
  bool largeStyle = false;
  bool fightLayout = false;
  bool showInFirstPerson = false;
  bool quiet = false;
  char title1Key[kTitleSize + 1] = {};
  char title2Key[kTitleSize + 1] = {};
  SecondaryBarTrack track1, track2, playerTrack;
  float fade = 1.0f;
  float drain = 0.0f;
  float playerFade = 1.0f, playerDrain = 0.0f;
  bool generalActive = false;
  float generalMax = 0.0f, generalValue = 0.0f;
  // The fractions the last Step found.
  float shown1 = 0.0f, shown2 = 0.0f;

 private:
  void DrawPlain(const HUDRect& r, float f, const SecondaryBarTrack& track);
  void DrawLarge(float fraction, float d, float* fadeValue, float shift, bool mirrored);
};
