#pragma once
// The art lesson's short-lived decorations over the canvas: rings of sparks
// and a flash where an enemy goes or the player is hit, small marks under
// the brush, and the name popup of a collected power-up. Board units of the
// canvas, time in ticks.
#include <cstdint>
#include <memory>
#include <vector>

#include "minigames/classes/class_art_deck.h"
#include "render/colour_rgba.h"

class NiTexture;

namespace art {

class ParticleArray {
 public:
  ParticleArray(uint32_t count, NiTexture* texture, const CColourRGBA& colour, float size)
      : count(count), texture(texture), colour(colour), size(size) {}
  virtual ~ParticleArray() = default;
  virtual bool Update(uint32_t ticks) = 0;
  virtual void Render(uint8_t alpha) const = 0;

  uint32_t count;
  NiTexture* texture;
  CColourRGBA colour;
  float size;
};

class ParticleRing : public ParticleArray {
 public:
  struct Particle {
    float x, y, vx, vy;
  };
  ParticleRing(uint32_t count, NiTexture* texture, const CColourRGBA& colour, float size,
               uint32_t lifetime, float growth);
  void Emit(const Point& centre, float jitter, float radius, float angle0);
  bool Update(uint32_t ticks) override;
  void Render(uint8_t alpha) const override;
  // The alpha a particle is drawn with under a fade alpha.
  uint8_t DrawnAlpha(uint8_t alpha) const;

  uint32_t age = 0;
  std::vector<Particle> particles;
  uint32_t lifetime;
  float growth;
};

class EffectParticle {
 public:
  virtual ~EffectParticle() = default;
  virtual bool Update(uint32_t ticks) = 0;
  virtual void Render(uint8_t alpha) const = 0;
};

class FlashParticle : public EffectParticle {
 public:
  FlashParticle(float x, float y, NiTexture* texture, const CColourRGBA& colour, float size)
      : x(x), y(y), texture(texture), colour(colour), size(size) {}
  bool Update(uint32_t ticks) override;
  void Render(uint8_t alpha) const override;

  float x, y;
  NiTexture* texture;
  CColourRGBA colour;
  float size;
  uint32_t age = 0;
  uint32_t lifetime = 30;
};

class EffectList {
 public:
  void Update(uint32_t ticks);
  void Clear();
  // The particle arrays first, then the effect particles.
  void Render(uint8_t alpha) const;
  ParticleRing* AddRing(uint32_t count, NiTexture* texture, const CColourRGBA& colour, float size,
                        uint32_t lifetime, float growth);
  void Explosion(const Point& at, float a, float b, NiTexture* ring, NiTexture* flash);
  void BigExplosion(const Point& at, float a, float b, NiTexture* ring, NiTexture* flash);
  void Mark(const Point& at, NiTexture* texture);
  size_t ArrayCount() const { return arrays_.size(); }
  size_t ParticleCount() const { return particles_.size(); }

 private:
  std::vector<std::unique_ptr<EffectParticle>> particles_;
  std::vector<std::unique_ptr<ParticleArray>> arrays_;
};

constexpr int32_t kPopupNameLength = 25;

class PopupText {
 public:
  enum : uint32_t { kSteady = 0, kFadingIn = 1, kFadingOut = 2 };
  // The name is cut at 25 characters.
  PopupText(NiTexture* icon, const char16_t* name, NiTexture* glow, const CColourRGBA& colour,
            float seconds);
  bool Update(uint32_t ticks);
  void Render(float ox, float oy, uint8_t fade) const;

  NiTexture* icon;
  char16_t name[kPopupNameLength + 1] = {};
  NiTexture* glow;
  CColourRGBA colour;
  uint32_t ticksLeft;
  uint32_t alpha = 0;
  uint32_t state = kFadingIn;
  bool done = false;
  float phase = 0.0f;
};

// A texture as a box centred on a virtual-screen point, its coordinates
// inset by half a texel (an untextured box in its colour when missing).
void DrawCentred(NiTexture* texture, float cx, float cy, float w, float h,
                 const CColourRGBA& colour);

}  // namespace art
