/*
 * Moves a small set of leaf effects among registered positions so that they stand near the camera.
 * AddPosition fills one table shared by all areas; SetArea picks the area and Update calls Refresh
 * at intervals to hand out proxies. A proxy and its position refer to each other, by index one way
 * and by packed state bits the other, and Place keeps the two in step.
 */
#include "world/region/leaf_effect_areas.h"

#include "app/core/frame_timer.h"
#include "platform/log.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"

namespace {
struct State {
  int16_t leafSetting = 255;
  int32_t currentArea = -1;
  int32_t count = 0;
  // The first and last table index of each area, -1 when it has none. The span is exact only if an
  // area's positions are added in one unbroken run.
  int32_t first[CLeafEffectAreas::kAreas];
  int32_t last[CLeafEffectAreas::kAreas];
  CLeafEffectAreas::Proxy proxies[CLeafEffectAreas::kProxyCount];
  CLeafEffectAreas::Position positions[CLeafEffectAreas::kMaxPositions];
  float stampSeconds = 0.0f;

  State() {
    for (int i = 0; i < CLeafEffectAreas::kAreas; ++i) first[i] = last[i] = -1;
  }
};

State& S() {
  static State state;
  return state;
}

int32_t Season() { return svc::Gameplay().Season(); }
float NowSeconds() { return static_cast<float>(CFrameTimer::m_gameTimeMs) / 1000.0f; }

// Compares squares to avoid a root and ignores height. With a limit of 38 squared, 1444, offsets
// of 30 and 20 give 1300 and count as near.
bool Near(const CVector& camera, float x, float y) {
  const float dx = x - camera.x, dy = y - camera.y;
  return dx * dx + dy * dy <= CLeafEffectAreas::kNearDistance * CLeafEffectAreas::kNearDistance;
}

void Place(int32_t a, int32_t b) {
  State& s = S();
  CLeafEffectAreas::Proxy& proxy = s.proxies[a];
  // The effect is made on first use; if that fails, created stays 0 and the next Place tries
  // again.
  if (!proxy.created) proxy.created = svc::Effects().CreateLeafProxy(a) ? 1 : 0;
  // The old position is released before the new one is taken. When both are the same, the bit is
  // set again below.
  if (proxy.active && proxy.position >= 0 && proxy.position < s.count)
    s.positions[proxy.position].state &= static_cast<uint8_t>(~1u);
  proxy.position = static_cast<int16_t>(b);
  proxy.active = 1;
  CLeafEffectAreas::Position& p = s.positions[b];
  // Proxy 5 gives 1 | 10 = 11, and shifting right by one gives 5 back.
  p.state = static_cast<uint8_t>(1u | (static_cast<uint32_t>(a) << 1));
  svc::Effects().SetLeafProxyLocation(a, CVector(p.x, p.y, p.z));
}
}  // namespace

bool CLeafEffectAreas::AddPosition(const CVector& position, int32_t area) {
  State& s = S();
  if (area < 0 || area >= kAreas) {
    plat::Log("CLeafEffectAreas::AddPosition: area %d refused", area);
    return false;
  }
  // Runs before the check for a full table, so registering a known position again still succeeds
  // when no room is left.
  if (s.first[area] >= 0)
    for (int32_t i = s.first[area]; i <= s.last[area] && i < s.count; ++i) {
      const Position& p = s.positions[i];
      if (p.x == position.x && p.y == position.y && p.z == position.z) return true;
    }
  if (s.count >= kMaxPositions) {
    plat::Log("CLeafEffectAreas::AddPosition: table full at %d positions", kMaxPositions);
    return false;
  }
  const int32_t index = s.count++;
  s.positions[index] = Position{position.x, position.y, position.z, 0};
  if (s.first[area] < 0) s.first[area] = index;
  s.last[area] = index;
  return true;
}

// Registered positions are kept; only their standing bits are cleared.
void CLeafEffectAreas::Reset() {
  State& s = S();
  for (int32_t i = 0; i < s.count; ++i) s.positions[i].state &= static_cast<uint8_t>(~1u);
  for (int32_t a = 0; a < kProxyCount; ++a) {
    if (s.proxies[a].created) svc::Effects().KillLeafProxy(a);
    // A killed effect is gone: the proxy makes a new one when placed again.
    s.proxies[a].created = 0;
    s.proxies[a].active = 0;
  }
  s.currentArea = -1;
}

void CLeafEffectAreas::SetArea(int32_t area) {
  State& s = S();
  if (Season() != 1) {
    Reset();
    return;
  }
  if (area == s.currentArea) return;
  s.stampSeconds = NowSeconds();
  svc::Effects().LeafSetting(s.leafSetting);
  Reset();
  // Set after Reset, which puts the current area back to -1.
  s.currentArea = area;
  Refresh();
}

void CLeafEffectAreas::Update() {
  State& s = S();
  if (Season() != 1 || s.currentArea < 0) return;
  const float now = NowSeconds();
  if (now - s.stampSeconds <= 0.5f) return;
  s.stampSeconds = now;
  Refresh();
}

// The first pass keeps proxies that still suit their position and lists the rest as free; the
// second gives free ones to near positions without a standing proxy. When proxies run out,
// positions earlier in the table win.
void CLeafEffectAreas::Refresh() {
  State& s = S();
  CVector camera;
  svc::Camera().Position(camera);
  int32_t freeList[kProxyCount];
  int32_t freeCount = 0;
  for (int32_t a = 0; a < kProxyCount; ++a) {
    const Proxy& proxy = s.proxies[a];
    const bool held = svc::Effects().LeafProxyHeld(a);
    if (proxy.active && proxy.position >= 0 && proxy.position < s.count &&
        Near(camera, s.positions[proxy.position].x, s.positions[proxy.position].y) && !held) {
      Place(a, proxy.position);
    } else {
      freeList[freeCount++] = a;
    }
  }
  if (s.currentArea < 0 || s.currentArea >= kAreas || s.first[s.currentArea] < 0) return;
  int32_t next = 0;
  for (int32_t b = s.first[s.currentArea];
       b <= s.last[s.currentArea] && b < s.count && next < freeCount; ++b) {
    const Position& p = s.positions[b];
    if (!Near(camera, p.x, p.y)) continue;
    const bool standing = (p.state & 1) && s.proxies[p.state >> 1].active;
    if (standing) continue;
    Place(freeList[next++], b);
  }
}

int32_t CLeafEffectAreas::GetPositionCount() { return S().count; }
int32_t CLeafEffectAreas::GetCurrentArea() { return S().currentArea; }
const CLeafEffectAreas::Proxy& CLeafEffectAreas::GetProxy(int32_t index) {
  static const Proxy kNone;
  return index >= 0 && index < kProxyCount ? S().proxies[index] : kNone;
}
const CLeafEffectAreas::Position& CLeafEffectAreas::GetPosition(int32_t index) {
  static const Position kNone;
  return index >= 0 && index < S().count ? S().positions[index] : kNone;
}

// Forgets the registered positions too, which Reset does not, and makes no call to the effects
// service.
void ResetLeafEffectState() { S() = State{}; }
