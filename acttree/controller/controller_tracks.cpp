/*
 * Turns a pad's sticks into the ped's movement direction, speed and direction requests, and
 * provides an idle track that clears the requests. ControllerTrack claims its pad slot in Start,
 * reads the sticks in each Update and frees the slot in End. The slots are shared by the whole
 * program, and Update gives up once its slot is empty. What must last between updates, such as the
 * previous stick, the heading and the keep-heading assist, lives in the track's image.
 */
#include "acttree/controller/controller_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "world/entities/entity.h"
#include "world/entities/safe_ref.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/shell_service.h"
#include "services/vehicle_service.h"

namespace {
CEntity* g_padControlled[2] = {nullptr, nullptr};

constexpr float kPi = 3.14159265358979f;
constexpr int32_t kFirstDirectionRequest = 15;  // 15 up, 16 down, 17 right, 18 left
using Img = ControllerTrackImage;

CEntity* EntityOf(const ActionContext* c) {
  return c && c->Ped ? svc::Peds().PedEntity(c->Ped) : nullptr;
}

PedActionRequests* RequestsOf(const ActionContext* c) {
  return c && c->Ped ? svc::Peds().ActionRequests(c->Ped) : nullptr;
}

float Pad(int32_t pad, int32_t axis) { return GetPadButtonValue(axis, pad); }
// Measured from the stick's up direction, not from the x axis, hence the swapped arguments: up is
// 0 and right is pi/2.
float StickAngle(float x, float y) { return std::atan2(x, y); }
}  // namespace

CEntity* GetPadControlledEntity(int32_t pad) {
  return pad == 0 || pad == 1 ? g_padControlled[pad] : nullptr;
}
// Registered with the entity, so a ped deleted while it holds a pad leaves
// the pad unowned rather than pointing at freed memory.
void SetPadControlledEntity(int32_t pad, CEntity* entity) {
  if (pad == 0 || pad == 1) SetEntitySafeReference(&g_padControlled[pad], entity);
}
void ResetPadControlledEntities() {
  SetPadControlledEntity(0, nullptr);
  SetPadControlledEntity(1, nullptr);
}

// Adds or takes off full turns until the angle lies between -pi and pi, both ends included.
float WrapStickAngle(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  return a;
}

// Damps small angles so that a nearly straight stick runs nearly straight. At the edge of pi/16,
// 11.25 degrees, k is exactly 1, so the curve meets the unshaped angles without a jump. At half
// the edge k is 0.375, and 5.6 degrees shrink to about 0.8. Squaring k keeps the sign of a.
float ShapeStickAngle(float a) {
  const float edge = kPi / 16.0f;
  if (!(std::fabs(a) < edge)) return a;
  const float k = a * (8.0f * std::fabs(a) / edge + 8.0f) / kPi;
  return a * k * k;
}

// Maps length 0 to 1 onto 0.01 to 0.99 in the full range and onto 0.11 to 0.49 otherwise, so half
// a push gives 0.5 or 0.3. The length is not clamped, and one above 1 goes past the upper end.
float StickSpeed(float length, bool fullRange) {
  const float lo = fullRange ? 0.0f : 0.1f;
  const float hi = fullRange ? 1.0f : 0.5f;
  return (lo + 0.01f) + ((hi - 0.01f) - (lo + 0.01f)) * length;
}

// --- ControllerTrack ---

ControllerTrack::ControllerTrack() : Track(sizeof(Img)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  // The pad argument names the playing pad whatever record it is.
  Image().Set<int32_t>(offsetof(Img, pad), kPrimaryPad);
  Image().Set<uint8_t>(offsetof(Img, registerEntity), 1);
}

bool ControllerTrack::Start(ActionContext* context) {
  m_context = context;
  const int32_t pad = Image().Get<int32_t>(offsetof(Img, pad));
  if (Image().Get<uint8_t>(offsetof(Img, registerEntity)) && (pad == 0 || pad == 1))
    SetPadControlledEntity(pad, EntityOf(context));
  ControllerPedState s;
  if (context && context->Ped) svc::Peds().StickPedState(context->Ped, s);
  // Update compares headings between calls, so the first one needs the real heading to start from.
  SetF(offsetof(Img, lastHeading), s.heading);
  return true;
}

// Empties the slot without asking who holds it, so a track that takes over the same pad has to
// start after this one ends.
bool ControllerTrack::End() {
  const int32_t pad = Image().Get<int32_t>(offsetof(Img, pad));
  if (Image().Get<uint8_t>(offsetof(Img, registerEntity)) && (pad == 0 || pad == 1))
    SetPadControlledEntity(pad, nullptr);
  return true;
}

bool ControllerTrack::Update(float) {
  CEntity* entity = EntityOf(m_context);
  if (!entity) return false;
  const int32_t pad = Image().Get<int32_t>(offsetof(Img, pad));
  // Holds even with registerEntity off: pads 0 and 1 need an entity set by someone before this
  // track can run.
  if ((pad == 0 || pad == 1) && !g_padControlled[pad]) return false;
  // While input is barred the track carries on and leaves the ped's requests as they were.
  if (!svc::Shell().PlayerInputAllowed()) return true;
  PedActionRequests* requests = RequestsOf(m_context);
  if (!requests) return true;
  ControllerPedState ped;
  svc::Peds().StickPedState(m_context->Ped, ped);

  // 3. The stick.
  auto axis = [&](int32_t a) { return svc::Script().StickAxisLocked(a) ? 0.0f : Pad(pad, a); };
  float y = axis(17);
  float x = -axis(16);
  const float right = -Pad(pad, 18);
  const bool xinput = IsPadXInput(pad);
  if (svc::Hud().CameraSteeringOption() && !xinput && (ped.hasVehicle || ped.onBoardOrHoldingBoard))
    x += right;
  ObjectImage& img = Image();
  const float* moveDirection = requests->IntentionDirection;
  CVector direction(moveDirection[0], moveDirection[1], moveDirection[2]);
  float speed = 0.0f;
  const bool followCamera = svc::Camera().FollowCameraActive();
  const float h = svc::Hud().LockMovementDirOption() || xinput
                      ? svc::Camera().FollowHeading()
                      : svc::Camera().StoredFollowHeading();
  if (x == 0.0f && y == 0.0f) {
    // 4. At rest.
    for (int32_t i = 0; i < 4; ++i) requests->SetActionRequest(kFirstDirectionRequest + i, 3, 0.0f);
    // Forgetting the last requested stick makes the next push beyond half count as a change, even
    // in the same direction as before.
    m_requested[0] = x;
    m_requested[1] = y;
    img.Set<uint8_t>(offsetof(Img, keepHeading), 0);
    for (uint32_t o : {offsetof(Img, lastStickX), offsetof(Img, lastStickY),
                       offsetof(Img, turnRate), offsetof(Img, turnCorrection)})
      SetF(o, 0.0f);
    SetF(offsetof(Img, lastHeading), ped.heading);
  } else {
    const float lastX = F(offsetof(Img, lastStickX)), lastY = F(offsetof(Img, lastStickY));
    bool mode = img.Get<uint8_t>(offsetof(Img, keepHeading)) != 0;
    if (mode) {
      // 5. Leave the keep-heading assist when the stick or the situation moves on.
      const float lastLen = std::sqrt(lastX * lastX + lastY * lastY);
      const float len = std::sqrt(x * x + y * y);
      const float cosine =
          lastLen > 0.0f && len > 0.0f ? (lastX * x + lastY * y) / (lastLen * len) : 1.0f;
      // While the right stick is in use, small shifts of the left one are tolerated; once it
      // rests, more than 0.05 on an axis ends the assist. A swing past a cosine of 0.92, about 23
      // degrees since the last update, ends it in both cases.
      if ((std::fabs(right) < 0.005f &&
           (std::fabs(x - lastX) > 0.05f || std::fabs(y - lastY) > 0.05f)) ||
          (std::fabs(x) < 0.005f && std::fabs(y) < 0.005f) || ped.hasTarget || ped.hasVehicle ||
          ped.boardPhysics || !followCamera || cosine < 0.92f) {
        mode = false;
      } else {
        // The correction grows with the stick's turn away from its position at entry and reaches
        // its limit of 0.08 at one radian.
        const float c =
            std::clamp(WrapStickAngle(StickAngle(x, y) - StickAngle(F(offsetof(Img, modeStickX)),
                                                                    F(offsetof(Img, modeStickY)))) *
                           0.08f,
                       -0.08f, 0.08f);
        SetF(offsetof(Img, turnCorrection), c);
        const float rate = F(offsetof(Img, turnRate));
        // Ends the assist when the correction would reverse the turn: a rate of 0.03 with a
        // correction of -0.06 adds up to -0.03, and the product is negative.
        if (std::fabs(c) > 0.05f && std::fabs(rate) > 0.02f && (rate + c) * rate < 0.0f)
          mode = false;
      }
    } else {
      // 6. Enter it while running straight with the follow camera turning.
      const float b = -WrapStickAngle(h - kPi / 2.0f);
      const float a = ShapeStickAngle(-StickAngle(x, y));
      const float d = WrapStickAngle(a + b);
      // Headings have their zero along +y, while the cosine and sine below count from +x; the
      // added pi/2 brings the ped's heading into the same terms as d.
      const float current = WrapStickAngle(ped.heading + kPi / 2.0f);
      if (followCamera && (svc::Hud().LockMovementDirOption() || xinput) && !ped.hasTarget &&
          !ped.hasVehicle && !ped.boardPhysics && std::fabs(right) > 0.01f &&
          std::fabs(x - lastX) < 0.005f && std::fabs(y - lastY) < 0.005f &&
          std::fabs(d - current) < 0.15f && std::sqrt(x * x + y * y) > 0.3f &&
          std::fabs(WrapStickAngle(ped.heading - F(offsetof(Img, lastHeading)))) < 0.14f) {
        mode = true;
        SetF(offsetof(Img, modeStickX), x);
        SetF(offsetof(Img, modeStickY), y);
        SetF(offsetof(Img, turnRate), x * 0.035f);
        SetF(offsetof(Img, turnCorrection), 0.0f);
        // Equals minus the shaped stick angle, up to full turns. Step 11 adds that angle back, so
        // the two cancel and the ped follows its own heading, bent only by the turn rate and
        // correction.
        SetF(offsetof(Img, headingOffset), b - d);
      }
    }
    img.Set<uint8_t>(offsetof(Img, keepHeading), mode ? 1 : 0);
    // 7.
    SetF(offsetof(Img, lastStickX), x);
    // Stored before the assist replaces x and y, because the next update compares it with the raw
    // stick again.
    SetF(offsetof(Img, lastStickY), y);
    if (mode) {
      const float len = std::sqrt(x * x + y * y);
      x = F(offsetof(Img, modeStickX)) * len;
      y = F(offsetof(Img, modeStickY)) * len;
    }
    SetF(offsetof(Img, lastHeading), ped.heading);
    // 8. The base heading.
    float b = ped.steerRelative ? ped.heading + kPi / 2.0f : -WrapStickAngle(h - kPi / 2.0f);
    // The first case that fits wins: the vehicle's heading, then the assist, then the ped's own
    // heading on a board. Otherwise the base chosen above stands.
    if (ped.hasVehicle)
      b = ped.vehicleHeading + kPi / 2.0f;
    else if (mode)
      b = WrapStickAngle(ped.heading + kPi / 2.0f + F(offsetof(Img, headingOffset)) -
                         (F(offsetof(Img, turnCorrection)) + F(offsetof(Img, turnRate))) *
                             CFrameTimer::m_timeStep);
    else if (ped.boardPhysics || ped.faceOwnHeading)
      b = WrapStickAngle(ped.heading + kPi / 2.0f);
    // 9. The camera's stick limit.
    float a = -StickAngle(x, y);
    const float len = std::sqrt(x * x + y * y);
    // The assist is left out because headingOffset cancels only the angle it was entered with; a
    // limited angle would turn the ped off its line.
    if (!ped.inVehicle && !mode && svc::Peds().UsesStickLimit()) {
      const float g = svc::Peds().StickGain();
      const float limit = svc::Peds().StickLimitDegrees() * kPi / 180.0f;
      a = -WrapStickAngle(std::clamp(g * a, -limit, limit));
      x = std::cos(a) * len;
      y = std::sin(a) * len;
    }
    // 10.
    if (!ped.hasVehicle) a = ShapeStickAngle(a);
    // 11.
    const float H = WrapStickAngle(a + b);
    direction = CVector(std::cos(H), std::sin(H), 0.0f);
    if (len > 0.5f) {
      // The direction requests are renewed only when the stick has moved by more than 0.05 on an
      // axis since the last time.
      if (std::fabs(x - m_requested[0]) > 0.05f || std::fabs(y - m_requested[1]) > 0.05f) {
        m_requested[0] = x;
        m_requested[1] = y;
        int32_t main;
        // The longer axis alone decides, and a tie goes to up or down: x 0.6 with y -0.7 requests
        // 16, down, and the other three are released.
        if (std::fabs(x) > std::fabs(y))
          main = x >= 0.0f ? 17 : 18;
        else
          main = y >= 0.0f ? 15 : 16;
        for (int32_t i = kFirstDirectionRequest; i < kFirstDirectionRequest + 4; ++i) {
          if (i != main) {
            requests->SetActionRequest(i, 3, 0.0f);
            continue;
          }
          // A direction already pressed or held is left alone, so a wandering stick does not
          // request it afresh.
          const ActionRequestSlot* slot = requests->GetActionRequest(i);
          if (!slot || !(slot->flags & (ActionRequestSlot::kPressed | ActionRequestSlot::kHeld)))
            requests->SetActionRequest(i, 2, 0.0f);
        }
      }
    } else {
      // A push of half or less still moves the ped through direction and speed, but counts as no
      // direction button.
      for (int32_t i = 0; i < 4; ++i)
        requests->SetActionRequest(kFirstDirectionRequest + i, 3, 0.0f);
    }
    speed = StickSpeed(len, ped.inVehicle || svc::Minigames().DodgeballRunning());
  }
  // 12.
  const float dot = direction.x * moveDirection[0] + direction.y * moveDirection[1] +
                    direction.z * moveDirection[2];
  // Turns under about 2.6 degrees keep the old direction, which steadies it against stick jitter.
  // A zero direction gives a dot of 0 and is replaced at once.
  if (dot < 0.999f) {
    requests->IntentionDirection[0] = direction.x;
    requests->IntentionDirection[1] = direction.y;
    requests->IntentionDirection[2] = direction.z;
  }
  requests->IntentionSpeed = speed;
  requests->FaceDirection[0] = requests->FaceDirection[1] = requests->FaceDirection[2] = 0.0f;
  return true;
}

// --- IdleTrack ---

IdleTrack::IdleTrack() : Track(sizeof(IdleTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool IdleTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = context ? context->Ped : nullptr;
  ControllerPedState s;
  IdleAutopilot ap;
  // Sets an ambient driver going again when its autopilot is in mode 1 or 11 with no gas. The
  // random speed is cut to a whole number, so 7.8 becomes 7.
  if (ped && svc::Peds().StickPedState(ped, s) && s.ambient && s.inVehicle &&
      svc::Vehicles().StalledAutopilot(ped, ap) && ap.mode && ap.gasPedal &&
      (*ap.mode == 1 || *ap.mode == 11) && *ap.gasPedal == 0.0f) {
    *ap.mode = 1;
    const float r = svc::Peds().RandomInRange(6.0f, 9.0f);
    if (ap.cruiseSpeedByte) *ap.cruiseSpeedByte = static_cast<uint8_t>(r);
    if (ap.autopilotState) *ap.autopilotState = 0;
  }
  // Done for peds on foot as well, so requests left by an earlier track do not carry on into
  // idling.
  if (PedActionRequests* r = RequestsOf(context)) r->ClearActionRequests();
  return true;
}

bool IdleTrack::Update(float) { return EntityOf(m_context) != nullptr; }
