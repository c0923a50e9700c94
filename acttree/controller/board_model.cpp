/*
 * Moves a skateboarding rider's body for one frame. The stick becomes a steering value, which is
 * smoothed and turned into a lean angle and a lean vector; the lean then tilts the axes of two
 * ground contacts, and each contact turns its velocity into impulses on the body. Kick turns, the
 * pull of a held vehicle, damping and surface drag act on the same speeds, so the order of the
 * steps matters. Smoothed steering, forward speed and lean stay in the track's image from frame to
 * frame, while the kick and stance live in the ped's flags. The resulting speed and direction go
 * to the locomotion block last.
 */
#include "acttree/controller/board_model.h"

#include <algorithm>
#include <cmath>

#include "acttree/controller/ped_action_tree.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/shell_service.h"
#include "world/entities/physical.h"

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr int32_t kPushButton = 7;
constexpr int32_t kBrakeButton = 6;
constexpr int32_t kWinter = 2;

// Zero counts as positive, so the result is 1 or -1 and can be used as a factor.
float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

bool Flag(const BoardRider& r, int32_t n) { return r.flags && r.flags[n] != 0; }

// A rider without a timer reads as one who is not kicking.
float KickTimer(const BoardRider& r) { return r.kickTimer ? *r.kickTimer : 0.0f; }

// The pair (e, h) turned by phi.
void Turn(const CVector& e, const CVector& h, float phi, CVector& first, CVector& second) {
  // Both vectors turn within their own plane, so a perpendicular unit pair stays one. A quarter
  // turn gives first = -h and second = e.
  const float c = std::cos(phi), s = std::sin(phi);
  first = c * e - s * h;
  second = s * e + c * h;
}

CVector Normalised(CVector v) {
  v.Normalise();
  return v;
}

float WrapAngle(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  return a;
}
}  // namespace

BoardInput ReadBoardInput(uint8_t surfaceKind) {
  BoardInput in;
  in.inputAllowed = svc::Shell().PlayerInputAllowed();
  in.axis16 = GetPadButtonValue(16, 0);
  in.axis17 = GetPadButtonValue(17, 0);
  in.axis18 = GetPadButtonValue(18, 0);
  in.alternativeSteering = svc::Hud().CameraSteeringOption();
  in.xinputPad = IsPadXInput(0);
  in.push = GetPadButtonValue(kPushButton, 0);
  in.brake = GetPadButtonValue(kBrakeButton, 0);
  in.nowMs = CFrameTimer::m_gameTimeMs;
  in.weatherGrip = svc::Gameplay().WeatherGripFactor(surfaceKind);
  in.winter = svc::Gameplay().Season() == kWinter;
  return in;
}

void BoardContacts(const CVector& F, const CVector& R, const CVector& n, float lean, bool mirrored,
                   BoardContact out[2]) {
  // The offsets' z is a height relative to the ped's centre, not along its up axis.
  const CVector end = mirrored ? -1.0f * F : F;
  const CVector side = mirrored ? -1.0f * R : R;
  // Only 45 percent of the part along the ground normal is taken out, so on a slope the axis
  // follows the ground partly. If end.Dot(n) is 0.4, 0.18 n is subtracted; on level ground nothing
  // changes.
  CVector e = end - (0.45f * end.Dot(n)) * n;
  e.Normalise();
  const float sign = mirrored ? -1.0f : 1.0f;
  Turn(e, side, sign * lean, out[0].along, out[0].across);
  out[0].offset = CVector(4.5f * end.x, 4.5f * end.y, -0.5f);
  // The central contact turns half as far and the opposite way: a lean of 0.2 turns the end
  // contact by 0.2 and this one by -0.1.
  Turn(e, side, -sign * lean / 2.0f, out[1].along, out[1].across);
  out[1].offset = CVector(-end.x, -end.y, -0.5f);
}

void ApplyBoardForces(const LocomotionTrackImage& t, BoardRider& rider, const BoardInput& in,
                      float timestep, const CVector& a, const CVector& b, const CVector& offset,
                      bool central) {
  CPhysical* body = rider.body;
  if (!body) return;
  // 1. The contact's velocity.
  CVector c = body->moveSpeed + CrossProduct(body->turnSpeed, offset);
  // Where the spin nearly cancels the movement at this point, the body's own speed stands in. The
  // limit is on the square, so it means a speed of about 0.003.
  if (c.MagnitudeSqr() < 0.00001f) c = body->moveSpeed;
  // 2. Power: the weather's grip is left out for a winter skitch.
  float grip = in.weatherGrip;
  if (in.winter && Flag(rider, kBoardFlagSkitching)) grip = 1.0f;
  // The fifth power makes small losses of grip count heavily: 0.9 leaves about 0.59.
  const float grip5 = grip * grip * grip * grip * grip;
  // The radius of the friction circle: the bound for the combined push and side amounts in this
  // step.
  const float W = t.drive * 0.004f * rider.surfaceFriction * grip5 * timestep;
  // 3. Push and brake.
  float u = 0.0f, k = 0.0f;
  if (rider.isPlayer) {
    // A negative push value needs no button: it applies in full and leaves the brake at zero.
    if (t.push < -0.00001f) {
      u = 1.0f;
    } else {
      u = t.push > 0.000001f ? in.push : 0.0f;
      k = t.brake > 0.000001f ? in.brake : 0.0f;
    }
  } else {
    // A rider who is not the player has no pad: its speed input is the push, and almost no input
    // means full braking.
    u = std::min(rider.moveSpeedInput, 1.0f);
    k = rider.moveSpeedInput < 0.001f ? 1.0f : 0.0f;
  }
  u = u < t.minPush ? t.minPush : std::min(u, 1.0f);
  // Braking wins when both inputs are held, also over a push raised to minPush.
  const bool braking = k > 0.1f;
  const bool pushing = u > 0.1f && !braking;
  // 4. Amounts.
  const float drive = timestep * u * t.push;
  const float brakeAmount = std::max(timestep * k * t.brake, 0.000025f);
  // Aims to take away half of the sideways velocity in this step.
  float side = -0.5f * c.Dot(b);
  const float along = c.Dot(a);
  // 5. Along the board.
  float o = 0.0f;
  if (pushing) {
    // Above the reference speed the push adds nothing, but it does not slow the board either.
    o = along > t.referenceSpeed ? 0.0f : drive;
    side = std::clamp(side, -W, W);
  } else if (along != 0.0f) {
    // Without a push, half of the speed along the board would go, held to the brake amount or to a
    // tiny rolling loss. With along at 0.2 a coasting board gets -0.000025 instead of -0.1. A
    // limit of W or more is not applied here, as the friction circle below bounds the amount.
    o = -0.5f * along;
    const float limit = braking ? brakeAmount : 0.000025f;
    if (limit < W) o = std::clamp(o, -limit, limit);
  }
  // 6. Side grip, cut while braking through a kick.
  float g = t.sideGrip;
  // A fresh kick, with the timer at 1, leaves 40 percent of the side grip; at 0.5 it leaves 70
  // percent. The board can thus slide through the turn.
  if (braking && KickTimer(rider) > 0.0f) g *= 1.0f - 0.6f * KickTimer(rider);
  // 7. The friction circle.
  const float r2 = o * o + side * side;
  // Outside the circle both amounts shrink by one factor, which keeps their direction. With W 1,
  // frictionScale 1 and amounts 3 and 4, the length 5 is scaled by 0.2 to 0.6 and 0.8.
  if (r2 > W * W) {
    const float scale = W / std::sqrt(r2) * t.frictionScale;
    o *= scale;
    side *= scale;
    if (g < 1.0f) side *= g;
  } else if (g < 1.0f && (g * t.frictionScale) * (g * t.frictionScale) * W * W < r2) {
    side *= g * t.frictionScale * W / std::sqrt(r2);
  }
  // 8. Impulses.
  if (o == 0.0f && side == 0.0f) return;
  const CMatrix& m = body->GetMatrix();
  const CVector f = m.forward;
  const CVector R = m.right;
  CVector L = o * a + side * b;
  // A leaning contact's across axis has a part along the body's forward axis. Outside a kick that
  // part is taken out of the linear impulse, slightly over in full, so that gripping sideways does
  // not drive the rider forward.
  if (KickTimer(rider) < 0.01f) L = L - (1.08f * side * f.Dot(b)) * f;
  body->ApplyImpulse(t.contactMass * L);
  const CVector G = o * a + side * b;
  const float gLen = G.Magnitude();
  if (gLen <= 0.0f) return;
  const CVector mdir = (1.0f / gLen) * G;
  const float arm = CrossProduct(offset, mdir).MagnitudeSqr();
  // G is a wanted change of velocity at the contact. Dividing by the contact's inverse mass plus
  // its lever term turns it into an impulse; arm already holds the squared lever. With mass,
  // inertia and arm all 1, half of gLen comes out.
  const float j = gLen / (1.0f / t.contactMass + arm / t.contactInertia);
  const CVector J = j * mdir;
  const float Jr = R.Dot(J);
  // The impulse is split for turning: this part has no component along the body's right axis, and
  // its lever has none either. The central contact leaves it out while braking.
  if (!(central && braking)) body->ApplyTurnImpulse(J - Jr * R, offset - R.Dot(offset) * R);
  CVector bFlat{b.x, b.y, 0.0f};
  bFlat.Normalise();
  // The sideways rest acts level and on the forward lever only, which turns the rider about the
  // vertical.
  body->ApplyTurnImpulse(Jr * bFlat, f.Dot(offset) * a);
}

float BoardSteeringInput(const BoardRider& rider, const BoardInput& in, const CVector& F,
                         const CVector& R, const BoardSteeringCurve& curve) {
  float x = 0.0f;
  float fwd = 0.0f;
  if (rider.moveDirection) {
    const CVector md{rider.moveDirection[0], rider.moveDirection[1], 0.0f};
    CVector local{md.Dot(R), md.Dot(F), 0.0f};
    local.Normalise();
    x = local.x;
    fwd = local.y;
  }
  // The dead zone is weighed by the speed input: a sideways share of 0.06 at an input of 0.5 gives
  // 0.03, below 0.035, and steers straight.
  if (std::fabs(rider.moveSpeedInput * x) < curve.deadZone) return 0.0f;
  // Other riders steer by their wanted direction as it is; the curve below is for the stick.
  if (!rider.isPlayer) return x;
  if (in.inputAllowed) {
    x = in.alternativeSteering && !in.xinputPad ? -in.axis18 - in.axis16 : -in.axis16;
    const float kk = in.axis17 > 0.0f ? curve.pulledBack : curve.pushedAhead;
    // The stick's forward axis strengthens the turn in the direction already chosen, less so the
    // more the wanted direction lies along the board. With fwd 0.5, axis17 -0.2 and the factor
    // 6.5, 0.65 is added.
    x += Sign(x) * std::fabs(in.axis17 * (1.0f - std::fabs(fwd)) * kk);
  }
  // The power softens small inputs and keeps the sign: 0.5 becomes about 0.27. The result may
  // exceed 1; the caller clamps after smoothing.
  return Sign(x) * std::pow(std::fabs(x), curve.exponent);
}

void BoardModelUpdate(LocomotionTrackImage& t, BoardRider& rider, const BoardInput& in,
                      float timestep, PedLocomotionEvents* block) {
  CPhysical* body = rider.body;
  if (!body) return;
  const CMatrix& m = body->GetMatrix();
  // The axes are copied, so the steps below keep using the frame's starting pose after the matrix
  // has been turned.
  const CVector F = m.forward;
  const CVector R = m.right;
  const bool goofy = Flag(rider, kBoardFlagGoofy);
  const bool steered = t.steer != 0;

  // 1. The steering input.
  float x = BoardSteeringInput(rider, in, F, R, BoardSteeringCurve{});
  t.mirrored = 0;
  if (rider.isPlayer && t.backwards && goofy) {
    x = -x;
    t.mirrored = 1;
  }
  const bool mirrored = t.mirrored != 0;

  // 2. Smoothed steering and the lean angle.
  const float w = body->moveSpeed.Dot(F);
  const float smooth = std::pow(std::clamp(t.maxTurnRate, 0.0f, 1.0f), timestep);
  // The clamp also keeps asin below within its domain.
  const float xs = std::clamp(t.steeringInput + smooth * (x - t.steeringInput), -1.0f, 1.0f);
  t.steeringInput = xs;
  float lean = -std::asin(xs) * t.leanScale;

  // 3. Smoothed forward speed and the speed factor.
  const float ws = t.forwardSpeed + std::pow(0.3f, timestep) * (w - t.forwardSpeed);
  t.forwardSpeed = ws;
  const bool kicking = Flag(rider, kBoardFlagKick) && KickTimer(rider) > 0.0f;
  float D = 1.0f;
  if (!kicking) {
    // Slow riding halves the steering's reach at most; skitching halves it again and goofy squares
    // what is left. At a standstill with both, 0.5 becomes 0.25 and then 0.0625.
    D = std::clamp(std::fabs(ws) / t.referenceSpeed, 0.5f, 1.0f);
    if (Flag(rider, kBoardFlagSkitching)) D *= 0.5f;
    if (goofy) D *= D;
  }

  // 4. The lean vector.
  const float dx = D * xs;
  // The forward part completes a unit vector: a sideways 0.6 gives 0.8.
  CVector Q{dx, std::sqrt(std::max(0.0f, 1.0f - dx * dx)), 0.0f};
  // Rolling backwards needs a lean that points back, at least 0.1 of it, whatever the steering.
  if (ws < -0.005f) Q.y = std::clamp(ws / t.referenceSpeed - 1.6f * D, -1.0f, -0.1f);
  const float slow = 0.25f * t.referenceSpeed;
  if (std::fabs(Q.x) < 0.001f && std::fabs(ws) < slow) {
    // Nearly still and unsteered, the lean gets a small sideways part. With a reference speed of
    // 0.4, no speed and D 0.5, y falls from 1 to 0.9 and x becomes 0.025.
    Q.y *= 1.0f - (slow - std::fabs(ws));
    Q.x = (1.0f - std::fabs(Q.y)) * 0.5f * D;
  }
  Q.Normalise();

  // 5. Blended with the last one.
  const CVector p{t.lean[0], t.lean[1], 0.0f};
  float k1 = 0.4f, k2 = 0.2f;
  if (KickTimer(rider) > 0.0f) {
    k1 = 0.35f;
    k2 = 0.1f;
  } else if (std::fabs(ws) > 0.45f * t.referenceSpeed) {
    k1 = 0.75f;
    k2 = 0.6f;
  } else if (std::fabs(ws) > 0.15f * t.referenceSpeed) {
    k1 = 0.6f;
    k2 = 0.48f;
  }
  // Sideways lean follows faster than forward lean in each of the cases above, and a kick slows
  // both.
  Q.x = p.x + (Q.x - p.x) * k1;
  Q.y = p.y + (Q.y - p.y) * k2;
  Q.Normalise();
  // Without a stance switch the lean may not cross from front to back, so the last one is kept
  // whole.
  if (!t.stanceSwitch && ((p.y >= 0.0f) != (Q.y >= 0.0f))) Q = p;
  t.lean[0] = Q.x;
  t.lean[1] = Q.y;
  t.lean[2] = 0.0f;

  // 6. The floor driver's offset leans the rider too.
  if (Flag(rider, kBoardFlagFloorMotion) && rider.floorDriverActive) {
    // Applied after the lean was stored, so the floor's share does not build up from frame to
    // frame.
    Q.x += rider.floorOffset.Dot(R) * -5.0f * (goofy ? 0.4f : 1.0f);
    Q.Normalise();
  }

  // 7. Into the world.
  const CVector world = Q.x * R + Q.y * F;
  if (steered && rider.moveDirection) {
    rider.moveDirection[0] = world.x;
    rider.moveDirection[1] = world.y;
    rider.moveDirection[2] = world.z;
  }
  if (!steered) lean = 0.0f;

  // 8. The kick turn.
  const CVector v = body->moveSpeed;
  if (rider.isPlayer && steered && t.brake > 0.00001f && Flag(rider, kBoardFlagOnSkateboard) &&
      rider.kickTimer && rider.lastKickMs && rider.flags) {
    float& timer = *rider.kickTimer;
    // From 1 the timer runs out in about 11 steps of length 1, if the kick is held that long.
    timer -= 0.09f * timestep;
    const bool was = rider.flags[kBoardFlagKick] != 0;
    // A kick takes a hard lean as well as the button: 0.8 of leanScale is reached at a smoothed
    // steering of about 0.72.
    const bool kick = in.brake > 0.0f && rider.onGround && std::fabs(lean) > 0.8f * t.leanScale;
    rider.flags[kBoardFlagKick] = kick ? 1 : 0;
    if (timer <= 0.0f) {
      timer = 0.0f;
      const float horizontal2 = v.x * v.x + v.y * v.y;
      // Only a new press starts a kick, at a level speed above about 0.13. The 250 ms count from
      // the last frame of the previous kick, since a running kick keeps renewing its time.
      if (kick && !was && horizontal2 > 0.018f && in.nowMs - *rider.lastKickMs > 250u) {
        timer = 1.0f;
        *rider.lastKickMs = in.nowMs;
      }
    }
    if (timer > 0.0f) {
      if (kick) {
        *rider.lastKickMs = in.nowMs;
        const CVector back = mirrored ? F : -1.0f * F;
        const CVector vhat = Normalised(v);
        // The turn fades with the timer and grows with speed up to a factor of 1.2. The last
        // factor weighs it by how far the rider moves along the board, and reverses it when
        // rolling the other way.
        const float amount = -lean * timer * t.contactInertia * 0.015f *
                             std::min(1.2f, v.MagnitudeSqr() / 0.05f + 0.5f) *
                             std::pow(1.9f, timestep) * vhat.Dot(-1.0f * back);
        body->ApplyTurnImpulse(back, amount * R);
      } else {
        // Letting go of the button or easing the lean ends the kick at once.
        timer = 0.0f;
      }
    }
  }

  // 9. The contact forces.
  if (rider.onGround) {
    BoardContact contacts[2];
    BoardContacts(F, R, rider.groundNormal, lean, mirrored, contacts);
    for (int32_t i = 0; i < 2; ++i)
      ApplyBoardForces(t, rider, in, timestep, contacts[i].along, contacts[i].across,
                       contacts[i].offset, i == 1);
    // The contacts may tip the body, but the rider stays upright: only the yaw is kept, and at
    // almost no speed that goes too.
    body->turnSpeed.x = 0.0f;
    body->turnSpeed.y = 0.0f;
    if (body->moveSpeed.MagnitudeSqr() < 0.00005f) body->turnSpeed.z = 0.0f;
  }

  // 10. Holding on to a vehicle pulls the yaw to its heading; the stance may switch.
  if (steered) {
    if (Flag(rider, kBoardFlagSkitching) && rider.skitchVehicle) {
      const CMatrix& vm = rider.skitchVehicle->GetMatrix();
      const float aa = vm.forward.Dot(F);
      const CVector flat{body->moveSpeed.x, body->moveSpeed.y, 0.0f};
      const float c = std::fabs(vm.forward.Dot(flat)) * 2.0f + 0.4f;
      // A goofy rider's body faces the other way along the board, so half a turn is added before
      // comparing headings.
      const float own = body->GetHeading() + (goofy ? kPi : 0.0f);
      const float diff = WrapAngle(own - rider.skitchVehicle->GetHeading());
      // The pull vanishes when the two forward axes are parallel and grows with the speed along
      // the vehicle. Within about 9 degrees no pull is applied.
      const float pull = (1.0f - aa * aa) * timestep * 0.1f * c * c;
      if (diff < -0.15708f) body->turnSpeed.z += pull;
      if (diff > 0.15708f) body->turnSpeed.z -= pull;
    }
    body->ApplyTurnSpeed();
    // The heading is read after the turn is applied and the axes are squared up again, so the ped
    // gets this frame's result.
    if (body->matrix) body->matrix->matrix.Orthonormalise();
    if (rider.heading) *rider.heading = body->GetHeading();
    if (t.stanceSwitch && rider.flags) {
      // The gap between -0.005 and 0.005 keeps a lean near zero from flipping the stance back and
      // forth.
      if (!goofy && t.lean[1] < -0.005f) rider.flags[kBoardFlagGoofy] = 1;
      if (goofy && t.lean[1] > 0.005f) rider.flags[kBoardFlagGoofy] = 0;
    }
  }

  // 11. Damping, and what the motion reads.
  body->turnSpeed = std::pow(t.turnDamping, timestep) * body->turnSpeed;
  switch (rider.surfaceKind) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 27:
    case 30:
    case 31:
      body->moveSpeed = std::pow(0.95f, timestep) * body->moveSpeed;
      break;
    case 8:
    case 35:
    case 42:
    case 56:
    case 58:
      body->moveSpeed = std::pow(0.99f, timestep) * body->moveSpeed;
      break;
    default:
      break;
  }
  if (block) {
    const CVector& s = body->moveSpeed;
    // The speed is the level part only, scaled by 50, so 0.2 becomes 10; the direction below keeps
    // its vertical part.
    block->desiredSpeed = std::sqrt(s.x * s.x + s.y * s.y) * 50.0f;
    const CVector d = Normalised(s);
    block->desiredDirection[0] = d.x;
    block->desiredDirection[1] = d.y;
    block->desiredDirection[2] = d.z;
  }
}
