#include "minigames/classes/class_art_effects.h"

#include <cmath>
#include <new>

#include "app/core/preferences.h"
#include "engine/core/ni_texture.h"
#include "frontend/font.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_draw.h"
#include "render/draw_2d.h"

namespace art {
namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kTickAngle = 4.0f * kPi / 180.0f;

bool NarrowLanguage() {
  const int32_t l = CPreferences::s_record.textLanguage;
  return l == 6 || l == 7;
}

uint8_t Byte(float v) { return uint8_t(v <= 0.0f ? 0 : (v >= 255.0f ? 255 : int32_t(v))); }
}  // namespace

void DrawCentred(NiTexture* texture, float cx, float cy, float w, float h,
                 const CColourRGBA& colour) {
  DrawTexturedBox(cx - w / 2.0f, cy - h / 2.0f, cx + w / 2.0f, cy + h / 2.0f, texture, colour,
                  CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
}

ParticleRing::ParticleRing(uint32_t count, NiTexture* texture, const CColourRGBA& colour,
                           float size, uint32_t lifetime, float growth)
    : ParticleArray(count, texture, colour, size),
      particles(count),
      lifetime(lifetime),
      growth(growth) {}

void ParticleRing::Emit(const Point& c, float jitter, float radius, float angle0) {
  for (uint32_t i = 0; i < count; ++i) {
    const float angle = angle0 + float(i) * 2.0f * kPi / float(count);
    const float ox = jitter * (float((RandomInt15() % 256) - 128) / 256.0f);
    const float oy = jitter * (float((RandomInt15() % 256) - 128) / 256.0f);
    Particle& p = particles[i];
    p.x = c.x + ox;
    p.y = c.y + oy;
    const float speed = lifetime ? (radius - std::sqrt(ox * ox + oy * oy)) / float(lifetime) : 0.0f;
    p.vx = speed * std::cos(angle);
    p.vy = speed * std::sin(angle);
  }
}

bool ParticleRing::Update(uint32_t ticks) {
  if (age + ticks > lifetime) return false;
  age += ticks;
  for (Particle& p : particles) {
    p.x += p.vx * float(ticks);
    p.y += p.vy * float(ticks);
  }
  return true;
}

uint8_t ParticleRing::DrawnAlpha(uint8_t alpha) const {
  const float t = lifetime ? float(age) / float(lifetime) : 1.0f;
  const float own = t < 0.8f ? float(colour.a) : (1.0f - t) * float(colour.a) / 0.2f;
  return Byte(own * float(alpha) / 255.0f);
}

void ParticleRing::Render(uint8_t alpha) const {
  const ScreenMap m = CanvasScreen();
  const float t = lifetime ? float(age) / float(lifetime) : 1.0f;
  const float s = size * (1.0f + growth * t);
  CColourRGBA c = colour;
  c.a = DrawnAlpha(alpha);
  for (const Particle& p : particles) DrawCentred(texture, m.X(p.x), m.Y(p.y), s * m.w, s * m.h, c);
}

bool FlashParticle::Update(uint32_t ticks) {
  if (age + ticks > lifetime) return false;
  age += ticks;
  return true;
}

void FlashParticle::Render(uint8_t alpha) const {
  const ScreenMap m = CanvasScreen();
  CColourRGBA c = colour;
  c.a = Byte(float(colour.a) * float(lifetime - age) / float(lifetime) * float(alpha) / 255.0f);
  DrawCentred(texture, m.X(x), m.Y(y), size * m.w, size * m.h, c);
}

void EffectList::Update(uint32_t ticks) {
  for (size_t i = 0; i < particles_.size();)
    if (particles_[i]->Update(ticks))
      ++i;
    else
      particles_.erase(particles_.begin() + std::ptrdiff_t(i));
  for (size_t i = 0; i < arrays_.size();)
    if (arrays_[i]->Update(ticks))
      ++i;
    else
      arrays_.erase(arrays_.begin() + std::ptrdiff_t(i));
}

void EffectList::Clear() {
  particles_.clear();
  arrays_.clear();
}

void EffectList::Render(uint8_t alpha) const {
  for (const auto& a : arrays_) a->Render(alpha);
  for (const auto& p : particles_) p->Render(alpha);
}

ParticleRing* EffectList::AddRing(uint32_t count, NiTexture* texture, const CColourRGBA& colour,
                                  float size, uint32_t lifetime, float growth) {
  auto* ring = new (std::nothrow) ParticleRing(count, texture, colour, size, lifetime, growth);
  if (ring) arrays_.emplace_back(ring);
  return ring;
}

void EffectList::Explosion(const Point& at, float a, float b, NiTexture* ring, NiTexture* flash) {
  if (ParticleRing* r = AddRing(20, ring, {150, 90, 0, 255}, 0.04f, 60, 0.5f))
    r->Emit(at, a, 0.75f * b, 0.0f);
  if (ParticleRing* r = AddRing(20, ring, {255, 170, 0, 255}, 0.033333335f, 60, 0.5f))
    r->Emit(at, a, 0.8f * b, kPi / 20.0f);
  if (ParticleRing* r = AddRing(20, ring, {255, 255, 220, 255}, 0.02f, 60, 0.5f))
    r->Emit(at, a, 0.8f * b, 3.0f * kPi / 20.0f);
  if (auto* f = new (std::nothrow) FlashParticle(at.x, at.y, flash, {255, 255, 220, 255}, b))
    particles_.emplace_back(f);
}

void EffectList::BigExplosion(const Point& at, float a, float b, NiTexture* ring,
                              NiTexture* flash) {
  if (ParticleRing* r = AddRing(20, ring, {150, 90, 0, 255}, 0.02f, 180, 0.25f))
    r->Emit(at, a, 0.75f * b, 0.0f);
  if (ParticleRing* r = AddRing(20, ring, {255, 170, 0, 255}, 0.016666668f, 180, 0.25f))
    r->Emit(at, a, 0.8f * b, kPi / 20.0f);
  if (ParticleRing* r = AddRing(20, ring, {255, 255, 220, 255}, 0.014285714f, 180, 0.25f))
    r->Emit(at, a, b, 3.0f * kPi / 20.0f);
  if (auto* f = new (std::nothrow) FlashParticle(at.x, at.y, flash, {255, 255, 220, 255}, b))
    particles_.emplace_back(f);
}

void EffectList::Mark(const Point& at, NiTexture* texture) {
  if (ParticleRing* r = AddRing(6, texture, {120, 180, 240, 255}, 0.01f, 60, 0.5f))
    r->Emit(at, 0.01f, 0.02f, 0.0f);
  if (ParticleRing* r = AddRing(4, texture, {255, 255, 255, 255}, 0.008333334f, 60, 0.5f))
    r->Emit(at, 0.01f, 0.025f, 0.0f);
}

PopupText::PopupText(NiTexture* icon, const char16_t* text, NiTexture* glow,
                     const CColourRGBA& colour, float seconds)
    : icon(icon),
      glow(glow),
      colour(colour),
      ticksLeft(seconds > 0.0f ? (seconds * 60.0f < 4.0e9f ? uint32_t(seconds * 60.0f) : 0u) : 0u) {
  for (int32_t i = 0; text && text[i] && i < kPopupNameLength; ++i) name[i] = text[i];
}

bool PopupText::Update(uint32_t ticks) {
  if (done) return false;
  phase += float(ticks) * kTickAngle;
  if (ticksLeft <= 63) state = kFadingOut;
  if (state == kFadingIn) {
    if (alpha + 4 * ticks > 255) {
      alpha = 255;
      state = kSteady;
    } else {
      alpha += 4 * ticks;
    }
  } else if (state == kFadingOut) {
    if (alpha < 4 * ticks) {
      alpha = 0;
      state = kSteady;
      done = true;
    } else {
      alpha -= 4 * ticks;
    }
  }
  ticksLeft = ticksLeft > ticks ? ticksLeft - ticks : 0;
  return true;
}

void PopupText::Render(float ox, float oy, uint8_t fade) const {
  const float a = float(alpha) / 255.0f;
  const uint8_t d = Byte(float(fade) * a);
  const float s = state == kFadingIn ? 4.0f - 3.0f * a : 1.0f;
  const float k = s * (1.0f + 0.1f * std::cos(phase));
  const float cx = 320.0f + ox + 5.0f * k * std::sin(phase);
  const float cy = 468.0f + oy + 5.0f * k * std::cos(phase);
  const float iw = icon ? float(icon->GetWidth()) : 32.0f,
              ih = icon ? float(icon->GetHeight()) : 32.0f;
  DrawCentred(icon, cx, cy, iw * k * MGScaleX(), ih * k * MGScaleY(), {128, 128, 128, d});
  const float g = k * (1.0f + 0.3f * std::cos(phase + kPi / 2.0f));
  const float gw = glow ? float(glow->GetWidth()) : 32.0f,
              gh = glow ? float(glow->GetHeight()) : 32.0f;
  DrawCentred(glow, cx, cy, gw * g * MGScaleX(), gh * g * MGScaleY(),
              {colour.r, colour.g, colour.b, d});
  CTextFont::SetDefaultStyle();
  CTextFont::SetShadow(2, {0, 0, 0, fade});
  CTextFont::SetScale(NarrowLanguage() ? 0.6f : 1.0f);
  MGPrintText(320.0f + ox + 32.0f, 468.0f + oy - 12.0f, name, {255, 255, 255, d});
}

}  // namespace art
