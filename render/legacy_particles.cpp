/*
 * Runs a fixed pool of particles whose behaviour comes from a table of kinds read from a text
 * file. Initialise loads the table, rebuilds the pool and looks up the textures; after that Create
 * moves a particle from the free list to its kind's live list, Update moves, ages and returns it,
 * and Render projects the live ones to the screen. All of it works on the one static state g, and
 * the lists run through the particles' own next pointers, so nothing is allocated per particle.
 * Before the first Reset both lists are empty and Create returns null.
 */
#include "render/legacy_particles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/core/file_mgr.h"
#include "app/core/frame_timer.h"
#include "app/core/random_generator.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "render/draw_2d.h"
#include "render/im2d.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"

namespace {

constexpr const char* kFileName = "Config\\PARTICLE.CFG";
// Column 0 is the name, so a full kind takes 41 tokens.
constexpr int kLastColumn = 40;

// Once the pool is set up, a particle is on exactly one list, the free one or the live one of a
// single kind, because both use the same next field.
struct State {
  std::array<LegacyParticleKind, LegacyParticles::kKinds> kinds{};
  std::array<LegacyParticle, LegacyParticles::kPoolSize> pool{};
  LegacyParticle* free = nullptr;
  // The look-ups' references: each kind's frames, then "pointlight". Fixed
  // room: nothing here outlives the heaps a run makes and unmakes.
  std::array<NiTexture*, 16> textures{};
  // The names in TextureNames come to 13, and "pointlight" makes 14 of the 16 places. Initialise
  // appends without a bounds check, so a longer name list needs a larger array.
  size_t textureCount = 0;
  RwRasterImage* pointLight = nullptr;
  uint32_t drawn = 0;
};
State g;

// The weather keeps no wind of its own, so none reaches the particles.
float WindStrength() { return 0.0f; }

// Both ends, 0 and 1, can come up.
float Random01() { return float(plat::CRand()) / float(plat::kCRandMax); }

// Turns the file's percentage into an index for DampingFactor: 96 becomes 5, whose base is 0.96.
// Only these exact values count; 97 gives code 0, which means no damping.
uint8_t DampingCodeOf(int32_t column) {
  switch (column) {
    case 50:
      return 1;
    case 80:
      return 2;
    case 90:
      return 3;
    case 95:
      return 4;
    case 96:
      return 5;
    case 99:
      return 6;
    default:
      return 0;
  }
}

// Stores one token by its column number. Columns without a case are skipped, a token that is not a
// number reads as 0, and the narrowing casts wrap, so 256 in a byte column becomes 0.
void SetColumn(LegacyParticleKind& k, int column, const char* token) {
  const auto i = [token] { return std::atoi(token); };
  const auto f = [token] { return float(std::atof(token)); };
  switch (column) {
    case 1:
      k.colour.r = uint8_t(i());
      break;
    case 2:
      k.colour.g = uint8_t(i());
      break;
    case 3:
      k.colour.b = uint8_t(i());
      break;
    case 9:
      k.size = f();
      break;
    case 10:
      k.growth = f();
      break;
    case 14:
      k.initialAlpha = uint8_t(i());
      break;
    case 15:
      k.fadeDivisor = uint16_t(i());
      break;
    case 16:
      k.fade = uint16_t(i());
      break;
    case 23:
      k.framePeriod = uint16_t(i());
      break;
    case 25:
      k.lastFrame = uint8_t(i());
      break;
    case 27:
      k.gravity = f();
      break;
    case 28:
      k.dampingCode = DampingCodeOf(i());
      break;
    case 29:
      k.lifetimeMs = i();
      break;
    case 30:
      k.positionJitter = f();
      break;
    case 31:
      k.velocityJitter = f();
      break;
    case 35:
      k.stretch = f();
      break;
    case 36:
      k.widthJitter = f();
      break;
    case 37:
      k.heightJitter = f();
      break;
    case 38:
      k.windResponse = f();
      break;
    case 39: {
      const float range = f();
      // Squared here so that Create can compare it with a squared distance and needs no square
      // root: a range of 20 is kept as 400.
      k.creationRange = range * range;
      break;
    }
    case 40:
      k.flags = uint32_t(std::strtoul(token, nullptr, 10));
      break;
    default:
      break;
  }
}

void FreeAll() {
  for (LegacyParticleKind& k : g.kinds) k.live = nullptr;
  g.free = nullptr;
  // Goes backwards because each particle is pushed on the front, which leaves pool[0] at the head
  // and hands the pool out in array order.
  for (int i = LegacyParticles::kPoolSize - 1; i >= 0; --i) {
    LegacyParticle& p = g.pool[size_t(i)];
    const float previousX = p.previousScreenX;  // not reset
    p = LegacyParticle{};
    p.previousScreenX = previousX;
    p.next = g.free;
    g.free = &p;
  }
}

// A kind's texture names.
std::vector<const char*> TextureNames(int kind) {
  // A name's place in the list is its frame number. Kinds 1 and 4 share a picture, and each looks
  // it up and holds its own reference.
  switch (kind) {
    case 0:
      return {"rainsmall"};
    case 1:
    case 4:
      return {"smokeII_3"};
    case 2:
      return {"collisionsmoke"};
    case 3:
      return {"cardebris_01", "cardebris_02", "cardebris_03", "cardebris_04"};
    case 5:
      return {"rubber1", "rubber2", "rubber3", "rubber4", "rubber5"};
    default:
      return {};
  }
}

}  // namespace

// Splits the text into lines and the lines into tokens at spaces and tabs, counting columns as it
// goes. Values are written straight into the kind being read, so a column the line leaves out
// keeps what the caller passed in.
int32_t LegacyParticles::ParseConfig(const char* text, size_t size,
                                     std::array<LegacyParticleKind, kKinds>& kinds) {
  if (!text) return 0;
  int32_t read = 0;
  size_t at = 0;
  while (at < size && read < kKinds) {
    const char* line = text + at;
    // The end is looked for from the line's second character, so no line is
    // empty: a lone line feed joins the line after it.
    const size_t rest = size - at;
    const void* end = rest > 1 ? std::memchr(line + 1, '\n', rest - 1) : nullptr;
    const size_t length = end ? size_t(static_cast<const char*>(end) - line) : rest;
    at += length + 1;
    // Must come before the comment test below, which would skip this line as an ordinary comment
    // and read on past the end mark.
    if (length >= 8 && std::strncmp(line, ";the end", 8) == 0) break;
    if (line[0] == ';') continue;
    int column = 0;
    bool started = false;
    for (size_t p = 0; p < length && read < kKinds;) {
      while (p < length && (line[p] == ' ' || line[p] == '\t')) ++p;
      if (p >= length) break;
      const size_t start = p;
      while (p < length && line[p] != ' ' && line[p] != '\t') ++p;
      if (column == 0) {
        // The name begins the kind; it is not kept.
        started = true;
      } else {
        char token[64];
        // Cut to 63 characters to leave room for the terminator; the conversions need one, and the
        // file's text has none between tokens.
        const size_t n = std::min(p - start, sizeof token - 1);
        std::memcpy(token, line + start, n);
        token[n] = '\0';
        SetColumn(kinds[size_t(read)], column, token);
      }
      // The last column closes the kind, and a further token on the same line starts the next one.
      // Clearing started keeps the check after the loop from counting the finished kind twice.
      if (column == kLastColumn) {
        kinds[size_t(read)].kind = uint8_t(read);
        ++read;
        started = false;
        column = 0;
      } else {
        ++column;
      }
    }
    // A line that stops before column 40 still counts as a kind.
    if (started && read < kKinds) {
      kinds[size_t(read)].kind = uint8_t(read);
      ++read;
    }
  }
  return read;
}

float LegacyParticles::DampingFactor(uint8_t code, float t) {
  static constexpr float kBase[7] = {1.0f, 0.5f, 0.8f, 0.9f, 0.95f, 0.96f, 0.99f};
  // Also keeps the code inside the seven-entry table.
  if (code == 0 || code > 6) return 1.0f;
  // The power makes damping independent of how time is cut up: with base 0.5, one step of 2 gives
  // 0.25, the same as two steps of 1.
  return std::pow(kBase[code], t);
}

void LegacyParticles::ReadConfig() {
  std::vector<char> buffer(kFileCapacity);
  const int32_t size = FileLoadWhole(kFileName, buffer.data(), kFileCapacity, "rb");
  // An empty file is treated like one that can't be read.
  if (size <= 0) {
    plat::Log("PARTICLE.CFG: could not be read; the particle kinds keep their settings");
    return;
  }
  LoadConfigText(buffer.data(), size_t(size));
}

void LegacyParticles::LoadConfigText(const char* text, size_t size) {
  // Parsing works on a copy of the present table, which is how kinds the text doesn't reach keep
  // their settings.
  std::array<LegacyParticleKind, kKinds> kinds = g.kinds;
  const int32_t read = ParseConfig(text, size, kinds);
  if (read < kKinds)
    plat::Log("PARTICLE.CFG: %d of %d particle kinds given; the rest keep their settings", read,
              kKinds);
  // Textures and live particles belong to the running state and not to the file, so they carry
  // over. The number is set for all kinds because ParseConfig numbers only those it read, and
  // Update tests it.
  for (int i = 0; i < kKinds; ++i) {
    kinds[size_t(i)].frames = g.kinds[size_t(i)].frames;
    kinds[size_t(i)].live = g.kinds[size_t(i)].live;
    kinds[size_t(i)].kind = uint8_t(i);
  }
  g.kinds = kinds;
}

void LegacyParticles::Reset() {
  ReadConfig();
  FreeAll();
}

// Frames and the point light raster come from the textures released here, so they are cleared with
// them and can't be drawn from afterwards. With the count back at 0, a second call releases
// nothing.
void LegacyParticles::ReleaseTextures() {
  for (size_t i = 0; i < g.textureCount; ++i) RwReleaseTexture(g.textures[i]);
  g.textures = {};
  g.textureCount = 0;
  g.pointLight = nullptr;
  for (LegacyParticleKind& k : g.kinds) k.frames = {};
}

void LegacyParticles::Initialise() {
  Reset();
  // Gives back the references of an earlier Initialise before the array is filled again.
  ReleaseTextures();
  // The look-ups need the particle dictionary to be current, so the caller's choice is saved here
  // and restored at the end, even when the slot was not found.
  CTxdStore::SaveCurrent();
  const int slot = CTxdStore::FindSlot("particle");
  if (slot >= 0) CTxdStore::MakeCurrent(slot);
  for (int kind = 0; kind < kKinds; ++kind) {
    const std::vector<const char*> names = TextureNames(kind);
    for (size_t f = 0; f < names.size() && f < size_t(LegacyParticleKind::kMaxFrames); ++f) {
      NiTexture* t = slot >= 0 ? RwFindTexture(names[f]) : nullptr;
      // A missing picture leaves its frame null, and the later ones keep their own numbers.
      if (!t) continue;
      g.textures[g.textureCount++] = t;
      g.kinds[size_t(kind)].frames[f] = RwGetTextureRaster(t);
    }
  }
  if (NiTexture* light = slot >= 0 ? RwFindTexture("pointlight") : nullptr) {
    g.textures[g.textureCount++] = light;
    g.pointLight = RwGetTextureRaster(light);
  }
  CTxdStore::RestoreCurrent();
}

RwRasterImage* LegacyParticles::PointLightRaster() { return g.pointLight; }

void LegacyParticles::Shutdown() {
  // The references go back before the dictionary they were found in is deleted.
  ReleaseTextures();
  FreeAll();
  const int slot = CTxdStore::FindSlot("particle");
  if (slot >= 0) CTxdStore::DeleteSlot(slot);
}

LegacyParticle* LegacyParticles::Create(int32_t kind, const CVector& position,
                                        const CVector& velocity, float size, CColourRGBA colour,
                                        int16_t rotationSpeed, uint8_t frame) {
  if (kind < 0 || kind >= kKinds) return nullptr;
  // The refusals all come before the free list is touched, so a null result leaves the pool as it
  // was.
  if (CFrameTimer::IsAnyPauseSet() || !g.free) return nullptr;
  LegacyParticleKind& k = g.kinds[size_t(kind)];
  if (k.creationRange != 0.0f) {
    const CVector d = position - MainCameraPosition();
    if (d.x * d.x + d.y * d.y + d.z * d.z > k.creationRange) return nullptr;
  }
  LegacyParticle* p = g.free;
  g.free = p->next;
  p->size = k.size;
  p->growth = k.growth;
  // Update compares with a strict "later than": a lifetime of 500 made at 1000 still lives at 1500
  // and dies at the first update after it.
  p->endTimeMs = CFrameTimer::m_gameTimeMs + uint32_t(k.lifetimeMs);
  p->alpha = k.initialAlpha;
  // Whole-number division, so fade 10 with divisor 4 fades by 2 an update, and a divisor above the
  // fade gives no fading at all. A divisor of 0 means the fade is used as it stands.
  p->fade = k.fadeDivisor ? uint16_t(k.fade / k.fadeDivisor) : k.fade;
  p->frame = frame;
  p->frameCounter = 0;
  p->position = position;
  p->velocity = velocity;
  // A colour with alpha 0 selects the kind's own. The channels are then doubled up to 255: 100
  // becomes 200 and 200 becomes 255. The colour's alpha plays no further part, as fading uses the
  // particle's alpha field.
  CColourRGBA c = colour.a ? colour : k.colour;
  c.r = uint8_t(std::min(2 * int(c.r), 255));
  c.g = uint8_t(std::min(2 * int(c.g), 255));
  c.b = uint8_t(std::min(2 * int(c.b), 255));
  p->colour = c;
  p->rotation = 0;
  // Half the particles turn the other way. The random number is drawn even for a speed of 0.
  p->rotationSpeed = (plat::CRand() & 1) ? int16_t(-rotationSpeed) : rotationSpeed;
  const bool alsoZ = (k.flags & kJitterHeight) != 0;
  if (k.positionJitter != 0.0f) {
    p->position.x += k.positionJitter * RandomFloatInRange(-1.0f, 1.0f);
    p->position.y += k.positionJitter * RandomFloatInRange(-1.0f, 1.0f);
    if (alsoZ) p->position.z += k.positionJitter * RandomFloatInRange(-1.0f, 1.0f);
  }
  if (k.velocityJitter != 0.0f) {
    p->velocity.x += k.velocityJitter * RandomFloatInRange(-1.0f, 1.0f);
    p->velocity.y += k.velocityJitter * RandomFloatInRange(-1.0f, 1.0f);
    if (alsoZ) p->velocity.z += k.velocityJitter * RandomFloatInRange(-1.0f, 1.0f);
  }
  // A size of 0 keeps the kind's size, set above.
  if (size != 0.0f) p->size = size;
  p->next = k.live;
  k.live = p;
  return p;
}

// Steps the live particles one kind at a time. The loop holds the address of the pointer that
// leads to the current particle, so a dead one is unlinked without a search and without a special
// case for the head of the list.
void LegacyParticles::Update() {
  if (CFrameTimer::IsAnyPauseSet()) return;
  const float t = CFrameTimer::m_timeStep;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  const float wind = WindStrength();
  for (LegacyParticleKind& k : g.kinds) {
    const float damping = DampingFactor(k.dampingCode, t);
    LegacyParticle** link = &k.live;
    while (LegacyParticle* p = *link) {
      const CVector step = p->velocity * t;
      // Taken from the velocity before wind, damping and gravity change it, so those act on the
      // position from the next update on.
      const CVector next = p->position + step;
      CVector gain(0.0f, 0.0f, 0.0f);
      const bool moving = p->velocity.x != 0.0f || p->velocity.y != 0.0f || p->velocity.z != 0.0f;
      if (wind > 0.0f && moving) {
        const float scale = k.windResponse * 0.002f * t;
        gain = CVector(-wind * RandomFloatInRange(0.75f, 1.25f) * scale,
                       -wind * RandomFloatInRange(0.75f, 1.25f) * scale, 0.0f);
        p->velocity = p->velocity + gain;
      }
      bool dies = now > p->endTimeMs || p->alpha == 0;
      // Streaks are left out because Render keeps their previous screen y in growth; adding it to
      // the size would spoil them.
      if (!dies && !(k.flags & kStreak)) {
        float g2 = p->growth;
        if (g2 > 0.0f) {
          float spread = std::max(gain.Magnitude(), step.Magnitude());
          if (k.kind == 4) spread *= 2.0f;
          // Fast particles swell faster: growth 0.1 with a step 0.5 long adds 0.15, and for kind 4
          // the spread is doubled and it adds 0.2. Negative growth skips this and shrinks the
          // particle until its size drops below 0.
          g2 *= 1.0f + spread;
        }
        p->size += g2;
        dies = p->size < 0.0f;
      }
      if (!dies) {
        p->velocity = p->velocity * damping;
        const float gravity = k.gravity;
        // Gravity stops pulling once the fall reaches 50 times its value: 0.02 stops at about -1.
        // Negative gravity lifts, up to 5 times its size, so -0.02 stops at about 0.1. The test
        // comes before the change, so the speed can pass the limit by one step.
        if (gravity > 0.0f && p->velocity.z > -50.0f * gravity) p->velocity.z -= t * gravity;
        if (gravity < 0.0f && p->velocity.z < -5.0f * gravity) p->velocity.z -= t * gravity;
        // Worked out as int because a byte would wrap: alpha 3 less fade 5 must end at 0, not 254.
        const int alpha = std::clamp(int(p->alpha) - int(p->fade), 0, 255);
        p->alpha = uint8_t(alpha);
        dies = alpha == 0;
      }
      if (!dies) {
        if (k.framePeriod != 0) {
          // The counter has to exceed the period, and the update that changes the frame doesn't
          // count, so a period of 2 changes the frame on every fourth update. The last frame is
          // held.
          if (p->frameCounter > k.framePeriod) {
            if (p->frame < k.lastFrame) ++p->frame;
            p->frameCounter = 0;
          } else {
            ++p->frameCounter;
          }
        }
        p->rotation = int16_t(p->rotation + p->rotationSpeed);
        p->position = next;
        link = &p->next;
        continue;
      }
      *link = p->next;
      // The link was moved past the particle first, since this overwrites its next pointer. The
      // link itself stays put, so the loop goes on with the successor.
      p->next = g.free;
      g.free = p;
    }
  }
}

void LegacyParticles::Render() {
  g.drawn = 0;
  bool any = false;
  for (const LegacyParticleKind& k : g.kinds) any = any || k.live;
  // With nothing live, the render states are not touched.
  if (!any) return;
  Im2DSetScreenDepthMode(true);
  RwSetRenderState(kRsTextureMode, 1);
  RwSetRenderState(kRsFog, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  const float t = CFrameTimer::m_timeStep;
  for (const LegacyParticleKind& k : g.kinds) {
    if (!k.live) continue;
    const bool alphaBlend = (k.flags & kAlphaBlend) != 0;
    RwSetRenderState(kRsSrcBlend, alphaBlend ? 5 : 2);
    RwSetRenderState(kRsDestBlend, alphaBlend ? 6 : 2);
    // Kinds whose lastFrame is 0 draw with this raster whatever frame their particles hold.
    RwSetRenderStateRaster(k.frames[0]);
    // Not const, because drawing a streak stores its screen position in the particle.
    for (LegacyParticle* p = k.live; p; p = p->next) {
      if (p->alpha == 0) continue;
      if (k.lastFrame != 0)
        RwSetRenderStateRaster(k.frames[std::min<size_t>(p->frame, k.frames.size() - 1)]);
      CVector screen;
      float sx = 0.0f, sy = 0.0f;
      if (!ProjectToScreen(p->position, &screen, &sx, &sy, true, 0.0f, 0.0f, true)) continue;
      // The jitter adds between a tenth and the whole of its value: 10 widens the sprite by 1 to
      // 10. It is drawn anew for each render and from the same generator as Create's coin toss, so
      // rendering moves that sequence on.
      const float w = sx + k.widthJitter * (0.1f + 0.9f * Random01());
      const float h = sy + k.heightJitter * (0.1f + 0.9f * Random01());
      const CColourRGBA& c = p->colour;
      if (p->rotation != 0) {
        DrawRotatedScreenSprite(screen.x, screen.y, screen.z, p->size * w, p->size * h, c.r, c.g,
                                c.b, 255, float(p->rotation) * 3.14159265f / 180.0f, p->alpha);
        ++g.drawn;
      } else if (k.flags & kStreak) {
        float dx = 0.0f, dy = 0.0f;
        if (p->previousScreenX != 0.0f) {
          dx = screen.x - p->previousScreenX;
          dy = screen.y - p->growth;
        }
        // Caps the streak by the particle's own speed, so a jump on the screen, from a camera cut
        // for instance, doesn't draw a long line.
        const float limit = 2.0f * p->velocity.Magnitude() * t * w;
        const float length = std::min(std::sqrt(dx * dx + dy * dy), limit);
        // The cap can make length shorter than dx, and asin needs the clamp to stay in its range.
        // A length of 0 takes angle 0 and avoids the division. A move of (3, 4) gives about 0.64
        // radians.
        float angle = length > 0.0f ? std::asin(std::clamp(dx / length, -1.0f, 1.0f)) : 0.0f;
        // asin can't tell up from down, so a negative dy mirrors the angle: (3, -4) gives about
        // 2.50.
        if (dy < 0.0f) angle = 3.14159265f - angle;
        DrawRotatedScreenSprite(screen.x, screen.y, screen.z, p->size * w,
                                k.stretch * length + p->size * h, c.r, c.g, c.b, 255, angle,
                                p->alpha);
        ++g.drawn;
        p->previousScreenX = screen.x;
        p->growth = screen.y;
      }
      // Vertical speed lengthens the sprite: speed -0.5, stretch 0.1, size 0.2 and h 10 give (5 *
      // 0.1 + 0.2) * 10 = 7 where the plain height is 2.
      const float halfY = (k.flags & kStretchVertically)
                              ? (std::fabs(10.0f * p->velocity.z) * k.stretch + p->size) * h
                              : p->size * h;
      DrawScreenSpriteAtDepth(screen.x, screen.y, screen.z, p->size * w, halfY, c.r, c.g, c.b, 255,
                              p->alpha);
      ++g.drawn;
    }
  }
  // These go to fixed values, not to whatever was set before the call.
  RwSetRenderState(kRsVertexAlpha, 0);
  RwSetRenderState(kRsZWrite, 1);
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  Im2DSetScreenDepthMode(false);
}

const LegacyParticleKind& LegacyParticles::Kind(int32_t kind) {
  // Out-of-range numbers give the nearest kind: -1 gives 0 and 9 gives 5.
  return g.kinds[size_t(std::clamp(kind, 0, kKinds - 1))];
}

int32_t LegacyParticles::LiveCount() {
  int32_t n = 0;
  for (const LegacyParticleKind& k : g.kinds)
    for (const LegacyParticle* p = k.live; p; p = p->next) ++n;
  return n;
}

// Once the pool is set up, this and LiveCount add up to kPoolSize.
int32_t LegacyParticles::FreeCount() {
  int32_t n = 0;
  for (const LegacyParticle* p = g.free; p; p = p->next) ++n;
  return n;
}

uint32_t LegacyParticles::LastDrawn() { return g.drawn; }

// Folds each live particle's position, alpha and kind into the given value; with none alive it
// comes back unchanged. List order matters, and velocity, size and colour are not covered.
uint64_t LegacyParticles::HashState(uint64_t h) {
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 0x100000001b3ull;
  };
  for (const LegacyParticleKind& k : g.kinds)
    for (const LegacyParticle* p = k.live; p; p = p->next) {
      uint32_t bits[3];
      // Takes the floats' exact bits, so the smallest difference changes the hash.
      std::memcpy(bits, &p->position, sizeof bits);
      mix(bits[0] | (uint64_t(bits[1]) << 32));
      // Alpha and kind sit above the 32 bits of z, in separate bytes, so the three do not overlap.
      mix(bits[2] | (uint64_t(p->alpha) << 32) | (uint64_t(k.kind) << 40));
    }
  return h;
}
