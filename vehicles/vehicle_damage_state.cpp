/*
 * Keeps the damage level of a car's parts and moves it on when a hit is strong enough. A component
 * kind is mapped to a group and an index, its strength is scaled by the group's factor, and a
 * result above the threshold changes the part. Wheels and doors have a byte each, while lights and
 * panels are packed into words and must be reached through shifts. Bad indices read as 0 and write
 * nothing. The door swing functions stand apart and work from a door's two limit angles.
 */
#include "vehicles/vehicle_damage_state.h"

#include <cmath>

namespace {

// Indexed by the group from MapComponentKind. A larger factor means a weaker part: group 1 needs a
// strength above 70 / 1.25 = 56, group 6 one above 70 / 0.5 = 140.
constexpr float kGroupFactors[7] = {2.5f, 1.25f, 3.2f, 1.4f, 2.5f, 2.8f, 0.5f};
constexpr float kDamageThreshold = 70.0f;
// Panels fit 8 to the word, lights 16.
bool PanelOk(int32_t i) { return i >= 0 && i < 8; }
bool LightOk(int32_t i) { return i >= 0 && i < 16; }

}  // namespace

// The tyre grip and the last byte keep their values.
void VehicleDamageState::Reset() {
  reserved = 0;
  for (uint8_t& w : wheelStates) w = 0;
  for (uint8_t& d : doorStates) d = 0;
  lightStates = 0;
  panelStates = 0;
}

uint8_t VehicleDamageState::GetWheelState(int32_t wheel) const {
  return wheel >= 0 && wheel < 4 ? wheelStates[wheel] : 0;
}
uint8_t VehicleDamageState::GetDoorState(int32_t door) const {
  return door >= 0 && door < 6 ? doorStates[door] : 0;
}
void VehicleDamageState::SetDoorState(int32_t door, uint8_t state) {
  if (door >= 0 && door < 6) doorStates[door] = state;
}
uint8_t VehicleDamageState::GetLightState(int32_t light) const {
  return LightOk(light) ? static_cast<uint8_t>((lightStates >> (2 * light)) & 3u) : 0;
}
void VehicleDamageState::SetLightState(int32_t light, uint8_t state) {
  if (!LightOk(light)) return;
  const uint32_t shift = static_cast<uint32_t>(2 * light);
  // The old two bits are cleared before the new ones go in, and the mask keeps a large state out
  // of the neighbouring light: state 5 is stored as 1.
  lightStates = (lightStates & ~(3u << shift)) | ((state & 3u) << shift);
}
uint8_t VehicleDamageState::GetPanelState(int32_t panel) const {
  return PanelOk(panel) ? static_cast<uint8_t>((panelStates >> (4 * panel)) & 15u) : 0;
}

// False means nothing changed, either for a bad index or for a wheel already at its last state, 2.
// Doors and panels stop at 3.
bool VehicleDamageState::ProgressWheelDamage(int32_t wheel) {
  if (wheel < 0 || wheel >= 4 || wheelStates[wheel] >= 2) return false;
  ++wheelStates[wheel];
  return true;
}
bool VehicleDamageState::ProgressDoorDamage(int32_t door) {
  if (door < 0 || door >= 6 || doorStates[door] >= 3) return false;
  ++doorStates[door];
  return true;
}
bool VehicleDamageState::ProgressPanelDamage(int32_t panel) {
  if (!PanelOk(panel)) return false;
  const uint32_t state = GetPanelState(panel);
  if (state >= 3) return false;
  const uint32_t shift = static_cast<uint32_t>(4 * panel);
  // Panel 2 in state 1 has shift 8, so only bits 8 to 11 are rewritten, from 1 to 2.
  panelStates = (panelStates & ~(15u << shift)) | ((state + 1) << shift);
  return true;
}

// Groups 2, 3 and 4 all index doors, and groups 5 and 0 both index panels: kind 8 gives group 2,
// door 3, and kind 16 gives group 0, panel 5. Kinds from 19 up give a panel index above 7, which
// the panel step refuses. The outputs are not written when this returns false.
bool VehicleDamageState::MapComponentKind(int32_t kind, int32_t* group, int32_t* index) {
  if (kind < 0) return false;
  if (kind == 0) {
    *group = 6, *index = 0;
  } else if (kind <= 4) {
    *group = 1, *index = kind - 1;
  } else if (kind == 5) {
    *group = 3, *index = 0;
  } else if (kind == 6) {
    *group = 4, *index = 1;
  } else if (kind <= 10) {
    *group = 2, *index = kind - 5;
  } else if (kind <= 15) {
    *group = 5, *index = kind - 11;
  } else {
    *group = 0, *index = kind - 11;
  }
  return true;
}

bool VehicleDamageState::ApplyComponentDamage(int32_t kind, float strength, float /*unused*/) {
  int32_t group = 0, index = 0;
  if (!MapComponentKind(kind, &group, &index)) return false;
  float x = kGroupFactors[group] * strength;
  // The factor drops from 2.8 to 1.68, so the strength needed rises from 25 to about 41.7.
  if (kind == 15) x *= 0.6f;  // the windscreen
  if (x <= kDamageThreshold) return false;
  switch (group) {
    case 1:
      ProgressWheelDamage(index);
      break;
    case 2:
    case 3:
    case 4:
      ProgressDoorDamage(index);
      break;
    case 5:
      // The light goes straight to state 1, while the panel of the same index moves up one state
      // per hit.
      SetLightState(index, 1);
      ProgressPanelDamage(index);
      break;
    case 0:
      ProgressPanelDamage(index);
      break;
    default:
      break;
  }
  // True says the hit passed the threshold, even when the part was already at its last state or
  // the group, such as 6, has no state to change.
  return true;
}

int32_t VehicleDamageState::CountDamagedComponents() const {
  int32_t n = 0;
  for (int32_t i = 0; i < 4; ++i) n += wheelStates[i] != 0;
  for (int32_t i = 0; i < 6; ++i) n += doorStates[i] != 0;
  // Only lights 0 to 3 are counted. Light 4, set by kind 15, shows in the total through its panel.
  for (int32_t i = 0; i < 4; ++i) n += GetLightState(i) != 0;
  for (int32_t i = 0; i < 7; ++i) n += GetPanelState(i) != 0;
  return n;
}

float CarDoorState::GetClosedAngle() const {
  return std::fabs(angles[0]) < std::fabs(angles[1]) ? angles[0] : angles[1];
}

// The mirror of GetClosedAngle: limits of -1.2 and 0 give open -1.2 and closed 0, so the sign of
// the swing is kept. With equal magnitudes this takes the first limit and the closed angle the
// second.
float CarDoorState::GetOpenAngle() const {
  return std::fabs(angles[0]) < std::fabs(angles[1]) ? angles[1] : angles[0];
}

// The ratio scales the open angle from zero, not from the closed angle: 0.5 with an open angle of
// -1.2 gives -0.6. Ratios of 1 and above stop at the open angle.
void CarDoorState::SetOpenRatio(float ratio) {
  previousAngle = angle;
  if (ratio >= 1.0f) {
    fullyOpen = 1;
    angle = GetOpenAngle();
    return;
  }
  angle = ratio * GetOpenAngle();
  if (angle == 0.0f) angularSpeed = 0.0f;
}
