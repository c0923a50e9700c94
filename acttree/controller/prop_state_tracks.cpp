/*
 * Action-tree tracks here change a prop's flags, geometry, heading, effects and tag, and let a ped
 * use the prop or hand it to a grapple partner. Start finds the prop through the context or as the
 * ped's target, reads its settings by offset from the track's image, and acts through service and
 * world calls. PropSetPedActionTrack stores the interaction node that PropInteractTrack later
 * plays on the ped. Tagging shares file-wide state: PropTaggedTrack chooses the insult and notes
 * its faction, and PropTagCompletedTrack reads that note, so it must run before the player's next
 * tag replaces it.
 */
#include "acttree/controller/prop_state_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "acttree/controller/action_controller.h"
#include "world/entities/world.h"
#include "services/ai_service.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/action_node.h"
#include "acttree/controller/prop_hold_tracks.h"
#include "anim/am_manager.h"
#include "app/core/name_hash.h"
#include "platform/crand.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/world_service.h"
#include "world/entities/door.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/region/area_transitions.h"
#include "world/trigger_record.h"

namespace {

constexpr float kPi = 3.1415927f;

CPropAnim* PropOf(const ActionContext* c) { return GetActionContextPropAnim(c); }

// The type test comes before the cast because static_cast does no check of its own; null and
// entities of another kind both come back as null.
CPropAnim* AsPropAnim(CEntity* e) {
  return e && e->IsPropAnim() ? static_cast<CPropAnim*>(e) : nullptr;
}

bool IsPlayer(CPed* ped) { return ped && svc::Peds().IsPlayerPed(svc::Peds().PedEntity(ped)); }

// Null for a null prop, an unknown model, or a model of another kind, so callers need only one
// test before they read prop-anim fields.
const CPAnimModelInfo* PropModelOf(const CPropAnim* prop) {
  const CBaseModelInfo* mi = prop ? CModelInfo::GetModelInfo(prop->modelIndex) : nullptr;
  return mi && mi->kind == kModelInfoPAnim ? static_cast<const CPAnimModelInfo*>(mi) : nullptr;
}

// Brings an angle into -kPi to kPi by whole turns: 4.0 becomes about -2.283. Both ends stay as
// they are, so kPi is not turned into -kPi.
float WrapPi(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  return a;
}

}  // namespace

// --- State ----------------------------------------------------------------------------

PropFlagsTrack::PropFlagsTrack() : ContextTrack(sizeof(PropFlagsTrackImage)) {
  // An image left as built sets flag 4 to 1.
  Image().Set<uint8_t>(offsetof(PropFlagsTrackImage, value), 1);
  Image().Set<int32_t>(offsetof(PropFlagsTrackImage, index), 4);
}

bool PropFlagsTrack::Start(ActionContext* context) {
  using Img = PropFlagsTrackImage;
  if (CPropAnim* prop = PropOf(context))
    prop->SetPropFlag(Image().Get<int32_t>(offsetof(Img, index)),
                      Image().Get<uint8_t>(offsetof(Img, value)));
  return true;
}

PropAlterObstacleTrack::PropAlterObstacleTrack() : ContextTrack(sizeof(PropByteTrackImage)) {
  Image().Set<uint8_t>(offsetof(PropByteTrackImage, value), 1);
}

bool PropAlterObstacleTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPropAnim* prop = PropOf(context))
    prop->SetPathObstacle(Image().Get<uint8_t>(offsetof(PropByteTrackImage, value)) != 0);
  return true;
}

namespace {
constexpr int32_t kLastModelIndex = 12199;
constexpr float kNearestEntityRadius = 1.0f;
constexpr uint32_t kAllEntityLists = 31;
}  // namespace

bool PropGeometryTrack::Start(ActionContext* context) {
  using Img = PropGeometryTrackImage;
  // An unknown model name gives -1, which rules out both the nearest-entity search and the final
  // geometry call.
  m_context = context;
  const int32_t model =
      CModelInfo::FindModelInRange(Image().Get<HashID>(offsetof(Img, model)), 0, kLastModelIndex);
  CEntity* entity = PropOf(context);
  // The context's own prop wins, and the search round the ped runs only without one. Whichever
  // entity is found loses its collision and flag 11 and leaves the AI obstacle list, whatever the
  // image's enable byte says, since that byte only goes to SetGeometryInstanceState.
  if (Image().Get<uint8_t>(offsetof(Img, findNearest))) {
    CVector at;
    if (!entity && context && cond::PositionOf(context->Ped, &at) && model != -1)
      entity = CWorld::FindNearestEntityOfModel(model, at, kNearestEntityRadius, kAllEntityLists);
    if (!entity) return false;
    entity->SetFlag(kEfUsesCollision, false);
    entity->SetFlag(kEfFlag11, false);
    svc::AI().LeaveObstacleList(entity);
  }
  if (!entity) return false;
  // The geometry instance is looked up by position, so the point matters: the entity's origin,
  // replaced by the named socket only when the socket exists and GetSocketPosition returns 0, its
  // success value here.
  CVector at = entity->GetPosition();
  if (const HashID key = Image().Get<HashID>(offsetof(Img, socket))) {
    const int32_t socket = FindEntitySocket(entity, key);
    CVector placed;
    if (socket >= 0 &&
        AM_Manager::GetSocketPosition(entity->animModel, socket, &placed, nullptr) == 0)
      at = placed;
  }
  if (model != -1)
    CWorld::SetGeometryInstanceState(model, at, Image().Get<uint8_t>(offsetof(Img, hidden)) != 0,
                                     Image().Get<uint8_t>(offsetof(Img, enable)) != 0);
  return false;
}

// A prop whose trigger leads to another area is a transition door.
bool PropAttemptDoorTransitionTrack::Start(ActionContext* context) {
  CPropAnim* prop = PropOf(context);
  // An area of 0xFF counts as no area, so such a trigger leaves the current transition door
  // unchanged.
  if (prop && prop->trigger && AreaTransitionManager::GetDoorArea(prop->trigger) != 0xFF)
    AreaTransitionManager::SetTransitionDoor(prop->trigger);
  return false;
}

bool PropSaveLockerStateTrack::Start(ActionContext* context) {
  // Hashed once, on the first call, then kept for later ones.
  static const HashID locker = ComputeNameHash("LOCKER");
  CPed* ped = context ? context->Ped : nullptr;
  // IsPlayer is false for a null ped, and the null prop that follows passes through PropModelOf
  // and the butes lookup, so a single test at the end covers a missing ped, target, model or
  // butes.
  CPropAnim* prop = IsPlayer(ped) ? AsPropAnim(svc::Peds().TargetProp(ped)) : nullptr;
  const CPAnimModelInfo* info = PropModelOf(prop);
  const PropButes* butes = info ? info->GetPropButes() : nullptr;
  if (butes && butes->classKey == locker) PropAnimDoors::MarkLockerOpened(prop);
  return true;
}

bool PropSetTargetSocketTrack::Start(ActionContext* context) {
  CPed* ped = context ? context->Ped : nullptr;
  // Sets the same target again with a new socket key; a ped with no prop-anim as target is left
  // alone.
  if (CPropAnim* prop = ped ? AsPropAnim(svc::Peds().TargetProp(ped)) : nullptr)
    svc::Peds().SetTargetProp(ped, prop,
                              Image().Get<HashID>(offsetof(PropSetTargetSocketTrackImage, socket)));
  return false;
}

// --- Use ------------------------------------------------------------------------------

bool PropSetPedActionTrack::Start(ActionContext* context) {
  m_context = context;
  // Uses the context's Object rather than PropOf, so the node is stored on the object whose tree
  // runs this track.
  CPropAnim* own = context ? AsPropAnim(context->Object) : nullptr;
  // Resolve runs only while Target is still empty. If it fails too, the prop keeps its earlier
  // interaction node.
  if (own && (Target() || Resolve())) own->interactionNode = Target();
  return false;
}

bool PropInteractTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = context ? context->Ped : nullptr;
  CPropAnim* prop = ped ? AsPropAnim(svc::Peds().TargetProp(ped)) : nullptr;
  // Needs an interaction node already on the prop, such as PropSetPedActionTrack stores; without
  // one the prop stays paused and gains no user.
  if (!prop || !prop->interactionNode) return false;
  prop->SetPropFlag(kPropTreePaused, 0);
  ActionContext* main = svc::Peds().PedContext(ped);
  // The choice is made with this track's context, but the node plays on the controller of the
  // ped's own context, which can be a different one. The ped becomes a user of the prop even when
  // nothing playable was found.
  ActionNode* node = prop->interactionNode->SelectPlayable(context);
  if (node && main && main->Controller) main->Controller->PlayNode(node);
  prop->AddUser(svc::Peds().PedEntity(ped), IsPlayer(ped));
  return false;
}

bool PlayOnPropTrack::Start(ActionContext* context) {
  m_context = context;
  if (!Target() && !Resolve()) return false;
  CPropAnim* prop = PropOf(context);
  if (!prop) return true;
  // Binding comes before the controller test, so a controller set up by the binding is seen. After
  // the request the context is bound again, and tracks due at time 0 start within this call
  // instead of waiting for the prop's next update. The NotUseable test below therefore sees the
  // state the requested node led to.
  prop->BindActionContext();
  if (prop->controller) {
    prop->controller->RequestNode(Target());
    prop->BindActionContext();
    prop->controller->StartDueTracks(0.0f, false);
    // A tag spot that can no longer be used has just been finished.
    PropAttributes attributes;
    if (prop->AttributesOf(attributes) && attributes.classKey == ComputeNameHash("TagLocation") &&
        prop->controller->IsPlayingName("NotUseable", true, true)) {
      CPed* ped = context ? context->Ped : nullptr;
      svc::Effects().AddJustFinishedTag(ped ? svc::Peds().PedEntity(ped) : nullptr,
                                        prop->trigger ? prop->trigger->nameKey : 0);
    }
  }
  return true;
}

bool PropTransferOwnershipTrack::Start(ActionContext* context) {
  CPed* ped = context ? context->Ped : nullptr;
  CPed* partner = ped ? svc::Peds().GrapplePartner(ped) : nullptr;
  CPropAnim* prop = PropOf(context);
  if (!partner || !prop) return true;
  CEntity* theirs = svc::Peds().PedEntity(partner);
  // With the byte set the partner takes the prop itself and nothing else here runs. Otherwise only
  // its use changes hands: the ped leaves as user and loses its target before the partner is added
  // and made owner.
  if (Image().Get<uint8_t>(offsetof(PropOneByteTrackImage, value))) {
    svc::Peds().PedTakesProp(theirs, prop);
    return true;
  }
  prop->RemoveUser(svc::Peds().PedEntity(ped));
  svc::Peds().SetTargetProp(ped, nullptr, 0);
  prop->AddUser(theirs, IsPlayer(partner));
  SetPropOwner(prop, theirs);
  return true;
}

// --- Effects ------------------------------------------------------------------------

namespace {
// The effect lives until the track's end kills it.
constexpr float kEffectLife = 1.0e6f;
}  // namespace

// Puts the effect at the named socket, or at the prop's position when the socket is missing or
// can't be placed. Start calls it once and Update repeats it while following.
void PropEffectTrack::Place(CPropAnim* prop) {
  CVector at = prop->GetPosition();
  const int32_t socket =
      FindEntitySocket(prop, Image().Get<HashID>(offsetof(PropEffectTrackImage, socket)));
  CVector placed;
  if (socket >= 0 && AM_Manager::GetSocketPosition(prop->animModel, socket, &placed, nullptr) == 0)
    at = placed;
  svc::Effects().PlaceEffect(m_effect, at, CVector(0.0f, 0.0f, 1.0f), kEffectLife);
}

bool PropEffectTrack::Start(ActionContext* context) {
  m_context = context;
  // A restarted track still holds its earlier effect, which would otherwise outlive it given
  // kEffectLife. The pointer is cleared before the early return below, so End can't kill the same
  // effect twice.
  if (m_effect) svc::Effects().KillEffect(m_effect);
  m_effect = nullptr;
  CPropAnim* prop = PropOf(context);
  const char* name = TextField(offsetof(PropEffectTrackImage, effect));
  const int32_t id = name ? svc::Effects().EffectIdByName(name) : -1;
  if (!prop || id < 0) return false;
  m_effect = svc::Effects().CreateSocketEffect(id);
  if (m_effect) Place(prop);
  return false;
}

bool PropEffectTrack::Update(float) {
  // Without follow the effect stays where Start put it, even if the prop moves.
  if (!Image().Get<uint8_t>(offsetof(PropEffectTrackImage, follow))) return true;
  CPropAnim* prop = PropOf(m_context);
  if (!prop) return false;
  if (m_effect) Place(prop);
  return true;
}

// The only place that ends the effect when the track isn't restarted, since its lifetime is too
// long to run out in play.
bool PropEffectTrack::End() {
  if (m_effect) svc::Effects().KillEffect(m_effect);
  m_effect = nullptr;
  return false;
}

// --- Turning a container --------------------------------------------------------------

PropRotateProxyTrack::PropRotateProxyTrack() : ContextTrack(sizeof(PropRotateProxyTrackImage)) {
  // Half a turn by default, so the prop's heading points away from the ped's side.
  Image().Set<float>(offsetof(PropRotateProxyTrackImage, headingOffset), kPi);
}

bool PropRotateProxyTrack::Start(ActionContext* context) {
  using Img = PropRotateProxyTrackImage;
  m_context = context;
  CPed* ped = context ? context->Ped : nullptr;
  CEntity* body = ped ? svc::Peds().PedEntity(ped) : nullptr;
  if (!body) return false;
  CPropAnim* prop = PropOf(context);
  // Only a non-solid container turns.
  const CPAnimModelInfo* info = PropModelOf(prop);
  if (!info || !info->isProxy) return true;
  float heading = prop->GetHeading();
  // With freeSpace set the prop keeps its heading. Otherwise the heading runs from prop to ped in
  // the ground plane, plus the offset: a ped straight along +x gives atan2(-d, 0), or -pi/2, and
  // with the default offset the result is pi/2.
  if (!Image().Get<uint8_t>(offsetof(Img, freeSpace))) {
    CVector d = body->GetPosition() - prop->GetPosition();
    d.z = 0.0f;
    heading = WrapPi(std::atan2(-d.x, d.y) + Image().Get<float>(offsetof(Img, headingOffset)));
  }
  prop->SetHeading(heading);
  return true;
}

// --- Tags -----------------------------------------------------------------------------

PropTagEffectTrack::PropTagEffectTrack() : ContextTrack(sizeof(PropTagEffectTrackImage)) {
  Image().Set<int32_t>(offsetof(PropTagEffectTrackImage, kind), 1);
}

bool PropTagEffectTrack::Start(ActionContext* context) {
  using Img = PropTagEffectTrackImage;
  m_context = context;
  CPropAnim* prop = PropOf(context);
  if (!prop) return true;
  // Length of the track, used by kinds 4 and 5 to spread the remaining fade over it.
  const float span = EndTime() - StartTime();
  // A negative tag leaves the prop's progress alone, so kinds 4 and 5 carry on from what is
  // showing. Value and rate go into the image, where Update picks them up.
  auto set = [&](float tag, float value, float rate) {
    if (tag >= 0.0f) prop->SetTagProgress(tag);
    Image().Set<float>(offsetof(Img, value), value);
    Image().Set<float>(offsetof(Img, rate), rate);
  };
  switch (Image().Get<int32_t>(offsetof(Img, kind))) {
    case 0:
    case 3:
      set(1.0f, 1.0f, 0.0f);
      break;
    case 1:
    case 2:
      set(0.0f, 0.0f, 0.0f);
      break;
    case 4: {
      // Fades in from the current progress: at 0.25 with a span of 3 the rate is 0.25 per unit of
      // time. A span of zero or less gives rate 0 instead of a division by zero.
      const float v = prop->tagProgress;
      set(-1.0f, v, span > 0.0f ? (1.0f - v) / span : 0.0f);
      break;
    }
    case 5: {
      // Fades out, with value counting the part already gone: progress 0.8 starts value at 0.2,
      // and a span of 4 gives rate 0.2. Update shows 1 - value, so the tag continues from 0.8
      // without a jump.
      const float v = 1.0f - prop->tagProgress;
      set(-1.0f, v, span > 0.0f ? (1.0f - v) / span : 0.0f);
      break;
    }
    default:
      break;
  }
  return true;
}

bool PropTagEffectTrack::Update(float dt) {
  using Img = PropTagEffectTrackImage;
  CPropAnim* prop = PropOf(m_context);
  if (!prop) return false;
  // A missing parametric counts as 0, which shows kind 2 at 0 and kind 3 at 1, the same as Start
  // set them.
  const float parametric = m_context->Parametric ? *m_context->Parametric : 0.0f;
  float value = Image().Get<float>(offsetof(Img, value));
  const float rate = Image().Get<float>(offsetof(Img, rate));
  switch (Image().Get<int32_t>(offsetof(Img, kind))) {
    case 0:
    case 1:
      return false;
    case 2:
      prop->SetTagProgress(std::fmin(parametric, 1.0f));
      break;
    case 3:
      prop->SetTagProgress(1.0f - parametric);
      break;
    case 4:
      // Capping at 1 keeps a long step from overshooting and makes the exact comparison with 1.0f
      // at the end dependable for kinds 4 and 5.
      value = std::fmin(value + rate * dt, 1.0f);
      prop->SetTagProgress(value);
      break;
    case 5:
      value = std::fmin(value + rate * dt, 1.0f);
      prop->SetTagProgress(1.0f - value);
      break;
    default:
      break;
  }
  Image().Set<float>(offsetof(Img, value), value);
  return value != 1.0f;
}

namespace {
constexpr float kTagLifeSeconds = 300.0f;
// Also the top of the index range that TagColours clamps to; the random draw in Start stays below
// it.
constexpr int32_t kDormTVColour = 5;
// Entry 20 sits directly after the table.
constexpr uint8_t kTagColours[21][3] = {
    {50, 23, 23}, {19, 37, 18}, {21, 29, 48}, {43, 24, 46}, {96, 92, 94}, {30, 14, 14},
    {11, 22, 11}, {13, 17, 29}, {26, 14, 28}, {58, 55, 56}, {64, 16, 16}, {16, 64, 16},
    {16, 16, 64}, {64, 16, 64}, {64, 64, 64}, {38, 9, 9},   {9, 38, 9},   {9, 9, 38},
    {38, 9, 38},  {38, 38, 38}, {43, 24, 46}};
constexpr uint8_t kFixedPair[2][3] = {{43, 24, 46}, {26, 14, 28}};

void CopyColour(const uint8_t* rgb, uint8_t* out) {
  out[0] = rgb[0];
  out[1] = rgb[1];
  out[2] = rgb[2];
  out[3] = 255;
}
}  // namespace

PropTaggedTrack::PropTaggedTrack() : ContextTrack(sizeof(PropTaggedTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  SetEndTime(kTagLifeSeconds);
}

// Both outputs need room for four bytes, alpha being always 255. Style 0 pairs entries c and c +
// 5, style 1 pairs c + 10 and c + 15, and other styles use the fixed pair whatever the index.
// Index 2 in style 1 gives entries 12 and 17, a blue and its darker match; index 5 in style 1
// reaches entry 20, the last one.
void PropTaggedTrack::TagColours(int32_t style, int32_t index, uint8_t* a, uint8_t* b) {
  const int32_t c = std::clamp(index, 0, kDormTVColour);
  if (style == 0) {
    CopyColour(kTagColours[c], a);
    CopyColour(kTagColours[c + 5], b);
  } else if (style == 1) {
    CopyColour(kTagColours[c + 10], a);
    CopyColour(kTagColours[c + 15], b);
  } else {
    CopyColour(kFixedPair[0], a);
    CopyColour(kFixedPair[1], b);
  }
}

bool PropTaggedTrack::Start(ActionContext* context) {
  using Img = PropTaggedTrackImage;
  m_context = context;
  Image().Set<uint8_t>(offsetof(Img, alpha), 255);
  // Cleared first because ChooseTagName can return without choosing, and a key left from an
  // earlier run would then still show.
  Image().Set<HashID>(offsetof(Img, tagKey), 0);
  CPropAnim* prop = PropOf(context);
  const CBaseModelInfo* info = prop ? CModelInfo::GetModelInfo(prop->modelIndex) : nullptr;
  // The dorm TV has its fixed colour. Other props draw by integer scaling, which gives 0 to 2, or
  // 3 only if the draw equals kCRandMax.
  const int32_t c = info && info->nameKey == ComputeNameHash("pxDormTV")
                        ? kDormTVColour
                        : plat::CRand() * 3 / plat::kCRandMax;
  uint8_t a[4], b[4];
  TagColours(Image().Get<int32_t>(offsetof(Img, style)), c, a, b);
  for (uint32_t i = 0; i < 4; ++i) {
    Image().Set<uint8_t>(static_cast<uint32_t>(offsetof(Img, colourA)) + i, a[i]);
    Image().Set<uint8_t>(static_cast<uint32_t>(offsetof(Img, colourB)) + i, b[i]);
  }
  ChooseTagName();
  return false;
}

void PropTaggedTrack::GetTagColour(uint8_t* out) const {
  using Img = PropTaggedTrackImage;
  const float night = std::clamp(svc::Render().NightFactor(), 0.0f, 1.0f);
  // f is the share of the second colour. Outdoors it is the night factor; indoors it starts at the
  // light level k and grows as night falls away: k 0.5 and night 0.5 give 0.75. For style 0, index
  // 0, red is then 0.75 * 30 + 0.25 * 50 = 35.
  float f = night;
  if (!svc::World().CurrentAreaIsExterior()) {
    const float k = std::clamp(svc::Gameplay().TimeCycleLightLevel(), 0.0f, 1.0f);
    f = k + (1.0f - k) * (1.0f - night);
  }
  for (uint32_t i = 0; i < 3; ++i) {
    const float a = Image().Get<uint8_t>(static_cast<uint32_t>(offsetof(Img, colourA)) + i);
    const float b = Image().Get<uint8_t>(static_cast<uint32_t>(offsetof(Img, colourB)) + i);
    out[i] = static_cast<uint8_t>(std::clamp(f * b + (1.0f - f) * a, 0.0f, 255.0f));
  }
  out[3] = 255;
}

namespace {
// A faction's insult tags, in the order of the faction index the tagging record keeps.
struct InsultTags {
  int32_t territory;
  const char* stem;
  int32_t stimulus;
};
constexpr InsultTags kInsults[] = {{1, "Nerds_insult0", 82},
                                   {2, "Jocks_insult0", 80},
                                   {5, "Preppies_insult0", 83},
                                   {4, "Greasers_insult0", 81}};
constexpr int32_t kInsultNames = 9;
// The next insult of each faction, -1 until its first tag draws a start.
int32_t g_insultCounter[4] = {-1, -1, -1, -1};
// The faction index of the player's last tag; -1 none.
int32_t g_playerTagFaction = -1;
}  // namespace

// Takes the tagger from the prop's user, so the user must be set before the track starts. A name
// in the track data wins; otherwise the territory under the tagger picks the faction to insult.
// With no tagger or no matching territory, the key stays 0 as Start left it.
void PropTaggedTrack::ChooseTagName() {
  using Img = PropTaggedTrackImage;
  CPropAnim* prop = PropOf(m_context);
  CEntity* taggerEntity = prop ? prop->user : nullptr;
  CPed* tagger = taggerEntity ? svc::Peds().PedOf(taggerEntity) : nullptr;
  const bool player = IsPlayer(tagger);
  // Cleared before the early returns, so a player's tag with a fixed name or outside the four
  // territories isn't credited to the faction of the one before.
  if (player) g_playerTagFaction = -1;
  if (const HashID name = Image().Get<HashID>(offsetof(Img, tagName))) {
    Image().Set<HashID>(offsetof(Img, tagKey), name);
    return;
  }
  if (!tagger) return;
  int32_t own = -1;
  if (!svc::Peds().PedFaction(tagger, &own)) own = -1;
  const int32_t territory = svc::Effects().TagTerritory(taggerEntity->GetPosition(), own);
  for (int32_t i = 0; i < 4; ++i) {
    const InsultTags& f = kInsults[i];
    if (f.territory != territory) continue;
    int32_t& counter = g_insultCounter[i];
    // The first start is drawn as 0 to 8 and then stepped like later ones: a scaled draw of 5
    // gives 4, steps to 5 and makes Nerds_insult05. A start of 8 steps to 9 and wraps to 0, so the
    // names run from 00 to 08.
    if (counter == -1) counter = std::clamp(-1 + plat::CRand() * 10 / plat::kCRandMax, 0, 8);
    if (++counter >= kInsultNames) counter = 0;
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", f.stem, counter);
    // Sent for taggers other than the player too, who also advance the same counters; only the
    // player's tag is noted for the stats.
    svc::AI().BroadcastStimulus(taggerEntity, f.stimulus, nullptr);
    if (player) g_playerTagFaction = i;
    Image().Set<HashID>(offsetof(Img, tagKey), ComputeNameHash(name));
    return;
  }
}

int32_t PropTaggedTrack::PlayerTagFaction() { return g_playerTagFaction; }

void PropTaggedTrack::ResetInsults() {
  for (int32_t& c : g_insultCounter) c = -1;
  g_playerTagFaction = -1;
}

bool PropTagCompletedTrack::Start(ActionContext* context) {
  CPed* ped = context ? context->Ped : nullptr;
  if (!IsPlayer(ped)) return true;
  // Counts each completed player tag; the faction stat below is added only when the last one was a
  // territory insult, as the index is -1 otherwise.
  svc::Gameplay().IncrementStat(200, 1.0f);
  // By the faction index: nerds, jocks, preppies, greasers.
  constexpr int32_t kFactionStat[4] = {201, 204, 202, 203};
  const int32_t f = g_playerTagFaction;
  if (f >= 0 && f < 4) svc::Gameplay().IncrementStat(kFactionStat[f], 1.0f);
  return true;
}
