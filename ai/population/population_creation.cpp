// The population's frame step and the creation of ambient peds round the
// player: room and streaming, the spawn-point search over the sidewalk
// nodes, the faction and model, the ped itself and its partner.
#include <cmath>
#include <iterator>

#include "ai/paths/excluder_manager.h"
#include "ai/paths/path_network.h"
#include "ai/population/ped_ally.h"
#include "ai/population/population_manager.h"
#include "ai/population/population_manager_state.h"
#include "ai/population/spawner_manager.h"
#include "app/core/const_name_hash.h"
#include "app/core/frame_timer.h"
#include "gameplay/game_clock.h"
#include "peds/civilian_ped.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_targets.h"
#include "peds/player_ped.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/service_slot.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "world/entities/pools.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/models/vehicle_model_info.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

constexpr uint8_t kPopulationRequest = 16;
constexpr int32_t kMinFreePedSlots = 4;
constexpr float kCacheRefreshDistance = 10.0f;
constexpr float kCacheHeightBand = 100.0f;
constexpr int32_t kSidewalkGrid = 1;
constexpr float kVisibleRadius = 2.0f;
// Lowest cosine between the camera's forward axis and the direction to a point that still counts
// as in view. -0.3 is about 107 degrees, so points slightly behind the camera plane are kept.
constexpr float kBehindCamera = -0.3f;
constexpr float kPartnerRange = 50.0f;
constexpr float kPartnerSide = 0.7f;
constexpr float kSpaceRadius = 0.3f;
constexpr int32_t kCopFaction = 7;
constexpr int32_t kTownFaction = 9;
constexpr int32_t kPlayerFaction = 13;
constexpr int32_t kCopDelayMs = 20000;
constexpr uint32_t kTrafficStartDelayMs = 20000;
constexpr int32_t kAdoreAttitude = 4;
constexpr int32_t kPairedEmotion = 7;
constexpr uint32_t kGroundLists = kWorldListBuildings | kWorldListObjects;

// The cast is made only after IsPedModel agrees. Callers also use the null result as their test
// that a model number is a ped at all.
const CPedModelInfo* PedInfo(int32_t model) {
  return CModelInfo::IsPedModel(model)
             ? static_cast<const CPedModelInfo*>(CModelInfo::GetModelInfo(model))
             : nullptr;
}

float Flat(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

bool IsRequested(int32_t model) {
  const CStreamingInfo* info = CStreaming::GetInfo(model);
  return info && info->loadState == STREAMSTATE_REQUESTED;
}

int32_t Now() { return static_cast<int32_t>(CFrameTimer::m_gameTimeMs); }

// -1 in both fields means that no model is waiting to be created.
void ForgetChosenModel(PopulationManagerState& m) { m.chosenModel = m.chosenFaction = -1; }

// A model wanted for the first time joins the ring on every other lap of it.
void WriteRing(PopulationManagerState& m, int32_t model) {
  // A model already in the ring returns before the write position moves. Otherwise the position
  // moves on even when nothing is written: from position 0 with the toggle clear, six calls write
  // nothing and set the toggle, and the next six fill slots 0 to 5.
  for (int32_t r : m.ring)
    if (r == model) return;
  // Must not exceed the length of m.ring, which the other writers take from std::size.
  constexpr int32_t kRingSize = 6;
  if (m.flags & kPopRingToggle) m.ring[m.ringWrite] = model;
  m.ringWrite = (m.ringWrite + 1) % kRingSize;
  if (m.ringWrite == 0) m.flags ^= kPopRingToggle;
}

float GroundedZ(const CVector& at, float fallbackLift) {
  bool found = false;
  // The probe starts one unit above the spot, so ground slightly higher than the spot can still be
  // found. Ground at 5.0 gives 5.01; with none found, z = 5.0 and a lift of 0.35 give 5.35.
  const float ground = CWorld::GetPedGroundHeight(at.x, at.y, at.z + 1.0f, &found, kGroundLists);
  return found ? ground + 0.01f : at.z + fallbackLift;
}

// The spot lies in a population trigger of the area whose deterioration
// faction is f.
bool InDeteriorationZone(const PopulationManagerState& m, const CVector& at, int32_t f) {
  // Turned away first, so that a negative faction cannot match an entry that itself holds a
  // negative one.
  if (f < 0) return false;
  const PopulationArea& area = m.areas[CurrentArea()];
  const bool in3D = (m.flags & kPopTriggers3D) != 0;
  for (int32_t i = 0; i < area.triggerCount; ++i) {
    const PopulationTriggerEntry& e = area.triggers[i];
    if (e.deteriorationFaction != f || !e.trigger) continue;
    if (in3D ? e.trigger->IsPointInside(at) : e.trigger->IsPointInside2D(at)) return true;
  }
  return false;
}

// Compares name keys, not model indices, so two models with the same key count as one. Dead peds
// still in the pool count as well, unlike in CountPedsOfModel.
bool SameModelNameLives(int32_t model) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  CPool* pool = CPools::GetPedPool();
  if (!info || !pool) return false;
  for (int32_t slot = 0; slot < pool->GetSize(); ++slot) {
    const auto* p = static_cast<const CPed*>(pool->GetAt(slot));
    if (!p || p->modelIndex < 0) continue;
    const CBaseModelInfo* other = CModelInfo::GetModelInfo(p->modelIndex);
    if (other && other->nameKey == info->nameKey) return true;
  }
  return false;
}

bool IsAnimalModel(int32_t model) {
  return model >= 0 && (model == MI_Rat_Ped || model == MI_Dog_Pitbull ||
                        model == MI_Dog_Pitbull2 || model == MI_Dog_Pitbull3);
}

// Whether `partner` may walk beside a new ambient ped of another model.
bool CanPartner(const CPed* ped, const CPed* partner) {
  if (!partner->IsAmbient() || partner->modelIndex == ped->modelIndex) return false;
  if (IsAnimalModel(partner->modelIndex) || partner->facts.Faction == kPlayerFaction) return false;
  if (partner->vehicle || partner->IsArmed() || IsAuthorityType(partner->facts.Faction))
    return false;
  if (partner->IsScenarioPed()) return false;
  const CPedAllyInfo* allies = FindPedAllyInfo(partner);
  // A ped without an ally record has neither leader nor ally, so it is free to pair.
  return !allies || (!allies->HasLeader() && !allies->HasAlly());
}

// The spot beside the partner, on `side` (+1 its right, -1 its left).
CVector BesidePartner(const CPed* partner, float side) {
  CVector at = partner->GetPosition() + partner->GetMatrix().right * (kPartnerSide * side);
  bool found = false;
  const float ground = CWorld::GetPedGroundHeight(at.x, at.y, at.z + 1.0f, &found, kGroundLists);
  if (found) at.z = ground;
  return at;
}

// About one new ped in four walks on beside a ped of its faction.
bool TryPair(CPed* ped, int32_t faction) {
  // The quotient is 0 only while the random number is below a quarter of its maximum.
  if (plat::CRand() * 4 / plat::kCRandMax != 0) return false;
  const CPedModelInfo* info = PedInfo(ped->modelIndex);
  const bool female = info && info->sexFlag == 1;
  // FindRandomPed takes 1 for male and 2 for female, so a female looks for a male and a male for a
  // female. In kTownFaction about one try in ten looks for the ped's own sex instead.
  int32_t sex = female ? 1 : 2;
  if (faction == kTownFaction && RandomInRange(0, 10) == 0) sex = female ? 2 : 1;
  // Partners share the model's ped group (its body size; -1 any).
  const int32_t group = info ? info->bodySize : -1;
  CPed* partner = CPopulationManager::FindRandomPed(faction, sex, group, ped, kPartnerRange, true);
  if (!partner) return false;
  CVector target = BesidePartner(partner, 1.0f);
  bool ok = false;
  // Asks for at least 15 units from the population centre in place of the usual spawn minimum.
  // This test and the excluder test are made for the right-hand spot; the left-hand one is tried
  // only when the right has no free space.
  if (CPopulationManager::IsSpotSuitable(target, false, true, 15.0f) &&
      !CExcluderManager::IsExcluded(ped, target, false)) {
    // The partner is passed as the ignored entity, or it could block the place at its own side.
    ok = CPopulationManager::IsSpaceFree(target, partner);
    if (!ok) {
      target = BesidePartner(partner, -1.0f);
      ok = CPopulationManager::IsSpaceFree(target, partner);
    }
  }
  // FindRandomPed hands back a single match, so a partner that fails here ends the pairing; no
  // other ped is looked for.
  if (!ok || svc::World().IsAreaTransitionRunning() || !CanPartner(ped, partner)) return false;
  ped->desiredProp = partner->desiredProp = -1;
  CPedAllyInfo* allies = GetPedAllyInfo(ped);
  if (!allies || !allies->RecruitAlly(partner, true)) return false;
  allies->sociallyPaired = 1;
  // The partner may have no ally record, so its flag is set only when one is found.
  if (CPedAllyInfo* theirs = FindPedAllyInfo(partner)) theirs->sociallyPaired = 1;
  svc::AI().SetEmotionTowards(ped, partner, kPairedEmotion, false, false);
  ped->SetAttitudeToType(partner->facts.Faction, kAdoreAttitude);
  // The ped was placed at its spawn spot before this call and moves only now that the pairing has
  // succeeded. Every earlier false return leaves it where it was.
  ped->SetPositionXYZ(target.x, target.y, target.z);
  return true;
}

// A student in the school's grounds during the day may carry books or a banana.
void MaybeGiveCarriedProp(CPed* ped) {
  const int32_t hour = CGameClock::GetHours();
  // Hours 7 to 15 pass, that is 7:00 up to 15:59.
  if (hour < 7 || hour >= 16 || !CPopulationManager::IsSchoolAreaStudent(ped)) return;
  if (RandomInRange(0, 2) != 0) return;
  const int32_t books[5] = {MI_NerdBooks, MI_NerdBooksB, MI_NerdBooksC, MI_NerdBooksD,
                            MI_NerdBooksE};
  // Half the peds that get this far carry something, and about one in ten of those has the banana.
  // The bound of 5 must match the length of books.
  const int32_t model = RandomInRange(0, 10) == 0 ? MI_Banana : books[RandomInRange(0, 5)];
  CPopulationManager::GiveCarriedProp(ped, model);
}

// Distance limits handed through the path network's void pointer to AcceptSpawnPoint. It lives on
// FindSpawnPoint's stack, so it holds good only during that call.
struct SpawnSearch {
  CVector centre;
  float minIn, maxIn, minOut, maxOut;
};

bool AcceptSpawnPoint(const CVector& point, void* data) {
  const auto* s = static_cast<const SpawnSearch*>(data);
  const float d = Flat(point, s->centre);
  // Visibility picks which of the two distance ranges applies, so one distance may be refused in
  // view and accepted out of view.
  if (CPopulationManager::IsPointVisible(point)) return d >= s->minIn && d <= s->maxIn;
  return d >= s->minOut && d <= s->maxOut;
}

}  // namespace

// Runs the removal passes first, so that the slots they free can serve creation in the same frame.
// lastStatus tells where the step ended: 0 when creation is off, -7 when no ped slot could be
// freed, -8 while the chosen model is loading. Otherwise the spawn-point search may write its own
// code.
void CPopulationManager::Update(bool creationAllowed) {
  plat::RecordCall("CPopulationManager::Update");
  s_lastUpdateFlag = creationAllowed ? 1 : 0;
  if (!g_popManager) return;
  PopulationManagerState& m = *g_popManager;
  m.lastStatus = -100;
  CVector p;
  // Has to come first, since it fills p, the position that the passes below work from.
  UpdateRecordAndDistances(p);
  ObjectPass(p);
  DummyPass(p);
  PedRemovalPass(p);
  ProcessPOIs();
  if (!creationAllowed || g_popProductionStopped) {
    m.lastStatus = 0;
    return;
  }
  const bool blocked = NeedsCull();
  if (blocked) m.lastStatus = -7;
  // Called even when there is no room, so that the chosen model goes on loading meanwhile. In that
  // case -8 replaces the -7 set above.
  if (!KeepChosenModelStreamed()) {
    m.lastStatus = -8;
    return;
  }
  if (blocked || svc::Story().CutsceneRunning() || !FindPlayerPed()) return;
  RefreshSpawnNodeCache(p);
  CSpawnerList::CreateFromAmbientSpawner();
  TryCreatePOIGroupPed();
  // Walkable ground is demanded only in view mode 0.
  TryCreateAmbientPed(CameraViewMode() == 0);
}

// Does more than ask: when fewer than four slots are free it tries to cull a ped, and returns true
// only if that fails. With 4 free it returns false at once; with 3 free the answer depends on
// CullOnePed.
bool CPopulationManager::NeedsCull() {
  CPool* pool = CPools::GetPedPool();
  if (!pool || pool->GetSize() - pool->GetNoOfUsedSpaces() >= kMinFreePedSlots) return false;
  return !CullOnePed(true);
}

// True lets creation go on this frame; false holds it back until the chosen model is loaded. The
// ring's models are requested again whenever they are found unloaded.
bool CPopulationManager::KeepChosenModelStreamed() {
  if (!g_popManager) return true;
  PopulationManagerState& m = *g_popManager;
  for (int32_t r : m.ring)
    if (r >= 0 && !CStreaming::HasModelLoaded(r)) CStreaming::RequestModel(r, kPopulationRequest);
  const int32_t model = m.chosenModel;
  // 0 counts as no model here, just like -1.
  if (model <= 0 || CStreaming::HasModelLoaded(model)) return true;
  // A model streaming has given up on would hold creation back for good.
  if (CStreaming::HasItemFailed(model)) {
    ForgetChosenModel(m);
    m.attempts = 0;
    return true;
  }
  // TryCreateAmbientPed leaves attempts at 1 after picking a model. Update does not reach it while
  // the load is pending, so this can run for the same model over several frames, until WriteRing
  // stores it and then finds it there.
  if (m.attempts == 1) WriteRing(m, model);
  if (!IsRequested(model)) CStreaming::RequestModel(model, kPopulationRequest);
  return false;
}

void CPopulationManager::RefreshSpawnNodeCache(const CVector& player) {
  if (!g_popManager) return;
  PopulationManagerState& m = *g_popManager;
  // The centre moves only when the nodes are gathered anew, so short steps add up: three of 4
  // units in a line refresh the cache on the third, at 12.
  if (Flat(player, m.cacheCentre) < kCacheRefreshDistance) return;
  m.cacheCentre = player;
  CPathNetwork::GatherNodesInRing(player, Distance(kCullInView), Distance(kSpawnMinOutOfView),
                                  kCacheHeightBand, kSidewalkGrid, kSpawnNodeCacheSize, m.cache,
                                  &m.cacheCount);
}

int32_t CPopulationManager::SpawnNodeCount() { return g_popManager ? g_popManager->cacheCount : 0; }

// This is the camera's fade state. IsPointVisible treats 0 as the normal view and reports nothing
// as visible in any other state.
int32_t CPopulationManager::CameraViewMode() { return svc::Camera().FadeState(); }

bool CPopulationManager::IsPointVisible(const CVector& point) {
  return CameraViewMode() == 0 && svc::Camera().IsSphereVisible(point, kVisibleRadius);
}

// Answers two questions: with forRemoval, whether a ped at the point may be taken away, and
// otherwise whether one may be put there. minimum is read only when useMinimum is set and the view
// mode is 0.
bool CPopulationManager::IsSpotSuitable(const CVector& point, bool forRemoval, bool useMinimum,
                                        float minimum) {
  CVector p;
  PopulationCentre(p);
  const float d = Flat(point, p);
  const float dz = point.z - p.z;
  bool inView = IsPointVisible(point);
  CVector camera, left, ahead;
  if (inView && svc::Camera().MainCameraFrame(camera, left, ahead)) {
    CVector to = point - camera;
    // A point exactly at the camera is left as a zero vector, which avoids a division by zero. Its
    // dot product of 0 is above -0.3, so it stays in view.
    if (to.MagnitudeSqr() > 0.0f) to.Normalise();
    inView = DotProduct(ahead, to) > kBehindCamera;
  }
  const bool interior = CurrentArea() != 0;
  if (forRemoval) {
    // Inside, removal allows 4 units more height than creation, so a ped made at the edge of the
    // band is not removed at once. With a band of 3, creation stops beyond 3 and removal starts
    // beyond 7.
    const bool far = inView ? d > Distance(kCullInView) : d > Distance(kCullOutOfView);
    return far || (interior && std::fabs(dz) > InteriorHeightBand() + 4.0f);
  }
  const int32_t mode = CameraViewMode();
  // Nothing is visible outside mode 0, so only the out-of-view cull distance limits the spot, plus
  // half the in-view spawn minimum in mode 2.
  if (mode != 0) {
    if (mode == 2 && d < 0.5f * Distance(kSpawnMinInView)) return false;
    if (d > Distance(kCullOutOfView)) return false;
  } else if (useMinimum) {
    if (d < minimum) return false;
    if (d > (inView ? Distance(kCullInView) : Distance(kCullOutOfView))) return false;
  } else if (inView) {
    if (d < Distance(kSpawnMinInView) || d > Distance(kCullInView)) return false;
  } else if (d < Distance(kSpawnMinOutOfView) || d > Distance(kCullOutOfView)) {
    return false;
  }
  return !(interior && std::fabs(dz) > InteriorHeightBand());
}

bool CPopulationManager::FindSpawnPoint(const CVector& centre, CVector& out, bool requireWalkable,
                                        CPathNode** node, float minimumInView,
                                        float maximumInView) {
  // Cleared before any return, so that a caller never reads an old node after a failure.
  if (node) *node = nullptr;
  if (!g_popManager) return false;
  PopulationManagerState& m = *g_popManager;
  SpawnSearch s;
  s.centre = centre;
  // The caller's figures can only raise the configured limits. TryCreateAmbientPed passes 0 for
  // both and so gets the configured distances.
  s.minIn = std::max(minimumInView, Distance(kSpawnMinInView));
  s.maxIn = std::max(maximumInView, Distance(kSpawnMaxInView));
  s.minOut = Distance(kSpawnMinOutOfView);
  s.maxOut = Distance(kSpawnMaxOutOfView);
  return CPathNetwork::FindSidewalkSpawnPoint(SamplesPerLink(), &out, &m.lastStatus, m.cache,
                                              m.cacheCount, AcceptSpawnPoint, &s, requireWalkable,
                                              node);
}

// Works over several calls: one picks a model, and CreateAmbientPed asks for it to be streamed if
// it isn't loaded; later calls keep the choice and try again at a new spot. A choice lasts for
// three attempts at most.
CPed* CPopulationManager::TryCreateAmbientPed(bool requireWalkable) {
  if (!g_popManager) return nullptr;
  PopulationManagerState& m = *g_popManager;
  // Without room a ped has to be culled first, or the attempt ends.
  if (!HasRoomForMorePeds() && !CullOnePed(false)) return nullptr;
  CPed* player = FindPlayerPed();
  if (!player) return nullptr;
  CVector spot;
  CPathNode* node = nullptr;
  if (!FindSpawnPoint(player->GetPosition(), spot, requireWalkable, &node, 0.0f, 0.0f))
    return nullptr;
  // The search measured from the player. This measures from the population centre and adds the
  // camera direction and the interior height band.
  if (!IsSpotSuitable(spot, false, false, 10.0f)) return nullptr;
  bool retained = false;
  // The spot is new on each call, so a kept model must still suit it: its sex must be allowed and
  // the population record there must want its faction.
  if (m.chosenModel > 0 && m.attempts < 3) {
    const CPedModelInfo* info = PedInfo(m.chosenModel);
    const uint8_t sexBit = info && info->sexFlag == 1 ? kPopFemalesAllowed : kPopMalesAllowed;
    const CPopulationInfo* here = RecordAt(spot);
    retained = info && (m.flags & sexBit) && m.chosenFaction >= 0 &&
               m.chosenFaction < kPopulationFactionCount && here &&
               here->CountOf(m.chosenFaction) > 0;
    if (!retained) ForgetChosenModel(m);
  }
  // A new pick starts at 0 and is counted as 1 below. The second and third calls keep it and raise
  // the count to 3, and the fourth comes here to pick again.
  if (!retained || m.attempts > 2) {
    ForgetChosenModel(m);
    m.attempts = 0;
    const int32_t f = ChooseFaction(spot, -1);
    const int32_t model = f >= 0 ? ChooseModelForFaction(f) : -1;
    // Also false for a model of -1, which leaves nothing chosen, and the function returns null
    // below.
    if (PedInfo(model)) {
      m.chosenModel = model;
      m.chosenFaction = f;
    }
  }
  ++m.attempts;
  if (m.chosenModel < 0) return nullptr;
  spot.z = GroundedZ(spot, 0.35f);
  return CreateAmbientPed(m.chosenModel, spot, kPedCreatedAmbient, node);
}

// Null often means not yet: a model that isn't loaded is requested here and the caller has to try
// again later. The ped returned is already in the world and may stand beside a partner instead of
// at position.
CPed* CPopulationManager::CreateAmbientPed(int32_t model, const CVector& position,
                                           uint8_t createdBy, CPathNode* node) {
  if (!g_popManager) return nullptr;
  PopulationManagerState& m = *g_popManager;
  const CPedModelInfo* info = PedInfo(model);
  if (!info || IsRequested(model)) return nullptr;
  if (!CStreaming::HasModelLoaded(model)) {
    CStreaming::RequestModel(model, kPopulationRequest);
    return nullptr;
  }
  const int32_t f = info->faction;
  // Worked out once, as it decides both the cooldown refusal here and the Deteriorate call on the
  // finished ped.
  const bool inZone = InDeteriorationZone(m, position, f);
  if (inZone && IsFactionCoolingDown(f)) return nullptr;
  // The model is loaded by now, so the choice is used up and the next attempt draws a new one.
  if (model == m.chosenModel) ForgetChosenModel(m);
  const int16_t limit = info->GetUniqueModelStatus();
  // A status of 1 or -1 allows a single ped of that model name at a time.
  if ((limit == 1 || limit == -1) && SameModelNameLives(model)) {
    ForgetChosenModel(m);
    m.attempts = 0;
    return nullptr;
  }
  auto* ped = new CCivilianPed(model, createdBy, false);
  if (!ped) return nullptr;
  ped->SetPositionXYZ(position.x, position.y, position.z);
  ped->SetOrientation(0.0f, 0.0f, 0.0f);
  // Null when the ped comes from a group or from CreatePedAt, which have no path node to offer.
  ped->wanderResumeNode = node;
  // The trees its model names start at once.
  ped->actionTree.RestartControllers();
  CWorld::Add(ped);
  // The removal pass fades it in.
  ped->alpha = 1;
  // In view mode 1 or during an area transition the ped starts fully opaque instead of fading in.
  if (CameraViewMode() == 1 || svc::World().IsAreaTransitionRunning()) ped->alpha = 255;
  ped->SetAlpha(ped->alpha);
  if (inZone) Deteriorate(ped);
  // A prop is offered only to a ped that found no partner; TryPair clears the wanted prop of both
  // peds in a pair.
  if (!TryPair(ped, f)) MaybeGiveCarriedProp(ped);
  if (f == kCopFaction) m.copDelay = Now() + kCopDelayMs;
  ++m.created;
  return ped;
}

// Makes a ped only from a model that is already loaded. Otherwise the model goes into the ring and
// is requested, and null is returned; a later call chooses afresh and may come up with another
// model.
CPed* CPopulationManager::CreatePedAt(int32_t faction, const CVector& position, uint8_t createdBy) {
  if (!g_popManager || NeedsCull()) return nullptr;
  const int32_t model = ChooseModelForFaction(faction);
  if (model < 0 || IsRequested(model)) return nullptr;
  if (CStreaming::HasModelLoaded(model))
    return CreateAmbientPed(model, position, createdBy, nullptr);
  PopulationManagerState& m = *g_popManager;
  bool inRing = false;
  for (int32_t r : m.ring) inRing = inRing || r == model;
  if (!inRing) {
    // Written straight away, without the every-other-lap rule of WriteRing. From the ring
    // KeepChosenModelStreamed goes on asking for the model.
    m.ring[m.ringWrite] = model;
    m.ringWrite = (m.ringWrite + 1) % static_cast<int32_t>(std::size(m.ring));
  }
  CStreaming::RequestModel(model, kPopulationRequest);
  return nullptr;
}

void CPopulationManager::PrepareForSceneLoad() {
  const CPed* player = FindPlayerPed();
  if (!g_popManager || !player) return;
  PopulationManagerState& m = *g_popManager;
  m.flags &= ~kPopRingToggle;
  ForgetChosenModel(m);
  m.attempts = 0;
  m.vehicleModel = -1;
  m.vehicleAttempts = 0;
  m.lastStatus = 0;
  // 0 means no cooldown, so each faction may appear again at once.
  for (int32_t& c : m.cooldowns) c = 0;
  svc::Vehicles().DelayTrafficStart(CFrameTimer::m_gameTimeMs + kTrafficStartDelayMs);
  if (CurrentArea() == 0) svc::Vehicles().RequestGeneratorModel();
  constexpr int32_t kSceneModels = 3;
  // Draws up to three models and puts each into the ring; the last good draw stays as the chosen
  // model. A failed draw is skipped and uses no ring slot.
  for (int32_t i = 0; i < kSceneModels; ++i) {
    const int32_t f = ChooseFaction(player->GetPosition(), -1);
    if (f < 0) continue;
    const int32_t model = ChooseModelForFaction(f);
    const CPedModelInfo* info = PedInfo(model);
    if (!info) continue;
    m.chosenModel = model;
    m.chosenFaction = info->faction;
    m.attempts = 0;
    m.ring[m.ringWrite] = model;
    m.ringWrite = (m.ringWrite + 1) % static_cast<int32_t>(std::size(m.ring));
  }
  for (int32_t r : m.ring)
    if (r >= 0 && !CStreaming::HasModelLoaded(r)) CStreaming::RequestModel(r, kPopulationRequest);
  KeepDoorFollowersOfPlayerDoor();
}

bool CPopulationManager::IsInDeteriorationZone(const CVector& at, int32_t faction) {
  return g_popManager && InDeteriorationZone(*g_popManager, at, faction);
}

bool CPopulationManager::IsFactionCoolingDown(int32_t faction) {
  return g_popManager && faction >= 0 && faction < kPopulationFactionSlots &&
         Now() < g_popManager->cooldowns[faction];
}

// Lowers by one step each attitude that is 2 or below and stops at 0: 2 becomes 1, 0 stays 0 and 3
// is left alone. The ped's own faction and types 0, 7, 8 and 9 are passed over. The mark set at
// the end is what lets OnPedDied start a cooldown.
void CPopulationManager::Deteriorate(CPed* ped) {
  if (!ped) return;
  const int32_t f = ped->facts.Faction;
  for (int32_t g = 0; g < kPopulationFactionSlots; ++g) {
    if (g == f || g == 0 || g == 7 || g == 8 || g == 9) continue;
    const int32_t level = ped->GetAttitudeToType(g);
    if (level <= 2) ped->SetAttitudeToType(g, level > 0 ? level - 1 : 0);
  }
  ped->deteriorated = 1;
}

bool CPopulationManager::IsSpaceFree(const CVector& point, const CEntity* ignored) {
  // Two places are enough: one may go to the ignored entity, and a single other one already
  // settles the answer.
  CEntity* near[2] = {};
  int32_t count = 0;
  CWorld::FindEntitiesInRange(point, kSpaceRadius, false, &count, 2, near,
                              kWorldListPeds | kWorldListVehicles);
  for (int32_t i = 0; i < count && i < 2; ++i)
    if (near[i] && near[i] != ignored) return false;
  CColContact contact;
  CEntity* hit = nullptr;
  return !CWorld::TestSweptSphere(CVector(point.x, point.y, 0.55f),
                                  CVector(point.x, point.y, 2.55f), kSpaceRadius, contact, hit,
                                  kGroundLists, 0, 0);
}

CPed* CPopulationManager::FindRandomPed(int32_t faction, int32_t sex, int32_t group,
                                        const CPed* near, float maxDistance, bool excludePlayer) {
  CPool* pool = CPools::GetPedPool();
  if (!pool) return nullptr;
  // Takes the first match from the highest slot down, so the same peds give the same result. -1
  // for faction, sex or group accepts any, and without near the distance isn't tested.
  for (int32_t slot = pool->GetSize() - 1; slot >= 0; --slot) {
    auto* p = static_cast<CPed*>(pool->GetAt(slot));
    if (!p || p == near || (excludePlayer && p->facts.Faction == kPlayerFaction)) continue;
    if (faction != -1 && p->facts.Faction != faction) continue;
    const CPedModelInfo* info = PedInfo(p->modelIndex);
    // The flag is turned into the parameter's numbering: flag 1 becomes 2, anything else 1.
    if (sex != -1 && (!info || (info->sexFlag == 1 ? 2 : 1) != sex)) continue;
    if (group != -1 && (!info || info->bodySize != group)) continue;
    if (near && Flat(p->GetPosition(), near->GetPosition()) > maxDistance) continue;
    return p;
  }
  return nullptr;
}

int32_t CPopulationManager::CountPedsOfModel(HashID nameKey, int32_t stopAt) {
  CPool* pool = CPools::GetPedPool();
  int32_t count = 0;
  // Stops as soon as stopAt is reached, so the result is a count up to that limit. Without a pool
  // it starts at -1 and returns 0.
  for (int32_t slot = pool ? pool->GetSize() - 1 : -1; slot >= 0 && count < stopAt; --slot) {
    auto* p = static_cast<CPed*>(pool->GetAt(slot));
    if (!p || p->isDead || !CModelInfo::IsPedModel(p->modelIndex)) continue;
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(p->modelIndex);
    if (info && info->nameKey == nameKey) ++count;
  }
  return count;
}

void CPopulationManager::OnPedDied(CPed* ped) {
  constexpr int32_t kDeathCooldownMs = 60000;
  if (!g_popManager || !ped || !ped->deteriorated) return;
  const CPedModelInfo* info = PedInfo(ped->modelIndex);
  // The model's own faction comes first because CreateAmbientPed checks the cooldown with that
  // one; the ped's current faction is used only when the model has none.
  const int32_t f = info && info->faction >= 0 ? info->faction : ped->facts.Faction;
  if (f >= 0 && f < kPopulationFactionSlots) g_popManager->cooldowns[f] = Now() + kDeathCooldownMs;
}

bool CPopulationManager::IsSchoolAreaStudent(const CPed* ped) {
  if (!ped) return false;
  // The faction first: the area is found by a walk of the triggers.
  const int32_t f = ped->facts.Faction;
  if (f != 1 && f != 5 && f != 6) return false;
  // In area 2 the faction alone decides; elsewhere the ped must stand inside the trigger.
  if (CurrentArea() != 2) {
    Trigger* area = GetTriggerByIndex(FindTriggerIndexByHash(ConstNameHash("AMB_SCHOOL_AREA")));
    if (!area) return false;
    const bool inside = GetTriggersIn3D() ? area->IsPointInside(ped->GetPosition())
                                          : area->IsPointInside2D(ped->GetPosition());
    if (!inside) return false;
  }
  return true;
}

bool CPopulationManager::GiveCarriedProp(CPed* ped, int32_t weaponModel) {
  // A ped that already has ammo for this model is refused, so nothing is added twice.
  if (!ped || weaponModel < 0 ||
      svc::Weapons().AmmoCount(static_cast<const CPed*>(ped), weaponModel) > 0)
    return false;
  svc::Weapons().AddWeapon(ped, weaponModel, 1);
  ped->desiredProp = weaponModel;
  return true;
}

// Kept outside the manager's state, so it can be set before a manager exists. Update still runs
// its removal passes while this is on.
void CPopulationManager::SetPedProductionStopped(bool stopped) { g_popProductionStopped = stopped; }
bool CPopulationManager::IsPedProductionStopped() { return g_popProductionStopped; }
int32_t CPopulationManager::ChosenModel() { return g_popManager ? g_popManager->chosenModel : -1; }
int32_t CPopulationManager::LastStatus() { return g_popManager ? g_popManager->lastStatus : 0; }
int32_t CPopulationManager::CreatedCount() { return g_popManager ? g_popManager->created : 0; }
int32_t CPopulationManager::RemovedCount() { return g_popManager ? g_popManager->removed : 0; }
