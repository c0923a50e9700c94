#pragma once
// Readable signs (kind 41): the bulletin board, the fortune teller and the
// globe read up close. Turning visible hides the rest of the HUD and pauses
// the game; a card flies from the object to just ahead of the camera with
// its text over it, until the player lets go of the exit control.
#include <cstdint>

#include "app/core/name_hash.h"
#include "engine/core/ni_texture.h"
#include "hud/hud_component.h"

class CEntity;
class CVector;

class HUD2DSigns final : public HUDComponent {
 public:
  static constexpr int kExitControl = 8;
  static constexpr uint8_t kCardRequestFlags = 9;
  static constexpr int kMaxMessages = 40;

  class CDrawableSign {
   public:
    virtual ~CDrawableSign() = default;
    // The card's half size, its start and its dictionary; false: nothing to read.
    virtual bool Begin(float* halfWidth, float* halfHeight, CVector* start, int32_t* slot,
                       CEntity* target) = 0;
    virtual void Draw() = 0;
    virtual void End() {}
    // The fade rises 0.05 a frame to 1; the text's alpha goes with its square.
    uint8_t StepTextAlpha(float full);

    float textFade = 0.0f;
    HashID textKey = 0;
    int32_t count = 0;
  };

  class CBulletinBoard final : public CDrawableSign {
   public:
    bool Begin(float* halfWidth, float* halfHeight, CVector* start, int32_t* slot,
               CEntity* target) override;
    void Draw() override;
    // The next or previous message, wrapping; false with one message or none.
    bool Page(bool forward);

    int32_t messages[kMaxMessages] = {};
    int32_t current = 0;
  };

  // The fortune teller and the globe: one random key of `count`.
  class CKeyedCard : public CDrawableSign {
   public:
    bool Begin(float* halfWidth, float* halfHeight, CVector* start, int32_t* slot,
               CEntity* target) override;
    // rand × (count - 2) / 32767 + 1; a count below 3 always gives 1.
    static int32_t PickNumber(int32_t count, int32_t rand);

   protected:
    virtual const char* KeyFormat() const = 0;
    virtual const char* Dictionary() const = 0;
    virtual void HalfSize(float* halfWidth, float* halfHeight) const = 0;
    // The text, then its exit line, in the card's colours.
    void DrawText(float wrap, float textY, const char* exitKey, float exitY);
  };

  class CFortuneTeller final : public CKeyedCard {
   public:
    void Draw() override;
    float exitOffset = 0.0f;

   protected:
    const char* KeyFormat() const override { return "FT_%03d"; }
    const char* Dictionary() const override { return "FortuneCard"; }
    void HalfSize(float* halfWidth, float* halfHeight) const override;
  };

  class CGlobe final : public CKeyedCard {
   public:
    void Draw() override;

   protected:
    const char* KeyFormat() const override { return "GLB_%03d"; }
    const char* Dictionary() const override { return "GlobeCard"; }
    void HalfSize(float* halfWidth, float* halfHeight) const override;
  };

  HUD2DSigns() { HUD2DSigns::Reset(); }
  void Reset() override;
  void Render() override;
  void Open() override;
  void Close() override;
  // In the world pass: the card, as far along its flight as the last Render left it.
  void DrawCard();

  float start[3] = {};
  int32_t dictionarySlot = -1;
  NiTexturePtr texture;
  float halfWidth = 0.0f, halfHeight = 0.0f;
  float zoom = 0.0f;
  CBulletinBoard board;
  CFortuneTeller fortune;
  CGlobe globe;
  CDrawableSign* active = nullptr;

 private:
  void ClearCard();
};

// The card's corners for a camera at `position` with axes `axis` (left, up,
// ahead): centre zoom × (position + ahead) + (1 - zoom) × start; vertex 0 at
// C + U + R, then C + U - R, C - U - R, C - U + R.
void SignCardCorners(const float position[3], const float axis[3][3], const float start[3],
                     float zoom, float halfWidth, float halfHeight, float out[4][3]);

// The signs' world-pass draw (the card), from the game's 3D pass.
void Draw2DSigns();
