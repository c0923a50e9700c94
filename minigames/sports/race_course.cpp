// The course's extras: checkpoints, side paths, jump nodes, bottlenecks,
// the electric gates and the boost pads.
#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "minigames/sports/race.h"
#include "minigames/sports/race_helpers.h"
#include "peds/ped.h"
#include "services/audio_service.h"
#include "vehicles/vehicle.h"

using namespace race;

namespace {
constexpr uint32_t kGateOffMs = 1000;
constexpr uint32_t kGateChargeMs = 1800;
constexpr uint32_t kGateLiveMs = 1000;
constexpr uint32_t kGateImmunityMs = 5000;
constexpr float kPadReach = 3.0f;
constexpr float kPadBoost = 1.25f;

// Keeps the list in ascending order, which the binary search in IsBottleneck and the back() tests
// in AddCheckpoints and AddBottleneck depend on.
void InsertSorted(std::vector<int32_t>& list, int32_t v) {
  list.insert(std::lower_bound(list.begin(), list.end(), v), v);
}

// Whether the segment a-b comes within `radius` of `c`.
bool SegmentTouchesSphere(const CVector& a, const CVector& b, const CVector& c, float radius) {
  const CVector ab = b - a;
  const float len = ab.MagnitudeSqr();
  // t is how far along a-b the point nearest to c lies, from 0 at a to 1 at b. A segment of no
  // length would divide by zero, so it takes t as 0 and the test becomes a plain distance to a.
  float t = len > 0.0f ? (c - a).Dot(ab) / len : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const CVector near = a + ab * t;
  return (c - near).MagnitudeSqr() <= radius * radius;
}
}  // namespace

// Ids from 0 up name nodes to add. Both -1 and -2 turn the markers off; -1 also makes each
// main-path node a checkpoint, while -2 leaves the list as it was.
void CRace::AddCheckpoints(int32_t id) {
  const int32_t n = NodeCount(mainPath_);
  if (id >= n) return;
  if (id == -1 || id == -2) {
    markers_ = false;
    if (id == -1) {
      checkpoints_.clear();
      for (int32_t i = 0; i < n; ++i) checkpoints_.push_back(i);
    }
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (NodeIdAt(i) != id || IsCheckpoint(i)) continue;
    // Several nodes may carry one id. The scan goes on only while matches land at the list's end.
    // With 5 in the list and the id on nodes 2 and 7, node 2 goes in before 5 and the scan stops,
    // so 7 is not added by that call.
    const bool append = checkpoints_.empty() || i > checkpoints_.back();
    InsertSorted(checkpoints_, i);
    if (!append) return;
  }
}

int32_t CRace::NodeIdAt(int32_t node) const { return NodeUnid(mainPath_, node); }

void CRace::AddShortcutPath(int32_t pathId, int32_t startId, int32_t endId) {
  CachePath(pathId);
  shortcuts_.push_back({pathId, MainIndexOfId(startId), MainIndexOfId(endId)});
}

void CRace::AddJumpPath(int32_t pathId, int32_t startId, int32_t endId) {
  CachePath(pathId);
  jumps_.push_back({pathId, MainIndexOfId(startId), MainIndexOfId(endId)});
}

void CRace::AddJumpNode(int32_t pathId, int32_t node) {
  if (!IsJumpNode(pathId, node)) jumpNodes_.push_back({pathId, node});
}

bool CRace::IsJumpNode(int32_t pathId, int32_t node) const {
  for (const JumpNode& j : jumpNodes_)
    if (j.pathId == pathId && j.node == node) return true;
  return false;
}

void CRace::AddBottleneck(int32_t id) {
  const int32_t n = NodeCount(mainPath_);
  for (int32_t i = 0; i < n; ++i) {
    if (NodeIdAt(i) != id || IsBottleneck(i)) continue;
    const bool append = bottlenecks_.empty() || i > bottlenecks_.back();
    InsertSorted(bottlenecks_, i);
    if (!append) return;
  }
}

bool CRace::IsBottleneck(int32_t node) const {
  return std::binary_search(bottlenecks_.begin(), bottlenecks_.end(), node);
}

// Shortcuts are searched before jumps, so a shortcut wins where the two overlap. For a range from
// 4 to 9, node 4 matches only when inclusive. The pointer looks into the vectors, so adding
// another path may leave it dangling.
const CRaceShortcut* CRace::FindRange(int32_t node, bool inclusive) const {
  const int32_t last = NodeCount(mainPath_) - 1;
  if (node <= 0 || node >= last) return nullptr;
  for (const std::vector<CRaceShortcut>* list : {&shortcuts_, &jumps_})
    for (const CRaceShortcut& s : *list) {
      const bool in = inclusive ? s.startNode <= node && node <= s.endNode
                                : s.startNode < node && node < s.endNode;
      if (in) return &s;
    }
  return nullptr;
}

void CRace::AddGate(const CVector& a, const CVector& b) {
  if (gateCount_ >= kMaxGates) return;
  gates_[gateCount_++] = {a, b};
}

void CRace::AddBoostPad(float x, float y, float heading) {
  if (padCount_ >= kMaxPads) return;
  pads_[padCount_++] = {x, y, heading};
}

// Moves on by one phase at most per call, and starts the new phase from the present time, so a
// late call lengthens the cycle rather than skipping a phase. Unsigned subtraction keeps the
// elapsed time right when the clock wraps.
void CRace::StepGatePhase() {
  const uint32_t lengths[3] = {kGateOffMs, kGateChargeMs, kGateLiveMs};
  const uint32_t now = Now();
  if (now - gatePhaseStart_ >= lengths[gatePhase_]) {
    gatePhase_ = (gatePhase_ + 1) % 3;
    gatePhaseStart_ = now;
  }
}

// Grows in a straight line from 0.1 to 1.0 over the charge: 900 ms in, it gives 0.55. Meant for
// phase 1 only, as it measures from that phase's start.
float CRace::ChargingScale(uint32_t now) const {
  return static_cast<float>(now - gatePhaseStart_) / static_cast<float>(kGateChargeMs) * 0.9f +
         0.1f;
}

bool CRace::TestGateHit(CPed* ped) {
  if (gatePhase_ != 2) return false;
  CVehicle* v = VehicleOf(ped);
  if (!v || v->GetVehicleType() != kKartType || v->GetStatus() == kStatusWrecked) return false;
  // A wreckTime of 0 means no wreck is on record; otherwise a kart cannot be hit again until more
  // than 5000 ms have passed.
  if (v->wreckTime != 0 && Now() - v->wreckTime <= kGateImmunityMs) return false;
  const CVector at = v->GetPosition();
  for (int32_t i = 0; i < gateCount_; ++i) {
    CVector a = gates_[i].a, b = gates_[i].b;
    // Both ends are brought to the kart's height, so only the flat distance to the gate's line
    // counts.
    a.z = b.z = at.z;
    if (SegmentTouchesSphere(a, b, at, 2.0f)) {
      v->SetStatus(kStatusWrecked);
      v->wreckTime = Now();
      return true;
    }
  }
  return false;
}

bool CRace::TestBoostPads(CRaceRacer& racer) {
  CPed* ped = racer.Ped();
  CVehicle* v = VehicleOf(ped);
  if (!v || v->GetStatus() == kStatusWrecked || v->moveSpeed.MagnitudeSqr() <= 0.0001f)
    return false;
  bool boosted = false;
  for (int32_t i = 0; i < padCount_; ++i) {
    const float dx = ped->GetPosition().x - pads_[i].x, dy = ped->GetPosition().y - pads_[i].y;
    if (dx * dx + dy * dy >= kPadReach * kPadReach) continue;
    // The time is renewed on each boost, so a racer staying on a pad hears the sound once, and
    // again only after more than a second without a boost.
    if (Now() - racer.lastBoostPadTime > 1000 || racer.lastBoostPadTime == 0) {
      PlaySoundFor("BUMP01", v->GetPosition());
      ++padSounds_;
    }
    const float h = pads_[i].heading * kDegToRad;
    const float speed = v->moveSpeed.Magnitude();
    // Pad headings run clockwise from +y: 90 degrees gives (1, 0), along +x. The vehicle takes the
    // opposite sign, hence -h below. The speed taken includes any vertical part, which is turned
    // into flat motion.
    v->moveSpeed = CVector(std::sin(h), std::cos(h), 0.0f) * (kPadBoost * speed);
    v->SetHeading(-h);
    racer.lastBoostPadTime = Now();
    boosted = true;
  }
  return boosted;
}
