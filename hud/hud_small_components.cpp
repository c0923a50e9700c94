/*
 * Holds the code of four HUD components that draw from state set from outside. LoadBinary turns a
 * layout record into scaled screen positions, setters and public fields change what is shown, and
 * Render draws from both on each call. The newspaper and the struggle button also advance their
 * animations inside Render, so they move only while being rendered. The monitor takes over the
 * whole HUD: turning it on saves the other components' state and creates its textures, and turning
 * it off must undo both. The screen fade only resets its fields.
 */
#include "hud/hud_small_components.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "hud/hud_manager.h"
#include "engine/core/ni_source_texture.h"
#include "platform/crand.h"
#include "render/draw_2d.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"

namespace {
constexpr float kOffScreen = 1000000.0f;
constexpr int kMailboxIcon = 37;
constexpr int kNewspaperIcon = 39;
const CColourRGBA kWhite{255, 255, 255, 255};
// Left 1,000,000 plus width -2,000,000 puts the right edge at -1,000,000, so the rectangle is
// inverted until LoadBinary replaces it.
HUDRect OffScreen() { return {kOffScreen, kOffScreen, -2.0f * kOffScreen, -2.0f * kOffScreen}; }
float Sx() { return CPreferences::s_scale2D[kScale2DX]; }
float Sy() { return CPreferences::s_scale2D[kScale2DY]; }

void Picture(const HUDRect& r, NiTexture* texture, const CColourRGBA& colour) {
  if (texture)
    DrawTexturedBox(r.left, r.top, r.left + r.width, r.top + r.height, texture, colour,
                    CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
}

// Copies char by char, which suits plain ASCII such as the count. The terminator is written even
// when nothing fits, so size must be at least 1.
void Widen(const char* in, char16_t* out, size_t size) {
  size_t i = 0;
  for (; in[i] && i + 1 < size; ++i) out[i] = static_cast<char16_t>(in[i]);
  out[i] = 0;
}

int JustifyOf(int32_t anchorH) {
  return anchorH == kHudAnchorRight ? 1 : anchorH == kHudAnchorCentreH ? 2 : 0;
}
}  // namespace

HUDNewspaper::HUDNewspaper() : paper(OffScreen()), delivery(OffScreen()) { HUDNewspaper::Reset(); }

void HUDNewspaper::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "newspaper");
  // Without a record the earlier layout stays, which after construction means the off-screen
  // rectangles.
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 24, h);
  hudrec::Name8(r, 32, v);
  SetAnchors(h, v);
  paper = ConvertRect(hudrec::I16(r, 0), hudrec::I16(r, 2), hudrec::I16(r, 4), hudrec::I16(r, 6));
  spin = hudrec::I16(r, 8);
  flightSpeed = hudrec::I16(r, 10);
  delivery =
      ConvertRect(hudrec::I16(r, 12), hudrec::I16(r, 14), hudrec::I16(r, 16), hudrec::I16(r, 18));
  countPosition = ConvertPoint(hudrec::I16(r, 20), hudrec::I16(r, 22));
  flightX = paper.left;
  flightY = paper.top;
  angle = 0.0f;
}

// Clears the route's state but leaves the layout read by LoadBinary alone.
void HUDNewspaper::Reset() {
  HUDComponent::Reset();
  paperVisible = false;
  throwing = false;
  maxPapers = 10;
  delivered = 0;
}

void HUDNewspaper::Render() {
  Picture(delivery, HUDManager::GetIcon(kMailboxIcon), kWhite);
  char count[32];
  // 3 of 10 gives "3/10". Two ints of 11 characters, the slash and the terminator take 24 bytes at
  // most, so 32 is enough.
  std::snprintf(count, sizeof count, "%d/%d", delivered, maxPapers);
  char16_t wide[32];
  Widen(count, wide, 32);
  CTextFont::SetDefaultStyle();
  SetTextColour(CColourRGBA{204, 204, 0, 255});
  CTextFont::SetJustify(JustifyOf(anchorH));
  CTextFont::PrintString(countPosition.x, countPosition.y, wide, true);
  if (throwing) {
    // A flight that never moves forward would never land: it ends at once.
    if (flightX < delivery.left && flightSpeed > 0) {
      // Speed and spin are added once per Render call, without scaling by the frame time.
      flightX += flightSpeed;
      angle += spin;
      while (angle > 360.0f) angle -= 360.0f;
      const float cx = flightX + paper.width / 2.0f, cy = flightY + paper.height / 2.0f;
      const float a = angle * 3.14159265f / 180.0f;
      const float c = std::cos(a), s = std::sin(a);
      const float hw = paper.width / 2.0f, hh = paper.height / 2.0f;
      // Rotates an offset from the paper's centre. With y growing downwards a positive angle turns
      // clockwise: at 90 degrees the top left corner (-hw, -hh) lands at (hh, -hw), on the right.
      const auto corner = [&](float x, float y, float* ox, float* oy) {
        *ox = cx + x * c - y * s;
        *oy = cy + x * s + y * c;
      };
      float ax, ay, bx, by, qx, qy, dx, dy;
      // The quad is passed row by row, top left, top right, bottom left, bottom right, not around
      // its edge.
      corner(-hw, -hh, &ax, &ay);
      corner(hw, -hh, &bx, &by);
      corner(-hw, hh, &qx, &qy);
      corner(hw, hh, &dx, &dy);
      if (NiTexture* t = HUDManager::GetIcon(kNewspaperIcon))
        DrawTexturedQuad(ax, ay, bx, by, qx, qy, dx, dy, t, kWhite, CUVPair{0.0f, 0.0f},
                         CUVPair{1.0f, 1.0f});
    } else {
      // Landing puts the paper back at its starting place, so setting throwing again starts a new
      // flight from there.
      flightX = paper.left;
      flightY = paper.top;
      throwing = false;
      angle = 0.0f;
    }
  }
  if (paperVisible) Picture(paper, HUDManager::GetIcon(kNewspaperIcon), kWhite);
}

void HUDMonitor::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "monitor");
  if (!r) return;
  char h[9], v[9], j[9];
  hudrec::Name8(r, 20, h);
  hudrec::Name8(r, 28, v);
  hudrec::Name8(r, 36, j);
  SetAnchors(h, v);
  for (int i = 0; i < 4; ++i) {
    const HUDPoint p = ConvertPoint(hudrec::I16(r, 4 * i), hudrec::I16(r, 4 * i + 2));
    lines[i].x = p.x;
    lines[i].y = p.y;
  }
  // A negative index, if the name gives one, becomes 0.
  justification = std::max(GetJustificationIndex(j), 0);
}

void HUDMonitor::SetVisible(bool show) {
  // The active flag makes repeated calls harmless to the saved state: a second show would
  // otherwise store the already hidden HUD over the real one.
  if (show && !active) {
    HUDManager::StoreVisibilityAndLocks();
    HUDManager::HideAllForMonitor();
    // The radar and the secondary bar stay usable beside the monitor; their former locks come back
    // with RestoreVisibilityAndLocks.
    for (int kind : {static_cast<int>(kHudRadar), static_cast<int>(kHudSecondaryBar)})
      if (HUDComponent* c = HUDManager::GetComponent(kind)) {
        c->locked = false;
        c->SetVisible(true);
      }
    locked = false;
    {
      ScopedMemoryTag tag(MemoryTagName::kStreaming);
      monitorSlot = CTxdStore::FindOrAddSlot("HudMntor");
      // If the file fails to load, monitorTexture stays null and Render leaves out the frame, but
      // the noise and the text still appear.
      if (monitorSlot >= 0 && CTxdStore::LoadSlotFile(monitorSlot, "TXD/HudMontr.nft"))
        monitorTexture = FindDictionaryTexture(CTxdStore::GetDictionary(monitorSlot), "monitor");
      noisePixels = new NiPixelData(kNoiseSide, kNoiseSide, NiPixelFormat::RGBA32, 1, 1);
      // The pixels are filled before the texture is created from them, so it starts out with
      // noise.
      RefillNoise();
      noiseTexture = NiSourceTexture::Create(noisePixels);
    }
    active = true;
  } else if (!show && active) {
    // The texture references are dropped before the slot that supplied the frame picture is
    // deleted.
    noiseTexture = nullptr;
    noisePixels = nullptr;
    monitorTexture = nullptr;
    if (monitorSlot >= 0) CTxdStore::DeleteSlot(monitorSlot);
    monitorSlot = -1;
    active = false;
    HUDManager::RestoreVisibilityAndLocks();
  }
  // Comes last so that the restore above cannot overwrite the monitor's own new visibility.
  HUDComponent::SetVisible(show);
}

bool HUDMonitor::s_frameFirst = false;

// Random greys, the even rows more opaque than the odd ones.
void HUDMonitor::RefillNoise() {
  if (!noisePixels) return;
  uint8_t* p = noisePixels->GetPixels(0);
  for (uint32_t y = 0; y < kNoiseSide; ++y)
    for (uint32_t x = 0; x < kNoiseSide; ++x, p += 4) {
      const uint8_t grey = static_cast<uint8_t>(plat::CRand() & 0xFF);
      p[0] = p[1] = p[2] = grey;
      const int r = plat::CRand() & 15;
      // Even rows get alpha 31 to 46 and odd rows 0 to 15, which gives the noise its horizontal
      // lines.
      p[3] = static_cast<uint8_t>(y % 2 == 0 ? 31 + r : r);
    }
  // Tells the engine that the pixel data differs, so the texture is updated from it.
  noisePixels->MarkAsChanged();
}

void HUDMonitor::SetText(int line, const char* key) {
  if (line < 0 || line >= kLines) return;
  // A null key becomes an empty one, which Render skips. strncpy adds no terminator when the key
  // fills all 16 characters, hence the next line.
  std::strncpy(lines[line].key, key ? key : "", MonitorLine::kKeySize);
  lines[line].key[MonitorLine::kKeySize] = 0;
}

void HUDMonitor::SetGreyed(int line, bool greyed) {
  if (line >= 0 && line < kLines) lines[line].greyed = greyed;
}

void HUDMonitor::Render() {
  const CColourRGBA white{255, 255, 255, 255};
  if (s_frameFirst && monitorTexture)
    DrawTexturedBox(0.0f, 0.0f, 640.0f, 480.0f, monitorTexture, white, CUVPair{0.0f, 0.0f},
                    CUVPair{1.0f, 1.0f});
  // New noise on every call is what makes the static flicker.
  RefillNoise();
  if (noiseTexture) {
    RwSetRenderState(kRsVertexAlpha, 1);
    RwSetRenderState(kRsSrcBlend, 5);
    RwSetRenderState(kRsDestBlend, 6);
    RwSetRenderState(kRsTextureMode, 1);
    DrawTexturedBox(0.0f, 0.0f, 639.0f, 447.0f, noiseTexture, CColourRGBA{64, 64, 64, 255},
                    CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
    RwSetRenderState(kRsTextureMode, 3);
  }
  if (!s_frameFirst && monitorTexture)
    DrawTexturedBox(0.0f, 0.0f, 640.0f, 480.0f, monitorTexture, white, CUVPair{0.0f, 0.0f},
                    CUVPair{1.0f, 1.0f});
  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(justification);
  CTextFont::SetSize(1);
  for (const MonitorLine& l : lines) {
    if (!l.key[0]) continue;
    SetTextColour(l.greyed ? CColourRGBA{100, 100, 100, 255} : CColourRGBA{200, 200, 200, 255});
    if (const char16_t* t = CTextDatabase::Lookup(l.key))
      CTextFont::PrintString(l.x + 15.0f, l.y + 20.0f, t, true);
  }
}

HUDStruggleButton::HUDStruggleButton() : button(OffScreen()) { HUDStruggleButton::Reset(); }

void HUDStruggleButton::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "struggle button");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 28, h);
  hudrec::Name8(r, 36, v);
  SetAnchors(h, v);
  button = ConvertRect(hudrec::I16(r, 0), hudrec::I16(r, 2), hudrec::I16(r, 4), hudrec::I16(r, 6));
  textPosition = ConvertPoint(hudrec::I16(r, 16), hudrec::I16(r, 18));
}

void HUDStruggleButton::SetVisible(bool show) {
  // Hiding also drops the action, text key and display mode, so they must be set again after each
  // hide.
  if (!show) Reset();
  HUDComponent::SetVisible(show);
}

void HUDStruggleButton::Reset() {
  // Calls the base version on purpose: this class's own SetVisible(false) calls Reset, and the two
  // would recurse without end.
  HUDComponent::SetVisible(false);
  action = 7;
  showText = false;
  autoPulse = true;
  animate = true;
  std::strcpy(textKey, "NONE");
  pulse = 0.0f;
  displayMode = 0;
}

void HUDStruggleButton::SetText(const char* key) {
  std::strncpy(textKey, key ? key : "", kTextSize);
  textKey[kTextSize] = 0;
}

// While animating, pulse counts down from 0.3 to 0 and t is the share already run. The first fifth
// rises as a square, the rest falls: pulse 0.27 gives t 0.1 and ease 0.25, pulse 0.24 the peak of
// 1, pulse 0.12 gives t 0.6, q 0.5 and ease 0.75.
float HUDStruggleButton::PulseEase() const {
  if (!animate) return 1.0f;
  if (pulse <= 0.0f) return 0.0f;
  const float t = 1.0f - pulse / 0.3f;
  if (t < 0.2f) return (t / 0.2f) * (t / 0.2f);
  const float q = (t - 0.2f) / 0.8f;
  return 1.0f - q * q;
}

void HUDStruggleButton::Render() {
  const float offset = CPreferences::s_record.textLanguage == kLanguageJapanese ? -30.0f : 0.0f;
  bool drewButton = false;
  if (displayMode == 0) {
    // Restarts a finished pulse at once. At time step 1 a pulse loses 0.02 a call and lasts about
    // 15 calls; with animate off it is not counted down.
    if (autoPulse && pulse <= 0.0f) pulse = 0.3f;
    const float e = PulseEase();
    if (pulse > 0.0f && animate) pulse = std::max(pulse - 0.02f * CFrameTimer::m_timeStep, 0.0f);
    NiTexture* picture =
        action >= 6 && action <= 9 ? GetButtonIconForCurrentDevice(action) : nullptr;
    if (picture) {
      const float scale = 1.0f + 0.2f * e;
      const float cx = button.left + button.width / 2.0f;
      const float cy = button.top + button.height / 2.0f + offset - 5.0f;
      const float w = 16.0f;  // a square picture: 32 wide at 32 high
      // Blends each channel by the ease: alpha from 90 to 200 at ease 0.25 is 117.5, cut to 117.
      const auto mix = [e](const CColourRGBA& a, const CColourRGBA& b) {
        const auto ch = [e](uint8_t x, uint8_t y) {
          return static_cast<uint8_t>(float(x) + (float(y) - float(x)) * e);
        };
        return CColourRGBA{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
      };
      // A dark copy, 10% larger (17.6 against 16), goes down first and shows as a rim around the
      // bright picture.
      const float bw = 1.1f * w * scale * Sx(), bh = 17.6f * scale * Sy();
      DrawTexturedBox(cx - bw, cy - bh, cx + bw, cy + bh, picture,
                      mix({16, 16, 16, 90}, {16, 16, 16, 200}), CUVPair{0.0f, 0.0f},
                      CUVPair{1.0f, 1.0f});
      const float pw = w * scale * Sx(), ph = 16.0f * scale * Sy();
      DrawTexturedBox(cx - pw, cy - ph, cx + pw, cy + ph, picture,
                      mix({192, 192, 192, 100}, {235, 235, 235, 255}), CUVPair{0.0f, 0.0f},
                      CUVPair{1.0f, 1.0f});
      drewButton = true;
    }
  } else if (displayMode == 1) {
    CTextFont::SetDefaultStyle();
    CTextFont::SetSize(3);
    CTextFont::SetJustify(2);
    SetTextColour(CColourRGBA{200, 200, 100, 200});
    if (const char16_t* t = CTextDatabase::Lookup("AVOID_TEXT"))
      CTextFont::PrintString(button.left + button.width / 2.0f, button.top, t, true);
  }
  // Independent of displayMode. The text takes the Japanese lift of 30 only when the button was
  // drawn, so the two move together.
  if (showText) {
    CTextFont::SetDefaultStyle();
    CTextFont::SetShadow(1, CColourRGBA{0, 0, 0, 128});
    CTextFont::SetJustify(2);
    if (const char16_t* t = CTextDatabase::Lookup(textKey))
      CTextFont::PrintString(textPosition.x, textPosition.y + (drewButton ? offset : 0.0f), t,
                             true);
  }
}

void HUDScreenFade::Reset() {
  HUDComponent::Reset();
  value = 0;
  flag = false;
}
