/*
 * Records skid tracks in a fixed table and draws them as one strip. A report extends the growing
 * mark of its owner or starts one in a free record, the update turns marks without a new report to
 * fading and later frees them, and rendering reads whatever is not free. The extended flag links
 * the first two steps: reports set it and the update clears it, so the update belongs after the
 * frame's reports.
 */
#include "render/skidmarks.h"

#include <cmath>

#include "app/core/frame_timer.h"
#include "render/im3d.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"

CSkidMark CSkidmarks::ms_aMarks[kMarks];
NiTexture* CSkidmarks::ms_pTexture = nullptr;
uint32_t CSkidmarks::ms_uiLastVertices = 0;

namespace {
constexpr float kLift = 0.05f;
constexpr uint8_t kColours[4][3] = {{0, 0, 0}, {90, 62, 9}, {108, 108, 96}, {64, 64, 96}};

float WidthFactor(int32_t kind) { return kind == 1 ? 0.04f : (kind == 2 ? 0.125f : 0.037037037f); }

void StartFading(CSkidMark& m, uint32_t now, uint32_t start, uint32_t end) {
  m.state = CSkidmarks::kFading;
  m.fadeStart = now + start;
  m.fadeEnd = now + end;
}
}  // namespace

uint32_t CSkidmarks::Now() { return CFrameTimer::m_gameTimeMs; }

// The look-up's reference is held until shutdown; the marks only point at it.
void CSkidmarks::Init() {
  CTxdStore::SaveCurrent();
  const int slot = CTxdStore::FindSlot("particle");
  if (slot >= 0) CTxdStore::MakeCurrent(slot);
  RwReleaseTexture(ms_pTexture);
  ms_pTexture = slot >= 0 ? RwFindTexture("particleskid") : nullptr;
  CTxdStore::RestoreCurrent();
  // Clearing the state is enough, because RegisterOne blanks a whole record when it takes it.
  for (CSkidMark& m : ms_aMarks) {
    m.state = kFree;
    m.extended = 0;
  }
}

void CSkidmarks::Shutdown() {
  RwReleaseTexture(ms_pTexture);
  ms_pTexture = nullptr;
}

void CSkidmarks::Reset() {
  Shutdown();
  for (CSkidMark& m : ms_aMarks) m = CSkidMark{};
  ms_uiLastVertices = 0;
}

void CSkidmarks::RegisterOne(const void* owner, const CVector& position, float dirX, float dirY,
                             uint8_t colourKind, int32_t widthKind) {
  const uint32_t now = Now();
  const float width = WidthFactor(widthKind);
  CSkidMark* spare = nullptr;
  for (CSkidMark& m : ms_aMarks) {
    if (m.state == kFree) {
      spare = &m;
      continue;
    }
    if (m.state != kGrowing || m.owner != owner) continue;
    m.extended = 1;
    CSkidMark::Point& last = m.points[m.lastIndex];
    // A new point needs more than 100 ms and a last segment longer than about 0.16 units (0.025
    // squared). Until then the newest point is dragged along with the contact.
    bool due = now - m.lastPointTime > 100;
    if (due && m.lastIndex >= 1) {
      const CSkidMark::Point& before = m.points[m.lastIndex - 1];
      const float dx = last.x - before.x, dy = last.y - before.y, dz = last.z - before.z;
      due = dx * dx + dy * dy + dz * dz > 0.025f;
    }
    if (!due) {
      last.x = position.x, last.y = position.y, last.z = position.z + kLift;
    } else if (m.lastIndex + 1 >= CSkidMark::kPoints) {
      // The sixteenth point is in place, so the mark fades and this position is not recorded. The
      // owner's next report finds no growing mark and starts another.
      m.lastPointTime = now;
      StartFading(m, now, 5000, 10000);
    } else {
      m.lastPointTime = now;
      CSkidMark::Point& next = m.points[++m.lastIndex];
      next.x = position.x, next.y = position.y, next.z = position.z + kLift;
      float sx = next.x - last.x, sy = next.y - last.y;
      const float sl = std::sqrt(sx * sx + sy * sy);
      if (sl > 0.0f) sx /= sl, sy /= sl;
      float dx = dirX, dy = dirY;
      const float dl = std::sqrt(dx * dx + dy * dy);
      if (dl > 0.0f) dx /= dl, dy /= dl;
      // Sliding sideways widens the track: travel along the given direction gives 1 times the
      // width, travel across it 2 times, so 0.125 becomes 0.25.
      next.w = (2.0f - std::fabs(dx * sx + dy * sy)) * width;
    }
    return;
  }
  if (!spare) return;
  CSkidMark& m = *spare;
  m = CSkidMark{};
  m.state = kGrowing;
  m.owner = owner;
  m.points[0] = CSkidMark::Point{position.x, position.y, position.z + kLift, width};
  m.extended = 1;
  m.lastIndex = 0;
  m.colourKind = colourKind;
  // Dated back so that the next report adds a second point at once instead of dragging the first
  // away from where the skid began.
  m.lastPointTime = now - 1000;
}

void CSkidmarks::Update() {
  const uint32_t now = Now();
  for (CSkidMark& m : ms_aMarks) {
    if (m.state == kGrowing && !m.extended) {
      if (m.lastIndex < 4)
        StartFading(m, now, 1250, 2500);
      else if (m.lastIndex <= 8)
        StartFading(m, now, 2500, 5000);
      else
        StartFading(m, now, 5000, 10000);
    } else if (m.state == kFading && now > m.fadeEnd) {
      m.state = kFree;
    }
    m.extended = 0;
  }
}

void CSkidmarks::Render() {
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  RwSetRenderStateRaster(ms_pTexture ? RwGetTextureRaster(ms_pTexture) : nullptr);
  static RwIm3DVertex vertices[kMarks * (2 * CSkidMark::kPoints + 3)];
  uint32_t count = 0;
  const uint32_t now = Now();
  for (const CSkidMark& m : ms_aMarks) {
    if (m.state == kFree || m.lastIndex < 1) continue;
    uint32_t a = 255;
    if (m.state == kFading && now >= m.fadeStart) {
      const uint32_t span = m.fadeEnd - m.fadeStart;
      // Falls from 255 to 0 between fadeStart and fadeEnd: 625 ms before the end of a 1250 ms span
      // gives 127.
      a = span ? uint16_t((m.fadeEnd - now) * 255u / span) : 0;
      if (a > 255) a = 0;  // past the end
    }
    const uint8_t* rgb = kColours[m.colourKind < 4 ? m.colourKind : 0];
    const int n = m.lastIndex + 1;
    const uint32_t first = count;
    count += 2;  // two copies of the first left vertex, filled below
    for (int i = 0; i < n; ++i) {
      const CSkidMark::Point& p = m.points[i];
      float dx = 0.0f, dy = 0.0f;
      if (i + 1 < n) dx += m.points[i + 1].x - p.x, dy += m.points[i + 1].y - p.y;
      // An inner point sums the segments on both sides, so the edges of neighbouring pieces meet
      // without a gap.
      if (i > 0) dx += p.x - m.points[i - 1].x, dy += p.y - m.points[i - 1].y;
      const float l = std::sqrt(dx * dx + dy * dy);
      if (l > 0.0f) dx /= l, dy /= l;
      const float sx = p.w * dy, sy = -p.w * dx;
      uint8_t alpha = uint8_t(a);
      if (i == 0) alpha = 0;
      // The newest end is half strength while the mark grows and vanishes once it fades.
      if (i == n - 1) alpha = m.state == kGrowing ? uint8_t(a / 2) : 0;
      for (int side = 0; side < 2; ++side) {
        RwIm3DVertex& v = vertices[count++];
        v = RwIm3DVertex{};
        const float k = side == 0 ? 1.0f : -1.0f;
        v.x = p.x + k * sx, v.y = p.y + k * sy, v.z = p.z;
        v.nz = 1.0f;
        v.colour[0] = rgb[2], v.colour[1] = rgb[1], v.colour[2] = rgb[0], v.colour[3] = alpha;
        v.u = float(side);
        v.v = 5.01f * float(i);
      }
    }
    // The repeated vertices at both ends make triangles without area, which join the marks into
    // one strip with nothing visible between them.
    vertices[first] = vertices[first + 1] = vertices[first + 2];
    vertices[count] = vertices[count - 1];
    ++count;
  }
  ms_uiLastVertices = count;
  if (count > 0 && RwIm3DBeginBatch(vertices, count, nullptr, 0x19)) {
    RwIm3DDrawPrimitive(kIm3DTriStrip);
    RwIm3DEndBatch();
  }
  RwSetRenderState(kRsVertexAlpha, 0);
  RwSetRenderState(kRsZWrite, 1);
  RwSetRenderState(kRsZTest, 1);
}
