/*
 * Runs the mowing job over a fixed grid of cells. SetLawnArea probes the ground and marks the
 * grass cells as standing, each Update wears down the vehicle and cuts the cells near it, and the
 * two drawing passes show the remaining tufts and the percentage. The cell array and its counts
 * link these steps. SetMinScore has to come before SetLawnArea, which turns the stored percentage
 * into a number of cells in place.
 */
#include "minigames/sports/lawn_mowing.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/core/frame_timer.h"
#include "camera/camera_manager.h"
#include "frontend/font.h"
#include "fx/effect_definition.h"
#include "fx/effect_manager.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "render/im3d.h"
#include "render/objects/render_states.h"
#include "vehicles/vehicle.h"
#include "world/collision/col_model.h"
#include "world/entities/world.h"

namespace {
constexpr MinigameTextureEntry kTextures[] = {{0, "grass", "grassm"},
                                              {1, "flower_01", "flower_01_x"},
                                              {2, "flower_02", "flower_02_x"},
                                              {3, "flower_03", "flower_03_x"},
                                              {4, "flower_04", "flower_04_x"},
                                              {5, "flower_05", "flower_05_x"},
                                              {6, "weeds", "weedsm"},
                                              {7, "orchid", "orchid_x"},
                                              {8, "mower_play1", "mower_play1_m"}};
constexpr MinigameSoundEntry kSounds[] = {{0, "TurboPower"}, {1, "PowerDown"}, {2, "BonusSound"}};
constexpr const char* kSmokeNames[3] = {"MowerSmoke1", "MowerSmoke2", "MowerSmoke3"};
constexpr CVector kSmokeOffsets[3] = {
    {0.2f, 0.2f, 0.3f}, {-0.33f, 0.3f, 0.3f}, {0.02f, 0.82f, 0.3f}};
// Health below which each smoke effect starts. From 1000 at 50 a knock, the eighth leaves 600 and
// shows nothing; the ninth leaves 550 and starts the first.
constexpr int32_t kSmokeBelow[3] = {600, 250, 50};
constexpr CVector kClippingsOffset{0.65f, -0.2f, -0.4f};
constexpr int32_t kSlowBelow = 330;
constexpr uint32_t kGroundLists = 11;
// Holds 238 tufts of 12 vertices, 2856 in all; the last 9 places stay unused.
constexpr uint32_t kBufferVertices = 2865;
constexpr float kTuftHeight = 0.6f;
// Squared, so the mower cuts within about 0.89 units of its position, height difference included.
constexpr float kMowRadiusSqr = 0.8f;
constexpr float kThinDistanceSqr = 300.0f;

bool WorldGround(float x, float y, float fromZ, float toZ, float* z, uint8_t* surface) {
  CColContact contact;
  CEntity* hit = nullptr;
  if (!CWorld::TestVerticalLine(CVector(x, y, fromZ), toZ, contact, hit, kGroundLists, nullptr))
    return false;
  *z = contact.point.z;
  *surface = contact.surfaceB;
  return true;
}

LawnGroundProbe g_probe = WorldGround;

float Uniform() { return float(RandomInt15()) / 32767.0f; }
float Spread() { return Uniform() * 0.6f - 0.3f; }

// Draws y and x in separate statements because the evaluation order of constructor arguments is
// unspecified, and a swap would change the tufts a fixed seed gives.
CVector Lean() {
  const float y = Uniform() - 0.5f;
  const float x = Uniform() - 0.5f;
  return CVector(x, y, 0.0f);
}

// Turns an offset along the vehicle's right, forward and up axes into a world position.
CVector InFrame(const CVehicle& v, const CVector& offset) {
  const CMatrix& m = v.GetMatrix();
  return m.position + m.right * offset.x + m.forward * offset.y + m.up * offset.z;
}

// Does nothing while the proxy already has an effect, so the update steps can call it every time.
void Run(EffectProxySetLocation& proxy, const char* name) {
  if (proxy.GetHandle()) return;
  const EffectId id = g_effectDefinitionManager.FindDefinition(name);
  g_effectManager.CreateEffect(&id, &proxy, 0);
}

void SetIntensity(EffectProxySetLocation& proxy, float level) {
  if (!proxy.GetHandle()) return;
  proxy.SetParticleParam1(level);
  proxy.SetParticleParam2(level);
}

void Kill(EffectProxySetLocation& proxy) {
  if (proxy.GetHandle()) proxy.KillEffect();
}

CVehicle* PlayerVehicle() {
  CPlayerPed* player = FindPlayerPed();
  CEntity* v = player && player->IsInVehicle() ? player->vehicle : nullptr;
  return v && v->IsVehicle() ? static_cast<CVehicle*>(v) : nullptr;
}

RwIm3DVertex Vertex(const CVector& p, float u, float v) {
  RwIm3DVertex out{};
  out.x = p.x, out.y = p.y, out.z = p.z;
  out.colour[0] = 125, out.colour[1] = 210, out.colour[2] = 125, out.colour[3] = 128;
  out.u = u, out.v = v;
  return out;
}

// Two triangles from the base edge (b0, b1) to the top edge (t1, t0).
void Quad(RwIm3DVertex* out, const CVector& b0, const CVector& b1, const CVector& t1,
          const CVector& t0) {
  // Texture v is 1 along the base and 0 along the top; both triangles share the diagonal from b0
  // to t1.
  out[0] = Vertex(b0, 0.0f, 1.0f);
  out[1] = Vertex(b1, 1.0f, 1.0f);
  out[2] = Vertex(t1, 1.0f, 0.0f);
  out[3] = Vertex(b0, 0.0f, 1.0f);
  out[4] = Vertex(t1, 1.0f, 0.0f);
  out[5] = Vertex(t0, 0.0f, 0.0f);
}

// The result is added to batchesDrawn as 0 or 1, so an empty buffer or a batch that could not
// begin is not counted.
bool Flush(RwIm3DVertex* buffer, uint32_t count) {
  if (count == 0 || !RwIm3DBeginBatch(buffer, count, nullptr, kIm3DTextured)) return false;
  RwIm3DDrawPrimitive(kIm3DTriList);
  RwIm3DEndBatch();
  return true;
}
}  // namespace

// Null puts the world's own probe back.
void SetLawnGroundProbe(LawnGroundProbe probe) { g_probe = probe ? probe : WorldGround; }

PLawnMowing* CurrentLawnMowing() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameLawnMowing ? static_cast<PLawnMowing*>(m) : nullptr;
}

Minigame* MakeLawnMowing() { return new (std::nothrow) PLawnMowing; }

PLawnMowing::PLawnMowing() {
  category = kMinigameLawnMowingCategory;
  kind = kMinigameLawnMowing;
  LoadTextures(9, kTextures, "PLawnM");
  LoadSoundBank(3, kSounds, "LwnMwr");
}

PLawnMowing::~PLawnMowing() {
  Kill(clippings);
  for (EffectProxySetLocation& s : smoke) Kill(s);
  ReleaseSounds();
  ReleaseTextures();
}

// Gives a cell's low corner, not its centre: on a lawn from 0 to 120 the columns stand at 0, 2 and
// so on up to 118.
CVector PLawnMowing::CellPoint(int32_t i, int32_t j) const {
  const float dx = (lawnMaxX - lawnMinX) / float(kGrid);
  const float dy = (lawnMaxY - lawnMinY) / float(kGrid);
  return CVector(lawnMinX + float(i) * dx, lawnMinY + float(j) * dy, Cell(i, j).groundZ);
}

// Reads minCells as a percentage and leaves a cell count there: 80 percent of 1500 grass cells
// becomes 1200. Each call therefore needs SetMinScore before it.
void PLawnMowing::SetLawnArea(float x0, float y0, float x1, float y1) {
  lawnMinX = x0, lawnMinY = y0, lawnMaxX = x1, lawnMaxY = y1;
  lawnSet = 1;
  totalCells = 0;
  const float dx = (x1 - x0) / float(kGrid);
  const float dy = (y1 - y0) / float(kGrid);
  for (int32_t i = 0; i < kGrid; ++i) {
    for (int32_t j = 0; j < kGrid; ++j) {
      LawnCell& c = cells[i * kGrid + j];
      c = LawnCell{};
      float z = 0.0f;
      uint8_t surface = 0;
      const float x = x0 + float(i) * dx, y = y0 + float(j) * dy;
      // The cell was reset just above, so one with no ground or another surface stays at state 0
      // and out of totalCells.
      if (!g_probe(x, y, 1000.0f, -100.0f, &z, &surface) || surface != kGrassSurface) continue;
      c.groundZ = z;
      c.state = 1;
      ++totalCells;
    }
  }
  // 64-bit, so a script's huge percentage cannot overflow the product.
  minCells = int32_t(int64_t(totalCells) * minCells / 100);
}

int32_t PLawnMowing::Percent() const {
  if (totalCells <= 0) return 100;
  return int32_t(int64_t(mowedCells) * 100 / totalCells);
}

void PLawnMowing::Update() {
  if (!active) return;
  // Tested before the steps, so the last cut ends the job on the following update. A lawn without
  // any grass has 0 of 0 cells and succeeds at once.
  if (mowedCells == totalCells) {
    success = 1;
    active = 0;
    return;
  }
  // Reaching the minimum secures success, but the job stays active until the last cell is cut.
  if (mowedCells >= minCells) success = 1;
  CVehicle* vehicle = PlayerVehicle();
  DamageStep(vehicle);
  MowingStep(vehicle);
}

void PLawnMowing::DamageStep(CVehicle* vehicle) {
  if (!vehicle) return;
  // A knock counts only above a speed of 0.04. Clearing the flag afterwards keeps the same knock
  // from being charged again on the next update.
  if (vehicle->moveSpeed.Magnitude() > 0.04f && vehicle->collided) {
    mowerHealth -= vehicle->lastCollision.y < -5.0f ? 100 : 50;
    vehicle->collided = 0;
  }
  if (mowerHealth < kSmokeBelow[0]) {
    Run(smoke[0], kSmokeNames[0]);
    smoke[0].SetPosition(InFrame(*vehicle, kSmokeOffsets[0]));
    // Thickens by a quarter per update: 0.1, 0.35, 0.6, 0.85, then held at 1.
    smokeIntensity[0] =
        smokeIntensity[0] <= 0.0f ? 0.1f : std::min(smokeIntensity[0] + 0.25f, 1.0f);
    SetIntensity(smoke[0], smokeIntensity[0]);
  }
  if (mowerHealth < kSlowBelow && !mowerSlowed) {
    // The scale is multiplied in place, so the mowerSlowed latch is needed: a second pass would
    // take 0.6 down to 0.36.
    vehicle->stepScale *= slowFactor;
    mowerSlowed = 1;
  }
  for (int32_t k = 1; k < 3; ++k) {
    if (mowerHealth >= kSmokeBelow[k]) continue;
    Run(smoke[k], kSmokeNames[k]);
    smoke[k].SetPosition(InFrame(*vehicle, kSmokeOffsets[k]));
    // Follows the first smoke's level, which is already stepped in this call because both lower
    // thresholds lie under 600.
    smokeIntensity[k] = std::clamp(smokeIntensity[0], 0.1f, 1.0f);
    SetIntensity(smoke[k], smokeIntensity[k]);
  }
}

void PLawnMowing::MowingStep(CVehicle* vehicle) {
  // Away from a mower the effects are kept but turned down to zero, ready to rise again without
  // being recreated.
  if (!lawnSet || !vehicle || vehicle->GetVehicleType() != kMowerType) {
    clippingsIntensity = 0.0f;
    smokeIntensity[0] = 0.0f;
    SetIntensity(clippings, 0.0f);
    SetIntensity(smoke[0], 0.0f);
    SeedRandomInt15(CFrameTimer::m_gameTimeMs);
    return;
  }
  if (!clippings.GetHandle()) {
    Run(clippings, "LawnmowerGrass");
    clippingsIntensity = 0.8f;
  }
  clippings.SetPosition(InFrame(*vehicle, kClippingsOffset));
  // Each update takes off 0.5 and each cell cut gives 0.5 back, so one cell per update holds the
  // level. With none, a fresh 0.8 falls to 0.3 and then to the 0.1 floor.
  clippingsIntensity -= 0.5f;
  const CVector at = vehicle->GetPosition();
  for (int32_t i = 0; i < kGrid; ++i) {
    for (int32_t j = 0; j < kGrid; ++j) {
      LawnCell& c = cells[i * kGrid + j];
      if (c.state != 1 || (CellPoint(i, j) - at).MagnitudeSqr() >= kMowRadiusSqr) continue;
      c.state = 2;
      ++mowedCells;
      clippingsIntensity += 0.5f;
    }
  }
  clippingsIntensity = std::clamp(clippingsIntensity, 0.1f, 1.0f);
  SetIntensity(clippings, clippingsIntensity);
  SeedRandomInt15(CFrameTimer::m_gameTimeMs);
}

void PLawnMowing::RenderWorld() {
  tuftsDrawn = 0;
  batchesDrawn = 0;
  if (!lawnSet) return;
  NiTexture* grass = textures ? GetTexture(0) : nullptr;
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 0);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  RwSetRenderState(kRsCullMode, 1);
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderStateRaster(grass ? RwGetTextureRaster(grass) : nullptr);
  // A fixed seed gives the tufts the same shapes on each frame; seeding from the clock here would
  // make them flicker.
  SeedRandomInt15(111);
  static RwIm3DVertex buffer[kBufferVertices];
  uint32_t count = 0;
  const CVector eye = *TheCamera.GetCameraPosition();
  for (int32_t i = 0; i < kGrid; ++i) {
    for (int32_t j = 0; j < kGrid; ++j) {
      if (Cell(i, j).state != 1) continue;
      const CVector base = CellPoint(i, j);
      const CVector top = base + CVector(0.0f, 0.0f, kTuftHeight);
      const float a = Spread(), b = Spread();
      const CVector half1(1.0f + b, a, 0.0f);
      const float c = Spread(), d = Spread();
      const CVector half2(d, 1.0f + c, 0.0f);
      const CVector leanA = Lean(), leanB = Lean(), leanC = Lean(), leanD = Lean();
      // Beyond about 17.3 units every other cell is left out in a checkerboard: (0, 1) goes, (1,
      // 1) stays. The test comes after the random draws so that a skipped tuft still uses up its
      // numbers and the others keep their shape as the camera moves.
      if (((i ^ j) & 1) && (base - eye).MagnitudeSqr() > kThinDistanceSqr) continue;
      if (count + 12 > kBufferVertices) {
        batchesDrawn += Flush(buffer, count);
        count = 0;
      }
      // A tuft is two crossed quads, one mainly along x and one along y, each with its base and
      // top edges shifted separately by up to half a unit.
      Quad(buffer + count, base + leanD - half1, base + leanD + half1, top + leanC + half1,
           top + leanC - half1);
      Quad(buffer + count + 6, base + leanB - half2, base + leanB + half2, top + leanA + half2,
           top + leanA - half2);
      count += 12;
      ++tuftsDrawn;
    }
  }
  // Draws what is left since the last full buffer.
  batchesDrawn += Flush(buffer, count);
  // Leaves the fixed sequence, so later random draws do not repeat the same numbers after each
  // frame.
  SeedRandomInt15(CFrameTimer::m_gameTimeMs);
  RwSetRenderState(kRsZWrite, 1);
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderStateRaster(nullptr);
}

CColourRGBA PLawnMowing::ScoreColour() const {
  // Compares strictly: with a minimum of 1200 the number is still red at 1200 and turns green at
  // 1201.
  return mowedCells > minCells ? CColourRGBA{34, 93, 66, 255} : CColourRGBA{115, 32, 32, 255};
}

void PLawnMowing::Render() {
  if (!hudEnabled) return;
  CTextFont::SetDefaultStyle();
  CTextFont::SetSize(3);
  CTextFont::PushNumberParam(float(Percent()));
  CTextFont::SetJustify(kJustifyCentre);
  CTextFont::SetFlag(kTextOutline, true);
  MGPrintKey(87.0f * MGScaleX(), 115.0f, "LMOW_SCORENUM", ScoreColour());
  // Cleared again so that text printed later does not inherit the outline.
  CTextFont::SetFlag(kTextOutline, false);
}
