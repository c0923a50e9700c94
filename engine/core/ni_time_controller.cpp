/*
 * Turns application time into key time, decides whether a controller needs an update, and keeps
 * controllers in a chain that hangs from a target object. DontDoUpdate calls ComputeScaledTime,
 * which accumulates time and passes it to MapToKeyRange to be looped, mirrored or clamped. A last
 * time of -FLT_MAX means there has been no update since the start. Next links are counted, while
 * the pointer back to the target is not and has to be cleared when the target goes. Loading reads
 * the fields, then resolves links, then checks that the target really holds the controller.
 */
#include "engine/core/ni_time_controller.h"

#include <cmath>
#include <mutex>

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_object_net.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiTimeController, NiObject);

namespace {
constexpr uint32_t kFlagBit5Version = 0x0A01006D;  // 10.1.0.109

// Set while a chain is cloned or processed, so that each controller does its
// own part and the head walks the rest: no recursion along a long chain.
thread_local bool t_walkingChain = false;

struct ChainWalk {
  bool outer;
  // The old flag value is read before it is set, so only the outermost walk on this thread sees
  // outer as true, and only that one clears the flag.
  ChainWalk() : outer(!t_walkingChain) { t_walkingChain = true; }
  ~ChainWalk() {
    if (outer) t_walkingChain = false;
  }
};
}  // namespace

NiTimeController::~NiTimeController() {
  // Detaches each successor from its own next before releasing it, so its destructor finds no
  // chain and long chains do not recurse. The loop stops at a controller someone else also holds,
  // since that one must keep the rest of its chain.
  NiPointer<NiTimeController> next = std::move(m_spNext);
  while (next && next->GetRefCount() == 1) {
    NiPointer<NiTimeController> after = std::move(next->m_spNext);
    next = std::move(after);
  }
}

bool NiTimeController::SetNext(NiTimeController* next) {
  // Searches the new chain for this controller, because a loop would make every walk over next
  // links endless. Null passes the test and simply ends the chain here.
  for (NiTimeController* c = next; c; c = c->m_spNext)
    if (c == this) {
      plat::Log("controllers: a link that closes the chain on itself is refused");
      return false;
    }
  m_spNext = next;
  return true;
}

// --- Timing ---

void NiTimeController::Start(float time) {
  SetActive(true);
  // Forgetting the last time makes the next ComputeScaledTime restart its accumulated time from
  // zero.
  m_fLastTime = -FLT_MAX;
  if (GetAnimType() == APP_INIT) m_fStartTime = time;
}

void NiTimeController::Stop() {
  SetActive(false);
  m_fLastTime = -FLT_MAX;
  if (GetAnimType() == APP_INIT) m_fStartTime = -FLT_MAX;
}

float NiTimeController::ComputeScaledTime(float time) {
  if (m_fStartTime == -FLT_MAX) m_fStartTime = time;
  float elapsed = 0.0f;
  if (m_fLastTime != -FLT_MAX) {
    elapsed = time - m_fLastTime;
  } else {
    // On the first update APP_INIT counts from now, so nothing has elapsed, while the other type
    // takes the application time itself as elapsed.
    m_fWeightedLastTime = 0.0f;
    elapsed = GetAnimType() == APP_INIT ? 0.0f : time;
  }
  // Frequency scales only the newest step, so changing it does not make the position jump. With
  // frequency 2 and APP_TIME, a first update at 3 gives 6, and one at 3.5 gives 7. Phase is added
  // afterwards and never accumulates.
  m_fWeightedLastTime = m_fFrequency * elapsed + m_fWeightedLastTime;
  m_fLastTime = time;
  const float x = m_fWeightedLastTime + m_fPhase;
  return MapToKeyRange(x, m_fLoKeyTime, m_fHiKeyTime, GetCycleType(), GetPlayBackwards());
}

float NiTimeController::MapToKeyRange(float x, float lo, float hi, uint16_t cycle, bool backwards) {
  // Controllers of one animation share their key range and are updated with
  // one time, so the last mapping (by any controller) is kept.
  struct Cache {
    float x, lo, hi, result;
    uint16_t cycle;
    bool backwards, valid;
  };
  static std::mutex lock;
  static Cache cache{0, 0, 0, 0, 0, false, false};
  // The cache is shared by all threads, so the lock covers both the lookup and the later store.
  std::lock_guard<std::mutex> guard(lock);
  if (cache.valid && cache.hi == hi && cache.lo == lo && cache.x == x && cache.cycle == cycle &&
      cache.backwards == backwards)
    return cache.result;
  float r = x;
  // An unset range has hi at -FLT_MAX or lo at FLT_MAX and has no usable span, so the cycle step
  // is skipped.
  if (hi != -FLT_MAX && lo != FLT_MAX) {
    const float span = hi - lo;
    switch (cycle) {
      case LOOP:
        if (span == 0.0f) {
          r = lo;
        } else {
          // fmod keeps the sign of its first argument, so times before lo need one more span. With
          // a range of 1 to 3, 6 maps to 2, and 0 first gives 0 and is then raised to 2.
          r = lo + std::fmod(x - lo, span);
          if (r < lo) r += span;
        }
        break;
      case REVERSE:
        if (span == 0.0f) {
          r = lo;
        } else {
          // One period runs forward and back, hence twice the span. With a range of 0 to 2, time 3
          // is past the turn and maps to 4 - 3 = 1.
          float w = std::fmod(x, 2.0f * span);
          if (w < 0.0f) w += 2.0f * span;
          r = lo + (w <= span ? w : 2.0f * span - w);
        }
        break;
      default:
        break;
    }
  }
  if (r > hi)
    r = hi;
  else if (r < lo)
    r = lo;
  // Mirrors the result within the range: for 1 to 3, 1.5 becomes 2.5. It comes after clamping so
  // that the mirrored value also stays inside.
  if (backwards) r = hi - (r - lo);
  cache = {x, lo, hi, r, cycle, backwards, true};
  return r;
}

// True means skip the update. A skip caused by an unchanged scaled time has still advanced the
// stored times, because ComputeScaledTime has already run.
bool NiTimeController::DontDoUpdate(float time) {
  if (!GetActive()) return true;
  const bool forced = (m_uFlags & FORCE_UPDATE_MASK) != 0;
  if (time == m_fLastTime && !forced) return true;
  if (m_uFlags & COMPUTE_SCALED_TIME_MASK) {
    const float scaled = ComputeScaledTime(time);
    // The first update always runs: a controller with no key range maps every
    // time to the unset value its last scaled time starts with.
    if (m_bScaledTimeSet && scaled == m_fScaledTime && !forced) return true;
    m_fScaledTime = scaled;
    m_bScaledTimeSet = true;
  }
  // Cleared only when an update goes ahead, so a forced update requested while the controller is
  // inactive stays pending.
  SetFlag(FORCE_UPDATE_MASK, false);
  return false;
}

void NiTimeController::SetTarget(NiObjectNET* target) {
  if (target == m_pkTarget) return;
  // The old target may hold the last reference.
  NiPointer<NiTimeController> hold(this);
  if (m_pkTarget && m_pkTarget->GetControllers()) m_pkTarget->RemoveController(this);
  // Set before the walk below, which returns early if the target's chain already contains this
  // controller, so it is not prepended twice.
  m_pkTarget = target;
  if (!target) return;
  for (NiTimeController* c = target->GetControllers(); c; c = c->GetNext())
    if (c == this) return;
  target->PrependController(this);
  // Vertices a controller rewrites every frame are volatile for the renderer.
  if (IsVertexController())
    if (auto* geometry = NiDynamicCast<NiGeometry>(target))
      if (NiGeometryData* data = geometry->GetModelData())
        data->SetConsistency(NiGeometryData::VOLATILE);
}

// --- Records ---

void NiTimeController::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  // Link ids are read in the order next, target. LinkFromStream must fetch the objects in that
  // same order, and SaveToStream must write all fields in this one.
  stream.ReadLinkID();  // next
  stream.LoadValue(m_uFlags);
  stream.LoadValue(m_fFrequency);
  stream.LoadValue(m_fPhase);
  stream.LoadValue(m_fLoKeyTime);
  stream.LoadValue(m_fHiKeyTime);
  stream.ReadLinkID();  // target
  if (stream.GetFileVersion() < kFlagBit5Version) SetFlag(MANAGER_CONTROLLED_MASK, false);
  // These two flags are set to fixed values whatever the file says: no update is pending after a
  // load, and scaled time is computed.
  SetFlag(FORCE_UPDATE_MASK, false);
  SetFlag(COMPUTE_SCALED_TIME_MASK, true);
}

void NiTimeController::LinkFromStream(NiStream& stream) {
  NiObject::LinkFromStream(stream);
  NiObject* next = stream.GetObjectFromLinkID();
  auto* controller = NiDynamicCast<NiTimeController>(next);
  if (next && !controller)
    plat::Log("controllers: a next link that is not a controller is dropped");
  // Goes through SetNext so that a file whose links form a loop cannot close the chain on itself.
  SetNext(controller);
  NiObject* target = stream.GetObjectFromLinkID();
  m_pkTarget = NiDynamicCast<NiObjectNET>(target);
  if (target && !m_pkTarget)
    plat::Log("controllers: a target that is not a named object is dropped");
}

// Runs as a separate pass because it walks the target's controller chain, which has to be linked
// first.
void NiTimeController::PostLinkFromStream(NiStream& stream) {
  NiObject::PostLinkFromStream(stream);
  if (!m_pkTarget) return;
  // The target is not counted: only one that holds the controller lives as
  // long as it does.
  for (NiTimeController* c = m_pkTarget->GetControllers(); c; c = c->GetNext())
    if (c == this) {
      // Something else may keep the controller after its target is gone.
      stream.NoteUncountedLink(this, m_pkTarget);
      return;
    }
  plat::Log("controllers: a target that does not hold its controller is dropped");
  m_pkTarget = nullptr;
}

void NiTimeController::ForgetUncountedLink(const NiObject* gone) {
  NiObject::ForgetUncountedLink(gone);
  // Compares addresses only and does not touch the object, which is on its way out.
  if (m_pkTarget == gone) m_pkTarget = nullptr;
}

bool NiTimeController::RegisterForSave(NiStream& stream) {
  if (!NiObject::RegisterForSave(stream)) return false;
  if (m_spNext) m_spNext->RegisterForSave(stream);
  return true;
}

void NiTimeController::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  // Controllers that cannot be streamed are passed over, so the saved link joins this one to the
  // next that can and the chain in the file stays whole.
  NiTimeController* next = m_spNext;
  while (next && !next->IsStreamable()) next = next->GetNext();
  stream.SaveLinkID(next);
  stream.SaveValue(m_uFlags);
  stream.SaveValue(m_fFrequency);
  stream.SaveValue(m_fPhase);
  stream.SaveValue(m_fLoKeyTime);
  stream.SaveValue(m_fHiKeyTime);
  stream.SaveLinkID(m_pkTarget);
}

bool NiTimeController::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  // The cast relies on the base comparison having accepted the other object. Running times are
  // left out, and targets only need to be both present or both absent.
  const auto* o = static_cast<const NiTimeController*>(other);
  return m_uFlags == o->m_uFlags && m_fFrequency == o->m_fFrequency && m_fPhase == o->m_fPhase &&
         m_fLoKeyTime == o->m_fLoKeyTime && m_fHiKeyTime == o->m_fHiKeyTime &&
         !m_pkTarget == !o->m_pkTarget;
}

void NiTimeController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTimeController"));
  strings->Add(NiMakeViewerFloat("m_fFrequency", m_fFrequency));
  strings->Add(NiMakeViewerFloat("m_fPhase", m_fPhase));
  strings->Add(NiMakeViewerFloat("m_fLoKeyTime", m_fLoKeyTime));
  strings->Add(NiMakeViewerFloat("m_fHiKeyTime", m_fHiKeyTime));
  strings->Add(NiMakeViewerFloat("m_fStartTime", m_fStartTime));
  strings->Add(NiMakeViewerFloat("m_fLastTime", m_fLastTime));
  strings->Add(NiMakeViewerPointer("m_pkTarget", m_pkTarget));
  strings->Add(NiMakeViewerText("anim type", GetAnimType() == APP_TIME ? "APP_TIME" : "APP_INIT"));
  // Indexed directly by the cycle type, so the entries must follow its numeric order.
  static const char* const kCycles[] = {"LOOP", "REVERSE", "CLAMP", "UNKNOWN!!!"};
  strings->Add(NiMakeViewerText("cycle type", kCycles[GetCycleType()]));
  strings->Add(NiMakeViewerBool("Active", GetActive()));
  strings->Add(NiMakeViewerBool("Play Backwards", GetPlayBackwards()));
}

// --- Clones ---

void NiTimeController::CopyMembers(NiTimeController* clone, NiCloningContext& context) {
  NiObject::CopyMembers(clone, context);
  clone->m_uFlags = m_uFlags;
  clone->m_fFrequency = m_fFrequency;
  clone->m_fPhase = m_fPhase;
  clone->m_fLoKeyTime = m_fLoKeyTime;
  clone->m_fHiKeyTime = m_fHiKeyTime;
  clone->m_fStartTime = m_fStartTime;
  clone->m_fLastTime = m_fLastTime;
  clone->m_fWeightedLastTime = m_fWeightedLastTime;
  clone->m_pkTarget = nullptr;
  NiObject* targetClone = nullptr;
  // The clone gets a target only if the original target was cloned too and its clone has the same
  // class, which is what makes the cast valid. Otherwise it stays null.
  if (m_pkTarget && context.m_cloneMap.GetAt(m_pkTarget, targetClone) && targetClone &&
      targetClone->GetClassRecord() == m_pkTarget->GetClassRecord())
    clone->m_pkTarget = static_cast<NiObjectNET*>(targetClone);
  ChainWalk walk;
  if (!walk.outer) return;
  NiTimeController* tail = clone;
  for (NiTimeController* c = m_spNext; c; c = c->m_spNext) {
    // This call comes back to CopyMembers with outer false, so each controller copies only its own
    // fields and the loop here does the linking.
    auto* copy = static_cast<NiTimeController*>(c->CreateClone(context));
    tail->m_spNext = copy;
    // A controller that does not clone brings the rest of its chain along.
    if (copy == c) break;
    tail = copy;
  }
}

void NiTimeController::ProcessClone(NiCloningContext& context) {
  NiObject::ProcessClone(context);
  ChainWalk walk;
  if (!walk.outer) return;
  // Nested calls see outer as false and return after their own part, so each controller in the
  // chain is processed once by this walk.
  for (NiTimeController* c = m_spNext; c; c = c->m_spNext) c->ProcessClone(context);
}
