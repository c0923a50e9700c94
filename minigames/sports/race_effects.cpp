// What the race shows in the world: the player's checkpoint markers and
// radar blip, the gates' glows and arcs, the boost pads' marks.
#include <cmath>

#include "app/core/frame_timer.h"
#include "camera/camera_manager.h"
#include "fx/effect_definition.h"
#include "fx/effect_manager.h"
#include "minigames/sports/race.h"
#include "minigames/sports/race_helpers.h"
#include "peds/ped.h"
#include "services/hud_service.h"

using namespace race;

namespace {
constexpr float kPadShowRange = 100.0f;
constexpr int32_t kBlipKind = 4;
constexpr uint8_t kBlipDisplay = 1;
constexpr float kBlipSize = 5.0f;

// Can be called on each update, since a proxy that still has a handle is left alone, whatever
// effect it runs. Callers test the handle again afterwards, as creation may not have given one.
void StartIfDead(EffectProxySetLocation& proxy, const char* name) {
  if (proxy.GetHandle()) return;
  const EffectId id = g_effectDefinitionManager.FindDefinition(name);
  g_effectManager.CreateEffect(&id, &proxy, 0);
}

void Kill(EffectProxySetLocation& proxy) {
  if (proxy.GetHandle()) proxy.KillEffect();
}

// Columns right, forward (along `direction`) and up.
EffectPlacement Placement(const CVector& at, const CVector& direction, const CVector& up,
                          float scale) {
  EffectPlacement p;
  const CVector u = Unit(up);
  // Only the part of direction at right angles to up matters, and it need not be a unit vector.
  // With direction +y and up +z, right comes out as +x and forward as +y again.
  CVector right = CrossProduct(direction, u);
  // A direction that is zero or parallel to up gives no usable cross product, so +x stands in
  // before the normalising.
  if (right.MagnitudeSqr() < 1e-12f) right = CVector(1.0f, 0.0f, 0.0f);
  right = Unit(right);
  const CVector forward = CrossProduct(u, right);
  const CVector cols[3] = {right, forward, u};
  for (int c = 0; c < 3; ++c) {
    p.rotation[0][c] = cols[c].x;
    p.rotation[1][c] = cols[c].y;
    p.rotation[2][c] = cols[c].z;
  }
  p.translation = at;
  p.scale = scale;
  return p;
}
}  // namespace

void CRace::KillMarkers() {
  Kill(waypoint_);
  Kill(beam_);
}

void CRace::StartWreckEffect(const CVector& at) {
  StartIfDead(wreckFx_, "CarDestroyed");
  if (wreckFx_.GetHandle()) wreckFx_.SetPosition(at);
}

void CRace::KillAllEffects() {
  KillMarkers();
  Kill(wreckFx_);
  // These loops cover the whole arrays rather than the current gate and pad counts, so effects are
  // ended even if the counts have changed since they began.
  for (SFXItemHandle& sound : gateSound_)
    if (SFXItem* item = sound.Get()) {
      item->Stop();
      sound.Clear();
    }
  for (auto& gate : gateFx_)
    for (EffectProxySetLocation& fx : gate) Kill(fx);
  for (EffectProxySetLocation& fx : padFx_) Kill(fx);
}

// An id of -1 means no blip, so calling this twice does no harm.
void CRace::RemoveBlip() {
  if (blip_ >= 0) svc::Hud().RemoveBlip(blip_);
  blip_ = -1;
}

void CRace::CleanUpRace() {
  RemoveBlip();
  KillMarkers();
}

void CRace::PlaceMarkers(const CVector& at, const CVector& direction, bool final) {
  CVector p = at;
  CVector up(0.0f, 0.0f, 1.0f);
  float z = 0.0f;
  CVector normal;
  // Without a probe, or when it finds no ground, the markers stay upright at the height they were
  // given.
  if (RaceWorldProbes().ground &&
      RaceWorldProbes().ground(at + CVector(0.0f, 0.0f, 3.0f), -100.0f, &z, &normal)) {
    p.z = z + 0.25f;
    up = normal;
  }
  // StartIfDead would keep the ordinary beam and waypoint alive under their old names, so they
  // must be killed before the final ones can appear.
  if (final) KillMarkers();
  StartIfDead(beam_, final ? "RaceBeamFinal" : "RaceBeam");
  if (beam_.GetHandle()) beam_.SetPosition(p + CVector(0.0f, 0.0f, 2.5f));
  StartIfDead(waypoint_, final ? "RaceWaypointFinal" : "RaceWaypoint");
  if (waypoint_.GetHandle()) waypoint_.SetTransform(Placement(p, Unit(direction), up, 1.0f));
  ++markersPlaced_;
}

void CRace::UpdateMarkers() {
  const int32_t pi = PlayerIndex();
  if (pi < 0) return;
  const CRaceRacer& me = racers_[static_cast<size_t>(pi)];
  const int32_t last = NodeCount(mainPath_) - 1;
  // Laps count from 0: in a three-lap race this needs lap 2 or later, with the main path's last
  // node as the target.
  const bool lastStretch =
      me.progress.OnMain() && me.progress.target == last && me.progress.lap >= laps_ - 1;
  // Tested before markers_, so a course that shows only its finish point still gets the final
  // marker with the ordinary markers turned off. The marker faces along the line from the first
  // node to the last.
  if (finishPointOnly_ && lastStretch) {
    const CVector end = NodePosition(mainPath_, last);
    PlaceMarkers(end, end - NodePosition(mainPath_, 0), true);
    return;
  }
  if (!markers_) {
    KillMarkers();
    return;
  }
  // The blip is taken down and added afresh on each pass, so there is never more than one from
  // here and it follows the current target. Doing it before the finished test leaves none for a
  // player who is done.
  RemoveBlip();
  if (pi < finished_) return;
  const CVector at = ProgressPosition(me.progress);
  if (lastStretch)
    PlaceMarkers(at, at, true);
  else
    PlaceMarkers(at, at - ProgressPosition(NextOf(me.progress)), false);
  blip_ = svc::Hud().AddCoordBlip(kBlipKind, at, 0, kBlipDisplay, -1);
  if (blip_ >= 0) svc::Hud().SetBlipSize(blip_, kBlipSize);
}

// Each gate has four effect slots: 0 and 1 are the glows at its two ends, 2 and 3 the arcs between
// them. With the gate off or the player on foot all four are killed; charging shows only the
// glows, and the live phase adds the arcs.
void CRace::UpdateGateEffects(bool playerInVehicle) {
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  for (int32_t i = 0; i < gateCount_; ++i) {
    EffectProxySetLocation* fx = gateFx_[i];
    const CRaceGate& g = gates_[i];
    if (!playerInVehicle || gatePhase_ == 0) {
      for (int k = 0; k < 4; ++k) Kill(fx[k]);
      continue;
    }
    // Charging ends at a scale of 1.0, the size used while live, so the glows do not jump when the
    // phase changes.
    const float scale = gatePhase_ == 1 ? ChargingScale(now) : 1.0f;
    for (int k = 0; k < 2; ++k) {
      StartIfDead(fx[k], "ElectrocuteLRG_Far");
      const CVector post = (k == 0 ? g.a : g.b) + CVector(0.0f, 0.0f, 1.0f);
      if (fx[k].GetHandle())
        fx[k].SetTransform(
            Placement(post, CVector(0.0f, 1.0f, 0.0f), CVector(0.0f, 0.0f, 1.0f), scale));
    }
    if (gatePhase_ == 1) {
      Kill(fx[2]);
      Kill(fx[3]);
      continue;
    }
    const CVector mid = (g.a + g.b) * 0.5f;
    const CVector along = g.b - g.a;
    for (int k = 2; k < 4; ++k) {
      StartIfDead(fx[k], "ElectrocuteArc");
      // The two arcs lie along the line, one turned over.
      const CVector up(0.0f, 0.0f, k == 2 ? 1.0f : -1.0f);
      if (fx[k].GetHandle()) fx[k].SetTransform(Placement(mid, along, up, 1.0f));
    }
  }
}

void CRace::UpdatePadEffects() {
  const CVector cam = TheCamera.GetCameraTransform().position;
  for (int32_t i = 0; i < padCount_; ++i) {
    const CRaceBoostPad& pad = pads_[i];
    const float dx = pad.x - cam.x, dy = pad.y - cam.y;
    float z = 0.0f;
    CVector normal;
    // Distance is tested first, so the ground is probed only for pads within 100 of the camera. A
    // pad stores no height, which is why the probe starts from 1000 and supplies both z and the
    // slope for the mark.
    if (dx * dx + dy * dy >= kPadShowRange * kPadShowRange || !RaceWorldProbes().ground ||
        !RaceWorldProbes().ground(CVector(pad.x, pad.y, 1000.0f), -100.0f, &z, &normal)) {
      Kill(padFx_[i]);
      continue;
    }
    StartIfDead(padFx_[i], "RaceBoost");
    const float h = pad.heading * kDegToRad;
    if (padFx_[i].GetHandle())
      padFx_[i].SetTransform(Placement(CVector(pad.x, pad.y, z + 0.25f),
                                       CVector(std::sin(h), std::cos(h), 0.0f), normal, 1.0f));
  }
}
