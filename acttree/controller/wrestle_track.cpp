/*
 * Steers a wrestling ped by writing its movement and facing requests anew in each update. Update
 * first heads for a recently picked spot, towards the opponent, away from it or nowhere, then
 * scores the place where the ped stands. If that scores poorly, or the ped is backing off, sixteen
 * spots round it go through the same Score and the best replaces the movement. The pick and its
 * time stay in the track's record, which carries the choice into later updates.
 */
#include "acttree/controller/wrestle_track.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "world/entities/entity.h"

namespace {
using Img = WrestleTrackImage;
using cond::PositionOf;
constexpr float kRadii[2] = {1.5f, 3.0f};
constexpr float kDiagonal = 0.7071068f;
constexpr float kDirections[8][2] = {
    {0, -1}, {kDiagonal, -kDiagonal}, {-kDiagonal, -kDiagonal}, {1, 0},
    {-1, 0}, {kDiagonal, kDiagonal},  {-kDiagonal, kDiagonal},  {0, 1}};
constexpr float kCentrePull = 0.01f;
constexpr float kAwayBonus = 0.5f;
constexpr float kArrived = 0.5f;

// A zero vector comes back unchanged, so two coinciding positions give no direction and Normalise
// never sees a zero length.
CVector Unit(CVector v) {
  if (v.MagnitudeSqr() > 0.0f) v.Normalise();
  return v;
}

// What lies inside the radius costs up to the weight, more the nearer it is.
float Nearness(float d, float radius, float weight) {
  // With radius 2 and weight 1, a distance of 0.5 costs (2 - 0.5) / 2 = 0.75.
  return d < radius && radius > 0.0f ? (radius - d) / radius * weight : 0.0f;
}

void Steer(CPed* ped, const CVector& move, const CVector* face, float speed) {
  PedActionRequests* r = svc::Peds().ActionRequests(ped);
  if (!r) return;
  r->IntentionDirection[0] = move.x;
  r->IntentionDirection[1] = move.y;
  r->IntentionDirection[2] = move.z;
  r->IntentionSpeed = speed;
  // Without a face vector the facing requested earlier stays as it is.
  if (!face) return;
  r->FaceDirection[0] = face->x;
  r->FaceDirection[1] = face->y;
  r->FaceDirection[2] = face->z;
}
}  // namespace

WrestleTrack::WrestleTrack() : PedDecisionTrack(sizeof(Img), 1) {
  ObjectImage& i = Image();
  i.Set<float>(offsetof(Img, backOff), 1.0f);
  i.Set<float>(offsetof(Img, approach), 2.0f);
  i.Set<float>(offsetof(Img, speed), 1.0f);
  i.Set<float>(offsetof(Img, clearRadius), 1.0f);
  i.Set<float>(offsetof(Img, clearWeight), 1.0f);
  i.Set<float>(offsetof(Img, edgeMargin), 1.0f);
  i.Set<float>(offsetof(Img, edgeWeight), 1.0f);
  i.Set<float>(offsetof(Img, cornerRadius), 2.0f);
  i.Set<float>(offsetof(Img, cornerWeight), 1.0f);
}

bool WrestleTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  Image().Set<uint32_t>(offsetof(Img, pickMs), 0);
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, true);
  return true;
}

float WrestleTrack::Score(const CVector& a, const CVector& from, const CEntity* opponent) const {
  const ObjectImage& i = Image();
  const float clearRadius = i.Get<float>(offsetof(Img, clearRadius));
  const float clearWeight = i.Get<float>(offsetof(Img, clearWeight));
  float score = 0.0f;
  CVector o;
  if (opponent) {
    o = PositionOf(const_cast<CEntity*>(opponent));
    score -= Nearness((o - a).Magnitude(), clearRadius, clearWeight);
  }
  // Without a tested mat there are no edges, corners or centre to keep to.
  CVector lo, hi;
  if (svc::Script().ScriptRectangle(&lo, &hi)) {
    // The rectangle's two corners may come in either order, so each axis is sorted first.
    const float xmin = std::min(lo.x, hi.x), xmax = std::max(lo.x, hi.x);
    const float ymin = std::min(lo.y, hi.y), ymax = std::max(lo.y, hi.y);
    const float m = i.Get<float>(offsetof(Img, edgeMargin));
    const float w = i.Get<float>(offsetof(Img, edgeWeight));
    if (m > 0.0f) {
      // With margin 1 and weight 1, a spot 0.2 inside an edge costs 0.8; outside the mat the cost
      // grows past the weight. Near a corner two edges count, besides the corner's own cost.
      for (float pen : {xmin + m - a.x, ymin + m - a.y, a.x + m - xmax, a.y + m - ymax})
        if (pen > 0.0f) score -= pen / m * w;
    }
    const float cr = i.Get<float>(offsetof(Img, cornerRadius));
    const float cw = i.Get<float>(offsetof(Img, cornerWeight));
    const float corners[4][2] = {{xmin, ymin}, {xmax, ymin}, {xmax, ymax}, {xmin, ymax}};
    for (const auto& c : corners)
      score -= Nearness((CVector(c[0], c[1], a.z) - a).Magnitude(), cr, cw);
    const CVector centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, a.z);
    score -= kCentrePull * (centre - a).Magnitude();
  }
  // The way to the spot counts too: x is how far along it the ped passes closest to the opponent,
  // and only a point strictly between both ends costs. For the ped's own spot the way is zero, so
  // this part and the bonus below vanish.
  if (opponent) {
    const CVector way = a - from;
    const CVector v = Unit(way);
    const float x = DotProduct(v, o - from);
    if (x > 0.0f && x < way.Magnitude())
      score -= Nearness((o - (from + v * x)).Magnitude(), clearRadius, clearWeight);
    // Ranges from +0.5 for moving straight away from the opponent to -0.5 for moving straight at
    // it.
    score += kAwayBonus * DotProduct(Unit(from - o), v);
  }
  return score;
}

bool WrestleTrack::Update(float) {
  CPed* ped = Ped();
  if (!ped) return false;
  CEntity* opponent = svc::Peds().BestTargetEntity(ped);
  if (!cond::PedOf(opponent)) return true;
  ObjectImage& i = Image();
  const CVector p = PositionOf(cond::EntityOf(ped));
  CVector t = PositionOf(opponent) - p;
  const float dist = t.Magnitude();
  t = Unit(t);
  const uint32_t now = cond::NowMs();
  const auto d = static_cast<uint32_t>(offsetof(Img, destination));
  const CVector dest(i.Get<float>(d), i.Get<float>(d + 4), i.Get<float>(d + 8));
  // A pick is followed for under a second and only while it is at least kArrived away.
  const bool keepGoing = now - i.Get<uint32_t>(offsetof(Img, pickMs)) < kKeepPickMs &&
                         (dest - p).Magnitude() >= kArrived;
  float speed = i.Get<float>(offsetof(Img, speed));
  bool backing = false;
  CVector move;
  if (keepGoing) {
    move = Unit(dest - p);
  } else if (dist > i.Get<float>(offsetof(Img, approach))) {
    move = t;
  } else if (dist < i.Get<float>(offsetof(Img, backOff))) {
    move = t * -1.0f;
    backing = true;
  } else {
    speed = 0.0f;
  }
  Steer(ped, move, &t, speed);
  // Backing off always goes on to a new pick, since straight back may lead to an edge.
  if (Score(p, p, opponent) >= kPoorScore && !backing) return true;

  float best = -1.0e11f;
  CVector chosen;
  for (float r : kRadii) {
    for (const auto& dir : kDirections) {
      const CVector c = p + CVector(dir[0] * r, dir[1] * r, 0.0f);
      const float s = Score(c, p, opponent);
      // Ties keep the earlier spot, so the nearer ring wins.
      if (s > best) best = s, chosen = c;
    }
  }
  // Only the movement is replaced; the ped still faces the opponent as requested above.
  Steer(ped, Unit(chosen - p), nullptr, speed);
  i.Set<float>(d, chosen.x);
  i.Set<float>(d + 4, chosen.y);
  i.Set<float>(d + 8, chosen.z);
  i.Set<uint32_t>(offsetof(Img, pickMs), now);
  return true;
}

bool WrestleTrack::End() {
  if (CPed* ped = Ped()) {
    Steer(ped, CVector(), nullptr, 0.0f);
    svc::Peds().SetStrafing(ped, false);
  }
  return true;
}
