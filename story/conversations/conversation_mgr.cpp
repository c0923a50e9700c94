/*
 * Runs one scripted conversation at a time between listed peds. Callers fill the participant list,
 * then Start validates it, loads the text table, poses the peds, points the camera at them and
 * plays an action-tree node on participant 0, the leader. Update polls the leader's first
 * controller and calls End once it has no current node; End puts back the camera and each living
 * ped's saved state. The list and saved values share one file-wide state, and s_active tells
 * whether a conversation is running.
 */
#include "story/conversations/conversation_mgr.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "acttree/controller/action_controller.h"
#include "app/core/general_maths.h"
#include "camera/camera_manager.h"
#include "camera/conversation_camera.h"
#include "peds/ped.h"
#include "platform/log.h"
#include "services/hud_service.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"

bool CConversationMgr::s_active = false;
// Whether the next Start may teleport and turn the peds. End sets it back to true, so turning it
// off lasts for one conversation.
bool CConversationMgr::s_movePeds = true;

namespace {

constexpr int32_t kFollowCamera = 1;
constexpr float kConversationFirstStep = 0.0001f;
constexpr int32_t kFirstPersonCamera = 2;
// A moved participant stands this far above the ground found below it.
constexpr float kGroundClearance = 0.3f;
// The ground probe starts this far above the target, so ground slightly higher than the ped's old
// height is still found.
constexpr float kGroundProbeRise = 1.5f;

// The per-participant arrays run in parallel: one index names the same ped in all of them, and
// only entries below count are meaningful.
struct State {
  char treeFile[kConversationTreeFileMax + 1] = {};
  CPed* participants[kConversationMaxParticipants] = {};
  // Each participant's stance, as the conversation-stance track sets it.
  int32_t status[kConversationMaxParticipants] = {};
  int32_t mood[kConversationMaxParticipants] = {};
  int32_t currentSpeaker = 0;
  int32_t count = 0;
  CVector centre;
  uint8_t savedCreatedBy[kConversationMaxParticipants] = {};
  bool inVehicle[kConversationMaxParticipants] = {};
  // The camera slot End returns to, never first person: Start replaces that with the follow
  // camera.
  int32_t savedCameraController = kFollowCamera;
  int32_t starts = 0;
};
State g;

// Nothing keeps a participant alive: a ped deleted while it is listed is
// passed over rather than touched.
bool Live(const CPed* ped) {
  // The pointer is only looked up in the pool here, not dereferenced, so a stale one can be
  // tested.
  const CPool* pool = CPools::GetPedPool();
  if (!ped || !pool) return false;
  const int32_t index = pool->GetIndex(ped);
  return index >= 0 && !pool->IsFreeSlot(index);
}

void SetDefaultTree() {
  std::snprintf(g.treeFile, sizeof g.treeFile, "%s", kConversationDefaultTree);
}

// Sets the heading at once, as well as the current one, then clears the motion intention.
void Face(CPed* ped, float heading) {
  ped->SetHeadingNow(heading);
  ped->SetCurrentHeading(heading);
  ped->ResetMotionIntention();
}

}  // namespace

// Takes the file name after the last slash of either kind and drops its final four characters,
// whatever they are: "conv\intro.cat" gives "intro". A name of four characters or fewer gives an
// empty string.
void ConversationTextTableName(const char* treeFile, char* out, int32_t size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (!treeFile) return;
  const char* base = treeFile;
  if (const char* back = std::strrchr(treeFile, '\\')) base = back + 1;
  if (const char* slash = std::strrchr(base, '/')) base = slash + 1;
  int32_t len = static_cast<int32_t>(std::strlen(base)) - 4;
  if (len < 0) len = 0;
  std::snprintf(out, static_cast<size_t>(size), "%.*s", len, base);
}

// Keeps a ped's horizontal distance from the anchor between the two limits, along its present
// direction. With the anchor at (0, 0), a ped at (3, 4) and a maximum of 2, d is 5, the direction
// (0.6, 0.8) and the target (1.2, 1.6). Returns false and leaves target alone when the distance
// already fits.
bool ConversationPlacement(const CVector& anchor, const CVector& position, float minDistance,
                           float maxDistance, CVector* target) {
  const float dx = position.x - anchor.x;
  const float dy = position.y - anchor.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  float want = 0.0f;
  if (d < minDistance)
    want = minDistance;
  else if (d > maxDistance)
    want = maxDistance;
  else
    return false;
  // A participant on the anchor itself steps out along the anchor's north.
  const float ux = d > 0.0f ? dx / d : 0.0f;
  // At zero distance the direction becomes (0, 1), which also avoids dividing by zero.
  const float uy = d > 0.0f ? dy / d : 1.0f;
  *target = CVector(anchor.x + ux * want, anchor.y + uy * want, position.z);
  return true;
}

void CConversationMgr::ClearParticipants() {
  g.count = 0;
  g.currentSpeaker = 0;
}

// Returns the new participant's index. A full list returns kConversationMaxParticipants, which is
// no valid index. The first ped added becomes the leader.
int32_t CConversationMgr::AddParticipant(CPed* ped) {
  if (g.count >= kConversationMaxParticipants) return kConversationMaxParticipants;
  g.participants[g.count] = ped;
  g.status[g.count] = kConversationListening;
  g.mood[g.count] = kConversationNeutral;
  return g.count++;
}

bool CConversationMgr::SetParticipantStance(int32_t index, int32_t status, int32_t mood) {
  if (index < 0 || index >= g.count || !g.participants[index]) return false;
  g.status[index] = status;
  g.mood[index] = mood;
  return true;
}

// Unlike IsParticipant, this answers from the list even when no conversation is active, as the
// list outlives End.
bool CConversationMgr::GetStance(const CPed* ped, int32_t* status, int32_t* mood) {
  if (!ped) return false;
  for (int32_t i = 0; i < g.count; ++i)
    if (g.participants[i] == ped) {
      if (status) *status = g.status[i];
      if (mood) *mood = g.mood[i];
      return true;
    }
  return false;
}

bool CConversationMgr::IsParticipant(const CPed* ped) {
  if (!s_active || !ped) return false;
  for (int32_t i = 0; i < g.count; ++i)
    if (g.participants[i] == ped) return true;
  return false;
}

bool CConversationMgr::IsParticipantEntity(const CEntity* entity) {
  if (!s_active || !entity) return false;
  for (int32_t i = 0; i < g.count; ++i)
    if (g.participants[i] && g.participants[i]->AsEntity() == entity) return true;
  return false;
}

void CConversationMgr::ForgetParticipantNode(const CPed* ped) {
  for (int32_t i = 0; i < g.count; ++i)
    if (g.participants[i] == ped && g.inVehicle[i]) g.inVehicle[i] = false;
}

bool CConversationMgr::Start(const char* treeFile, const char* nodePath) {
  if (s_active || !treeFile || !*treeFile || g.count < 1) return false;
  // A name of exactly the maximum length fits, since the buffer has one more byte for the
  // terminator.
  if (std::strlen(treeFile) > kConversationTreeFileMax) {
    plat::Log("Conversation: tree file \"%s\" is longer than %d characters",
              plat::PrintableName(treeFile).c_str(), kConversationTreeFileMax);
    return false;
  }
  // One missing or deleted ped refuses the whole start, before any state, camera or ped is
  // changed.
  for (int32_t i = 0; i < g.count; ++i)
    if (!Live(g.participants[i])) return false;
  std::snprintf(g.treeFile, sizeof g.treeFile, "%s", treeFile);
  char table[kConversationTreeFileMax + 1];
  ConversationTextTableName(g.treeFile, table, sizeof table);
  svc::Hud().LoadConversationTable(table);

  g.savedCameraController = TheCamera.GetActiveSlot();
  if (g.savedCameraController == kFirstPersonCamera) {
    TheCamera.SetDesiredController(kFollowCamera, 0, true, nullptr, 0);
    g.savedCameraController = kFollowCamera;
  }
  // Set before the leader's node plays, because IsParticipant answers false until then.
  s_active = true;
  g.currentSpeaker = 0;
  ++g.starts;
  CPed* leader = g.participants[0];
  for (int32_t i = 0; i < g.count; ++i) g.inVehicle[i] = g.participants[i]->IsInVehicle();

  if (s_movePeds) {
    CPed* anchor = leader;
    // The leader stays put; the others are measured from this position.
    const CVector from = anchor->GetPosition();
    for (int32_t i = 0; i < g.count; ++i) {
      CPed* p = g.participants[i];
      if (p == anchor) continue;
      CVector target;
      if (!ConversationPlacement(from, p->GetPosition(), kConversationMinDistance,
                                 kConversationMaxDistance, &target))
        continue;
      bool found = false;
      const float ground =
          CWorld::GetGroundHeightBelow(target.x, target.y, target.z + kGroundProbeRise, &found, 0);
      // Without ground below, the target keeps the ped's own height.
      if (found) target.z = ground + kGroundClearance;
      p->Teleport(target.x, target.y, target.z);
    }
  }
  // The centre is averaged after the teleports, so the peds turn towards where everyone now
  // stands.
  CVector sum;
  for (int32_t i = 0; i < g.count; ++i) sum = sum + g.participants[i]->GetPosition();
  g.centre = (1.0f / static_cast<float>(g.count)) * sum;
  if (s_movePeds)
    for (int32_t i = 0; i < g.count; ++i) {
      CPed* p = g.participants[i];
      Face(p, GetHeadingFromTo(p->GetPosition(), g.centre));
    }
  for (int32_t i = 0; i < g.count; ++i) {
    // The old value is saved before the overwrite, and End writes it back.
    g.savedCreatedBy[i] = g.participants[i]->createdBy;
    g.participants[i]->createdBy = kPedCreatedMission;
  }
  // The leader targets the second participant and all others target the leader. A lone participant
  // gets no target.
  if (g.count >= 2) {
    leader->SetTarget(g.participants[1]);
    leader->SetGrappleTarget(g.participants[1]);
    for (int32_t i = 1; i < g.count; ++i) {
      g.participants[i]->SetTarget(leader);
      g.participants[i]->SetGrappleTarget(leader);
    }
  }
  for (int32_t i = 0; i < g.count; ++i)
    if (!g.participants[i]->IsPlayerType()) g.participants[i]->EnableFacialAnimation(true);
  // The conversation camera learns whom it films; the dialog's shots frame them.
  if (theConversationCamera) {
    ConvCamShotRequest request;
    request.participants[0] = leader->AsEntity();
    request.participants[1] = g.count > 1 ? g.participants[1]->AsEntity() : nullptr;
    request.group = FindShotGroup("Conv");
    theConversationCamera->SetShot(request, false, true, false);
  }
  if (!nodePath || !leader->actionTree.PlayMainNode(nodePath, g.treeFile)) return false;
  // The node's tracks start at once, unless the leader's controller is stepping now.
  ActionController& controller = leader->actionTree.controllers[0];
  // A tiny step is enough to start the tracks without visibly advancing them; a controller already
  // in its update is not entered again.
  if (!controller.InUpdate) controller.Update(kConversationFirstStep);
  return true;
}

bool CConversationMgr::StartWithTwo(CPed* first, CPed* second, const char* treeFile,
                                    const char* nodePath) {
  ClearParticipants();
  AddParticipant(first);
  AddParticipant(second);
  return Start(treeFile, nodePath);
}

void CConversationMgr::End() {
  // Done before the active check, so calling End with nothing running still restores the default.
  s_movePeds = true;
  if (!s_active) return;
  for (int32_t i = 0; i < g.count; ++i)
    if (Live(g.participants[i]) && !g.participants[i]->IsPlayerType())
      g.participants[i]->EnableFacialAnimation(false);
  if (CPed* leader = g.participants[0]; Live(leader)) leader->actionTree.controllers[0].Stop();
  TheCamera.SetDesiredController(g.savedCameraController, 0, true, nullptr, 0);
  TheCamera.SetWidescreen(false, false);
  for (int32_t i = 0; i < g.count; ++i) {
    g.inVehicle[i] = false;
    CPed* p = g.participants[i];
    // Peds may have been deleted during the conversation, so only living ones are restored.
    if (!Live(p)) continue;
    p->createdBy = g.savedCreatedBy[i];
    p->SetGrappleTarget(nullptr);
    p->SetTarget(nullptr);
  }
  svc::Hud().UnloadConversationTable();
  s_active = false;
}

void CConversationMgr::Update() {
  if (!s_active) return;
  // A leader gone from the world ends the conversation as running out of nodes does.
  if (g.count < 1 || !Live(g.participants[0]) ||
      !g.participants[0]->actionTree.controllers[0].CurrentNode)
    End();
}

int32_t CConversationMgr::GetParticipantCount() { return g.count; }
CPed* CConversationMgr::GetParticipant(int32_t index) {
  return index >= 0 && index < g.count ? g.participants[index] : nullptr;
}
// Turns only the first two participants: the second gets the first one's heading plus half a turn,
// wrapped back into range. Does nothing unless both are alive.
void CConversationMgr::FaceEachOther() {
  CPed* a = GetParticipant(0);
  CPed* b = GetParticipant(1);
  if (!Live(a) || !Live(b)) return;
  const float heading = GetHeadingFromTo(a->GetPosition(), b->GetPosition());
  Face(a, WrapAngle(heading));
  Face(b, WrapAngle(heading + kPi));
}

int32_t CConversationMgr::GetCurrentSpeaker() { return g.currentSpeaker; }
void CConversationMgr::SetCurrentSpeaker(int32_t speaker) { g.currentSpeaker = speaker; }
const CVector& CConversationMgr::GetCentre() { return g.centre; }
const char* CConversationMgr::GetTreeFile() { return g.treeFile; }
int32_t CConversationMgr::GetSavedCameraController() { return g.savedCameraController; }
int32_t CConversationMgr::StartsCount() { return g.starts; }

// Folds the flags and counters into the caller's running hash, low byte first, so the order of the
// mix calls affects the result. Participant pointers are left out.
uint64_t CConversationMgr::Hash(uint64_t h) {
  const auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= static_cast<uint8_t>(v >> (8 * i));
      h *= 0x100000001b3ull;
    }
  };
  mix(s_active ? 1 : 0);
  mix(s_movePeds ? 1 : 0);
  mix(static_cast<uint32_t>(g.count));
  mix(static_cast<uint32_t>(g.currentSpeaker));
  mix(static_cast<uint32_t>(g.starts));
  return h;
}

// Clears the state directly; unlike End, it touches no ped, camera or text table. The default tree
// name must be set after the wipe, which empties it.
void ResetConversationMgrState() {
  g = State{};
  SetDefaultTree();
  CConversationMgr::s_active = false;
  CConversationMgr::s_movePeds = true;
}
