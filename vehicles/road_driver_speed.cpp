// The autopilot without physics: the speed ramp, the desired speed lowered for what lies ahead,
// and the move along the curve with the vehicle stood on the ground by a fixed wheelbase.
#include <algorithm>
#include <cmath>

#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_stats.h"
#include "peds/ped_targets.h"
#include "services/ai_service.h"
#include "world/entities/safe_ref.h"
#include "services/gameplay_service.h"
#include "vehicles/road_driver.h"
#include "vehicles/vehicle.h"
#include "world/collision/col_model.h"
#include "world/collision/collision_tests.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"

namespace {

constexpr int32_t kScanMax = 128;
constexpr uint32_t kGround = kWorldListBuildings | kWorldListObjects;
// One buffer serves both the vehicle and the ped scan, so a scan's results must be used up before
// the next CollectInBox call.
CEntity* g_scan[kScanMax];

CVector FlatUnitOf(const CVector& v) {
  const float m = std::sqrt(v.x * v.x + v.y * v.y);
  return m > 0.0f ? CVector(v.x / m, v.y / m, 0.0f) : CVector();
}

bool BoxOf(const CEntity* e, CVector& mn, CVector& mx) {
  const CColModel* col = e ? e->GetColModel() : nullptr;
  if (!col) {
    mn = CVector();
    mx = CVector();
    return false;
  }
  mn = col->boundingMin;
  mx = col->boundingMax;
  return true;
}

bool IsBikeVehicle(const CEntity* e) {
  return e && e->IsVehicle() && static_cast<const CVehicle*>(e)->vehicleKind == kVehicleKindBike;
}

// The entities of the lists inside the box round the centre, each once.
int32_t CollectInBox(const CVector& centre, float half, uint32_t lists) {
  int32_t n = 0;
  // The search radius is half the side times the square root of two, so the circle reaches the
  // box's corners; 14 gives about 19.8. The scans then drop what lies outside the box.
  CWorld::FindEntitiesInRange(centre, half * 1.4142136f, true, &n, kScanMax, g_scan, lists);
  return std::min(n, kScanMax);
}

bool TakesPart(const CEntity* e) { return e && e->IsCollidable(); }

bool StopSignHolds(CVehicle* v) { return svc::Gameplay().StopSignCheckVehicle(v); }

}  // namespace

const TrafficTuning& GetTrafficTuning() {
  static TrafficTuning tuning;
  static uint32_t taken = 0;
  const uint32_t generation = ButesTreeGeneration();
  if (generation != taken) {
    const auto* record =
        dynamic_cast<const LaidOutButes*>(GetDefaultButes(ButesType::TrafficButes));
    if (record) {
      // Stamped when the record is found, so until then the search is repeated on later calls and
      // the last values, at first the defaults, stay in use.
      taken = generation;
      tuning.stalledLimit = record->I32(24);
      tuning.stallTimeMs = record->I32(28);
      tuning.lookAhead = record->F32(32);
      tuning.dodgeSpeed = record->F32(36);
    }
  }
  return tuning;
}

bool IsUnderwaterSetModel(int32_t model) {
  static const char* const kNames[] = {"DL_G_underwater03", "DL_G_underwater03_A",
                                       "DL_G_underwater03_B", "DL_G_underwater03_C"};
  if (model < 0) return false;
  for (const char* name : kNames)
    if (CModelInfo::GetModelIndexByName(name) == model) return true;
  return false;
}

// --- Status 2 ------------------------------------------------------------------------------------

void CRoadDriver::FollowRoadSimple(CVehicle* v) {
  // The position comes from the curve and the game time: the speed is settled first, a finished
  // curve hands over to the next node, then the point at the resulting progress places the
  // vehicle. moveSpeed is set from the curve to match and does not move the vehicle here.
  if (!v) return;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  auto standStill = [&](float brake) {
    v->brakePedal = brake;
    v->moveSpeed = CVector();
  };
  if (order == 0 || order == 10 || order == 11) {
    v->SetSteerAngle(0.0f);
    v->gasPedal = 0.0f;
    v->SetHandbrake(true);
    standStill(0.5f);
    SetSpeed(0.0f);
    return;
  }
  if (manoeuvre == 1) {
    SetSpeed(std::max(0.0f, speed - CFrameTimer::m_timeStep * 3.0f));
    if (now > manoeuvreEnd) {
      if (GetDesiredSpeed(v) > 0.0f) {
        manoeuvre = 0;
        lastMoved = lastStuckCheck = now;
      } else {
        // The way is still blocked, so the halt lasts another second before the desired speed
        // decides again.
        manoeuvreEnd = now + 1000;
        if (speed == 0.0f) {
          standStill(0.5f);
          return;
        }
      }
    } else if (speed == 0.0f) {
      standStill(0.5f);
      return;
    }
  }
  UpdateSpeed(v);
  if (curveStart == kCurveFrozen) {
    standStill(0.5f);
    return;
  }
  if (curveDuration != kCurveFrozen && now >= curveStart + curveDuration) {
    // This may change the status to steered; the curve must then no longer place the vehicle.
    AdvanceToNextNode(v);
    if (v->GetStatus() == kStatusAISteered) return;
  }
  float t = curveDuration && curveDuration != kCurveFrozen
                ? static_cast<float>(static_cast<int32_t>(now - curveStart)) /
                      static_cast<float>(curveDuration)
                : 1.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  float cx = 0.0f, cy = 0.0f, nx = 0.0f, ny = 0.0f;
  GetCurrentLinkDirection(cx, cy);
  GetNextLinkDirection(nx, ny);
  const CVector dA = FlatUnitOf(CVector(cx, cy, 0.0f)), dB = FlatUnitOf(CVector(nx, ny, 0.0f));
  CVector a, b;
  GetCurrentLanePoint(a);
  GetNextLanePoint(b);
  CVector P, V;
  CurvePointAndVelocity(a, b, dA, dB, t, curveDuration, P, V);
  P.z = 15.0f;
  CEntity* hit = nullptr;
  const CVector old = v->moveSpeed;
  PlaceAlongCurve(v, P, &hit);
  // Manoeuvre 1 makes the following calls brake, and it is renewed while the probes still find one
  // of these models underneath. The vehicle has already been placed for this frame.
  if (hit && IsUnderwaterSetModel(hit->modelIndex)) {
    manoeuvre = 1;
    manoeuvreEnd = now + 1000;
    if (speed == 0.0f) {
      standStill(0.5f);
      return;
    }
  }
  // Converts units a second to moveSpeed's units per thirtieth of a second. The brake pedal is
  // then pressed when the squared speed has dropped by more than 0.002.
  V = V * (1.0f / 30.0f);
  v->brakePedal = old.MagnitudeSqr() - V.MagnitudeSqr() > 0.002f ? 0.5f : 0.0f;
  v->moveSpeed = V;
}

// The front goes to T and the rear is drawn along behind it like a trailer, 3 units away. With the
// centre at (0, 7) facing +y the rear starts at (0, 5.5); a target of (0, 9) puts it at (0, 6) and
// the centre at (0, 7.5). T's height is not read.
void PlaceAlongCurve(CVehicle* v, const CVector& T, CEntity** hit) {
  if (hit) *hit = nullptr;
  if (!v) return;
  const CMatrix& m = v->GetMatrix();
  const CVector pos = m.position;
  const CVector fwd = FlatUnitOf(m.forward);
  const CVector R0(pos.x - fwd.x * 1.5f, pos.y - fwd.y * 1.5f, pos.z);
  const float dx = R0.x - T.x, dy = R0.y - T.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  CVector R = d > 1.0e-4f ? CVector(T.x + 3.0f / d * dx, T.y + 3.0f / d * dy, pos.z)
                          : CVector(T.x - fwd.x * 3.0f, T.y - fwd.y * 3.0f, pos.z);
  const float z = pos.z;
  auto ground = [&](float x, float y, float& kept) {
    CColContact contact;
    CEntity* under = nullptr;
    // The near probe first, then the long one; failing both, the height of the frame before.
    if (CWorld::TestVerticalLine(CVector(x, y, z + 1.5f), z - 2.0f, contact, under, kGround,
                                 nullptr) ||
        CWorld::TestVerticalLine(CVector(x, y, z + 10.0f), z - 10.0f, contact, under, kGround,
                                 nullptr)) {
      kept = contact.point.z;
      if (hit && under) *hit = under;
    }
    return kept;
  };
  const float zF = ground(T.x, T.y, v->groundHeights[0]);
  const float zR = ground(R.x, R.y, v->groundHeights[1]);
  const float pitch = std::atan((zF - zR) / 3.0f);
  CMatrix M = m;
  const float ex = (T.x - R.x) / 3.0f, ey = (T.y - R.y) / 3.0f;
  // The right axis has no z part, so the vehicle pitches with the slope but does not roll. A front
  // 3 units higher than the rear gives 45 degrees.
  M.right = CVector(ey, -ex, 0.0f);
  M.forward = CVector(std::cos(pitch) * ex, std::cos(pitch) * ey, std::sin(pitch));
  M.up = CrossProduct(M.right, M.forward);
  if (CFrameTimer::m_gameTimeMs / 1000 != CFrameTimer::m_previousGameTimeMs / 1000)
    M.Orthonormalise();
  M.position =
      CVector((T.x + R.x) / 2.0f, (T.y + R.y) / 2.0f, (zF + zR) / 2.0f + v->GetHeightAboveRoad());
  v->SetMatrix(M, true);
}

void CRoadDriver::UpdateSpeed(CVehicle* v) {
  float d;
  if (StopSignHolds(v)) {
    d = 0.0f;
    lastMoved = CFrameTimer::m_gameTimeMs;
  } else {
    d = GetDesiredSpeed(v);
  }
  const float s = speed;
  const float dt = CFrameTimer::m_timeStep;
  if (s > d) {
    // Under 0.1 the speed drops straight to the goal, which lets it reach 0 and freeze the curve;
    // from 0.1 up the floor of 0.01 holds. From 2 towards 0 at a step of 1 it goes to 0.01 and
    // then to 0.
    if (s < 0.1f)
      SetSpeed(d);
    else
      SetSpeed(std::max({s - dt * 3.0f, d, 0.01f}));
  } else if (s < d) {
    // Gaining speed is sixty times slower than braking. The floor gets a standing vehicle off
    // zero, where the curve is frozen, even when the time step is 0.
    SetSpeed(std::max(std::min(s + dt * 0.05f, d), 0.01f));
  }
}

float CRoadDriver::GetDesiredSpeed(CVehicle* v) {
  const float b = static_cast<float>(cruiseSpeed) * speedMultiplier;
  // Manners 2 and 3 skip both scans, so neither vehicles nor peds ahead lower this speed.
  if (drivingManner == 2 || drivingManner == 3 || !v) return b;
  const CVector& at = v->GetPosition();
  float limit = b;
  ScanVehiclesAhead(v, at.x - 14.0f, at.y - 14.0f, at.x + 14.0f, at.y + 14.0f, limit, b);
  ScanPedsAhead(v, at.x - 14.0f, at.y - 14.0f, at.x + 14.0f, at.y + 14.0f, limit, b);
  v->scannedThisFrame = 1;
  if (drivingManner == 0 || drivingManner == 4 || drivingManner == 5) return limit;
  // The remaining manners take the average and so heed half of the reduction: a cruise of 10 with
  // a limit of 0 gives 5.
  return (b + limit) / 2.0f;
}

// --- What lies ahead
// ------------------------------------------------------------------------------

float SweptBoxHitTime(const CVehicle* A, const CVehicle* B, float relX, float relY,
                      const CVector& aF, const CVector& bF) {
  // Works in B's axes: a corner of A is inside B while its sideways and lengthways coordinates are
  // both within range. The time window of one is intersected with the other's, and the earliest
  // entry among the four corners wins.
  CVector aMin, aMax, bMin, bMax;
  BoxOf(A, aMin, aMax);
  BoxOf(B, bMin, bMax);
  if (IsBikeVehicle(A)) {
    aMax.x *= 0.6f;
    aMax.y *= 0.6f;
  }
  if (IsBikeVehicle(B)) {
    bMax.x *= 0.6f;
    bMax.y *= 0.6f;
  }
  // B's axes: forward bF, right (bF.y, -bF.x).
  const CVector bR(bF.y, -bF.x, 0.0f), aR(aF.y, -aF.x, 0.0f);
  const CVector off = A->GetPosition() - B->GetPosition();
  auto across = [&](const CVector& p) { return p.x * bR.x + p.y * bR.y; };
  auto along = [&](const CVector& p) { return p.x * bF.x + p.y * bF.y; };
  auto inside = [&](float u, float w) {
    return u > -bMax.x && u < bMax.x && w > bMin.y && w < bMax.y;
  };
  // 2 lies above the 1.5 that LimitSpeedForVehicleAhead accepts, so this result alone brings no
  // slowing.
  if (inside(across(off), along(off))) return 2.0f;
  const CVector rel(relX, relY, 0.0f);
  const float ru = across(rel), rw = along(rel);
  // The parameter interval in which a coordinate moving by `r` lies strictly within (lo, hi).
  auto window = [](float c, float r, float lo, float hi, float& enter, float& leave) {
    // Without movement on this axis the coordinate is inside for the whole step or not at all, and
    // the division below would be by zero.
    if (r == 0.0f) {
      if (c > lo && c < hi) {
        enter = 0.0f;
        leave = 1.0f;
        return true;
      }
      return false;
    }
    float t0 = (lo - c) / r, t1 = (hi - c) / r;
    if (t0 > t1) std::swap(t0, t1);
    enter = t0;
    leave = t1;
    return true;
  };
  float best = 1.0f;
  const float xs[2] = {-aMax.x, aMax.x}, ys[2] = {aMin.y, aMax.y};
  for (float cx : xs) {
    for (float cy : ys) {
      const CVector corner = off + cx * aR + cy * aF;
      float e1, l1, e2, l2;
      if (!window(across(corner), ru, -bMax.x, bMax.x, e1, l1)) continue;
      if (!window(along(corner), rw, bMin.y, bMax.y, e2, l2)) continue;
      // Both coordinates must be inside at once. Entries of 0.2 and 0.5 with exits of 0.9 and 0.8
      // give a hit at 0.5; had one exit been 0.4, the corner would have passed by.
      const float entry = std::max({e1, e2, 0.0f});
      if (l1 > entry && l2 > entry && entry <= 1.0f) best = std::min(best, entry);
    }
  }
  return best;
}

void LimitSpeedForVehicleAhead(CVehicle* O, CVehicle* S, float& limit, float x) {
  const CVector fS = FlatUnitOf(S->GetMatrix().forward);
  const CVector d = O->GetPosition() - S->GetPosition();
  if (d.x * fS.x + d.y * fS.y < 0.0f) return;
  // One second of O's movement relative to S driving forward at x, so a hit time is in seconds.
  // The factor 30 turns moveSpeed into units a second.
  const float rx = O->moveSpeed.x * 30.0f - fS.x * x, ry = O->moveSpeed.y * 30.0f - fS.y * x;
  const CVector fO = FlatUnitOf(O->GetMatrix().forward);
  // Tested both ways, because one vehicle's side can be struck by the other's corner while its own
  // corners stay outside.
  const float t =
      std::min(SweptBoxHitTime(O, S, rx, ry, fS, fO), SweptBoxHitTime(S, O, -rx, -ry, fO, fS));
  if (t >= 0.0f && t < 1.5f) {
    S->autopilot.flags |= kAutopilotSlowedByVehicle;
    // The factor is (t - 0.2) / 1.3: a hit at 0.5 seconds leaves about 0.23 of x, and one at 0.2
    // or sooner brings the limit to 0.
    limit = std::min(limit, x * std::max(0.0f, (t - 0.2f) * 0.7692308f));
  }
}

void ScanVehiclesAhead(CVehicle* v, float minX, float minY, float maxX, float maxY, float& limit,
                       float cruise) {
  const CVector centre((minX + maxX) / 2.0f, (minY + maxY) / 2.0f, 0.0f);
  const int32_t n = CollectInBox(centre, (maxX - minX) / 2.0f, kWorldListVehicles);
  for (int32_t i = 0; i < n; ++i) {
    CEntity* e = g_scan[i];
    if (e == v || !e->IsVehicle() || !TakesPart(e)) continue;
    CVector c;
    e->GetBoundCentre(c);
    if (!(c.x > minX && c.x < maxX && c.y > minY && c.y < maxY)) continue;
    if (std::fabs(e->GetPosition().z - v->GetPosition().z) >= 5.0f) continue;
    LimitSpeedForVehicleAhead(static_cast<CVehicle*>(e), v, limit, cruise);
  }
}

namespace {

constexpr int32_t kDriverWarnedStimulus = 77;
constexpr uint32_t kWarningGapMs = 5000;
constexpr float kDodgeStep = 2.5f;
constexpr float kDodgeSpeed = 0.5f;

// Peds lately told of an authority figure's vehicle, or sent aside from one, each with the time
// to wait out before it is again.
struct Noted {
  SafeEntityRef ped;
  uint32_t until = 0;
};
// Eight slots used in turn. A ped found in the list keeps its slot; a newcomer takes the one
// filled longest ago, so with more than eight peds about, one may be noted again before its gap
// has passed.
struct NotedPeds {
  Noted entries[8];
  uint32_t next = 0;
  // Whether the ped may be noted now; when it may, it is, until `gapMs` from now.
  bool Take(CEntity* ped, uint32_t gapMs) {
    const uint32_t now = CFrameTimer::m_gameTimeMs;
    Noted* n = nullptr;
    for (Noted& e : entries)
      if (e.ped.Get() == ped) n = &e;
    if (n && now <= n->until) return false;
    if (!n) {
      n = &entries[next];
      next = (next + 1) % std::size(entries);
    }
    n->ped.Set(ped);
    n->until = now + gapMs;
    return true;
  }
};
NotedPeds g_warned, g_dodging;
constexpr uint32_t kDodgeGapMs = 1000;

// Null counts as still, which lets a ped with no vehicle pass the second test in WarnOfAuthority.
// The 0.01 is a speed of 0.1 squared.
bool IsStill(const CEntity* e) {
  return !e || !e->IsA(CPhysical::TypeId()) ||
         static_cast<const CPhysical*>(e)->moveSpeed.MagnitudeSqr() < 0.01f;
}

// A still ped in an authority figure's way is told of the driver, once in five seconds.
void WarnOfAuthority(CPed* ped, CPed* driver) {
  if (!IsStill(ped) || !IsStill(ped->vehicle)) return;
  if (g_warned.Take(ped, kWarningGapMs))
    svc::AI().BroadcastStimulus(ped, kDriverWarnedStimulus, driver);
}

// The ped steps out to the side of the vehicle's path it already stands on; once sent, it is
// left to go for a second.
void DodgeVehicle(CPed* ped, CVehicle* v, const CMatrix& m, float across) {
  if (ped->IsPlayer() || ped->IsInVehicle()) return;
  // The flash marks the dive as pending and names the vehicle it is away from.
  ped->FlashHit(v);
  if (!g_dodging.Take(ped, kDodgeGapMs)) return;
  CVector side(m.right.x, m.right.y, 0.0f);
  side.Normalise();
  if (across < 0.0f) side = -1.0f * side;
  svc::AI().QueueMoveObjective(ped, ped->GetPosition() + kDodgeStep * side, kDodgeSpeed, 0.5f);
}

}  // namespace

void ResetVehicleWarnings() {
  g_warned = NotedPeds{};
  g_dodging = NotedPeds{};
}

void ScanPedsAhead(CVehicle* v, float minX, float minY, float maxX, float maxY, float& limit,
                   float cruise) {
  const CMatrix& m = v->GetMatrix();
  const float vf = DotProduct(m.forward, v->moveSpeed);
  CVector bMin, bMax;
  BoxOf(v, bMin, bMax);
  const float widen = IsBikeVehicle(v) ? 1.5f : 1.0f;
  const float leftX = bMin.x * widen, rightX = bMax.x * widen;
  float q = 0.02f * CFrameTimer::m_timeStep;
  if (q == 0.0f) q = 0.1f;
  // The look-ahead grows with speed: 0.01 at a step of 1 and a factor of 8 gives 4 units. In
  // reverse L is negative, and nearEdge moves back behind the front.
  const float L = vf / q * GetTrafficTuning().lookAhead;
  const float front = bMax.y;
  const float farEdge = std::max(front + 2.0f, front + 2.0f + L);
  const float nearEdge = std::min(front, front + L);
  const int32_t rat = CModelInfo::GetModelIndexByName("Rat_Ped");
  const bool fastEnough = vf > GetTrafficTuning().dodgeSpeed;
  const CVector centre((minX + maxX) / 2.0f, (minY + maxY) / 2.0f, 0.0f);
  const int32_t n = CollectInBox(centre, (maxX - minX) / 2.0f, kWorldListPeds);
  CRoadDriver& ap = v->autopilot;
  for (int32_t i = 0; i < n; ++i) {
    CEntity* e = g_scan[i];
    if (!e->IsPed() || !TakesPart(e) || (rat >= 0 && e->modelIndex == rat)) continue;
    const CVector& p = e->GetPosition();
    if (!(p.x > minX && p.x < maxX && p.y > minY && p.y < maxY)) continue;
    if (std::fabs(p.z - v->GetPosition().z) >= 4.0f) continue;
    const CVector d = p - m.position;
    const float across = DotProduct(d, m.right), along = DotProduct(d, m.forward);
    if (!(across > leftX && across < rightX && along > nearEdge && along < farEdge)) continue;
    const float a = along - front;
    auto* ped = static_cast<CPed*>(e);
    if (ped->IsAmbient()) svc::AI().EndAmbientPairSocializing(ped);
    CPed* driver = v->GetDriver();
    const bool mayWarn = ap.drivingManner == 2 || ap.drivingManner == 3 || !driver ||
                         driver->facts.Faction == kPedTypePlayer1 || IsBikeVehicle(v);
    if (driver && IsAuthorityType(driver->facts.Faction)) WarnOfAuthority(ped, driver);
    // The ped dodges unless the vehicle is within 45 degrees of straight behind it, since -0.707
    // is the cosine of 135 degrees.
    if (mayWarn && fastEnough &&
        DotProduct(m.position - p, ped->GetMatrix().forward) >
            -0.707f * (m.position - p).Magnitude())
      DodgeVehicle(ped, v, m, across);
    if (vf < 10.0f && a < 3.0f &&
        (ap.drivingManner == 0 || ap.drivingManner == 1 || ap.drivingManner == 4)) {
      // At a vf of 6 and a cruise of 20 the limit is 10; at a vf of 1 or less it is 0.
      limit = std::min(limit, std::max(0.0f, vf - 1.0f) / 10.0f * cruise);
      ap.flags |= kAutopilotSlowedByPed;
      // A manoeuvre 1 already running keeps its end, so the 3000 ms are not restarted by a later
      // scan.
      if (vf < 2.0f && ap.manoeuvre != 1) {
        ap.manoeuvre = 1;
        ap.manoeuvreEnd = CFrameTimer::m_gameTimeMs + 3000;
      }
    }
  }
}

void ScanPedsForPhysicsVehicle(CVehicle* v) {
  if (!v) return;
  // The scan is run here for its warnings, dodges and manoeuvre 1; the limit it works out is
  // dropped and the slowed-by-ped bit is put back as it was.
  const uint8_t kept = v->autopilot.flags & kAutopilotSlowedByPed;
  float limit = static_cast<float>(v->autopilot.cruiseSpeed);
  const CVector& at = v->GetPosition();
  ScanPedsAhead(v, at.x - 11.0f, at.y - 11.0f, at.x + 11.0f, at.y + 11.0f, limit,
                static_cast<float>(v->autopilot.cruiseSpeed));
  v->autopilot.flags = static_cast<uint8_t>((v->autopilot.flags & ~kAutopilotSlowedByPed) | kept);
  v->scannedThisFrame = 1;
}
