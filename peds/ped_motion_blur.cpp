// The ped's ghosting records and the ped's side of them: started, set and
// finished together for the ped, its weapon and its accessories.
#include "peds/ped_motion_blur.h"

#include <algorithm>

#include "peds/ped.h"
#include "services/ped_service.h"
#include "world/entities/accessories.h"

// Only the running state starts afresh. The interval, count, opacities and joints keep their
// earlier values, and so does lastFrame, so a restart within a frame already drawn takes its first
// ghost at the next frame number.
void PedBlurRecord::Start(int32_t value, int32_t newMode) {
  mode = newMode;
  startValue = value;
  finishing = false;
  ghosts = 0;
  clock = 0.0f;
}

void PedBlurRecord::SetParams(float newInterval, float newExtra, int32_t newCount, float first,
                              float last, int32_t newJointCount, const int32_t* newJoints) {
  interval = newInterval;
  extra = newExtra;
  count = std::max(newCount, 0);
  firstOpacity = first;
  lastOpacity = last;
  // The count is clamped before it bounds the copy below, so a longer list can't write past the
  // array. A null list gives zero joints whatever count came with it.
  jointCount = newJoints ? std::clamp(newJointCount, 0, kMaxJoints) : 0;
  std::fill(joints, joints + kMaxJoints, 0);
  if (newJoints) std::copy(newJoints, newJoints + jointCount, joints);
}

// The joints are left out on purpose of the call: SetParams falls back to its defaults and the
// copy covers a whole body. Ghosts, clock and the finishing state stay untouched.
void PedBlurRecord::CopySettings(const PedBlurRecord& from) {
  startValue = from.startValue;
  SetParams(from.interval, from.extra, from.count, from.firstOpacity, from.lastOpacity);
}

bool PedBlurRecord::Draw(uint32_t frame, float seconds) {
  if (frame != lastFrame) {
    lastFrame = frame;
    // A ghost is taken, or let go, each interval; no interval means each frame.
    const int32_t most = std::max(count, 1);
    clock += seconds;
    int32_t steps = 1;
    // Written as a negated test so that a NaN clock, for which each comparison is false, is reset
    // here as well as a negative one.
    if (!(clock >= 0.0f)) {
      clock = 0.0f;
      steps = 0;
    } else if (interval > 0.0f) {
      // Held to the count before the cast: a tiny interval is no overflow.
      const float n = std::min(clock / interval, static_cast<float>(most));
      steps = static_cast<int32_t>(n);
      // With an interval of 0.05 and a count of 3, a clock of 0.12 gives 2 steps and carries 0.02
      // over. A clock of 0.4 would give 8, is held to 3, and the rest is dropped rather than
      // caught up later.
      clock = steps == most ? 0.0f : clock - static_cast<float>(steps) * interval;
    } else {
      clock = 0.0f;
    }
    // The count may have been lowered since the last frame; the minimum then trims the surplus
    // ghosts at once.
    ghosts = finishing ? std::max(ghosts - steps, 0) : std::min(ghosts + steps, count);
  }
  return finishing && ghosts == 0;
}

// --- The ped's side ------------------------------------------------------------------------------

namespace {
CAccessory* AccessoryIn(CPed* ped, int32_t slot) {
  CPedAccessoryContainer* c = svc::Peds().AccessoryContainer(ped->AsEntity());
  return c ? c->GetAccessory(slot) : nullptr;
}

// A record already in the slot is reused with its settings. The slot owns it until DrawMotionBlur
// or ReleaseMotionBlur deletes it.
PedBlurRecord* Made(PedBlurRecord*& slot) {
  if (!slot) slot = new PedBlurRecord;
  return slot;
}
}  // namespace

void CPed::StartMotionBlur(int32_t value) {
  Made(blurRecords[kBlurPed])->Start(value, PedBlurRecord::kModePed);
  Made(blurRecords[kBlurWeapon])->Start(value, PedBlurRecord::kModeAttachment);
  for (int32_t i = 0; i < 2; ++i)
    if (AccessoryIn(this, i))
      Made(blurRecords[kBlurAccessory + i])->Start(value, PedBlurRecord::kModeAttachment);
}

void CPed::SetMotionBlurParams(float a, float b, int32_t count, float d, float e,
                               int32_t jointCount, const int32_t* joints) {
  // Only the ped's record receives the joints; the others take the default of none.
  if (PedBlurRecord* r = blurRecords[kBlurPed]) r->SetParams(a, b, count, d, e, jointCount, joints);
  if (PedBlurRecord* r = blurRecords[kBlurWeapon]) r->SetParams(a, b, count, d, e);
  for (int32_t i = 0; i < 2; ++i)
    if (PedBlurRecord* r = blurRecords[kBlurAccessory + i]; r && AccessoryIn(this, i))
      r->SetParams(a, b, count, d, e);
}

void CPed::StopMotionBlur(bool keepRendering) {
  if (keepRendering) {
    motionBlur = 1;
    return;
  }
  for (PedBlurRecord* r : blurRecords)
    if (r) r->Finish();
}

void CPed::DrawMotionBlur(uint32_t frame, float seconds, bool bodyOnly) {
  PedBlurRecord* own = blurRecords[kBlurPed];
  if (!own || own->Draw(frame, seconds)) motionBlur = 0;
  // The attachments' trails don't advance on a body-only draw. A full draw later in the same frame
  // still advances them, while the ped's own record ignores the second call.
  if (bodyOnly) return;
  if (PedBlurRecord* r = blurRecords[kBlurWeapon]) r->Draw(frame, seconds);
  for (int32_t i = 0; i < 2; ++i) {
    PedBlurRecord*& slot = blurRecords[kBlurAccessory + i];
    if (!AccessoryIn(this, i)) {
      delete slot;
      slot = nullptr;
      continue;
    }
    if (!slot && own) {
      Made(slot)->Start(own->startValue, PedBlurRecord::kModeAttachment);
      slot->CopySettings(*own);
    }
    if (slot) slot->Draw(frame, seconds);
  }
}

void CPed::ReleaseMotionBlur() {
  for (PedBlurRecord*& r : blurRecords) {
    delete r;
    r = nullptr;
  }
  motionBlur = 0;
}
