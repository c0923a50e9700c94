/*
 * Moves props between the world, a ped's hand and the sockets of the held prop. The tracks do
 * their work in Start and pass results through the ped's state: PropPickupTrack sets the desired
 * prop, PropAttachTrack puts it in the hand, and PropDetachTrack empties the hand but leaves the
 * released model desired, which PropSpawnTrack can turn into a pickup. PropSetDesiredTrack writes
 * a separate weapon request, which PropGetDesiredTrack takes over as the desired prop. Without a
 * ped, Start stores the context and returns true with nothing else done.
 */
#include "acttree/controller/prop_hold_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/pickup_facts.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/entities/entity.h"
#include "world/models/model_info.h"

namespace {

// Model 0 counts as empty as well as -1, so a zeroed model field is not taken for a prop.
bool NoProp(int32_t model) { return model == -1 || model == 0; }

CPed* PedOf(const ActionContext* c) { return c ? c->Ped : nullptr; }

int32_t DesiredPropOf(CPed* ped, int32_t* hits) {
  int32_t model = -1, h = 0;
  // A failed query may have touched the outputs, so both are set back to "no prop, no hits".
  if (!svc::Peds().DesiredProp(ped, &model, &h)) model = -1, h = 0;
  if (hits) *hits = h;
  return model;
}

HeldWeaponFacts HeldOf(CPed* ped) {
  HeldWeaponFacts f;
  // Facts left half filled by a failed query are dropped, so callers see the default facts for a
  // ped without a weapon.
  if (!ped || !svc::Weapons().HeldWeapon(ped, &f)) f = HeldWeaponFacts{};
  return f;
}

bool IsModelNamed(int32_t model, const char* name) {
  // The sign test keeps a missing model, -1, from matching whatever a failed name lookup returns.
  return model >= 0 && model == CModelInfo::GetModelIndexByName(name);
}

// Each track image has its own layout, so the caller passes the offsets of its three socket
// fields.
PropSockets SocketsAt(const Track& t, uint32_t holder, uint32_t prop, uint32_t fromButes) {
  PropSockets s;
  s.holderSocket = t.Image().Get<HashID>(holder);
  s.propSocket = t.Image().Get<HashID>(prop);
  s.fromButes = t.Image().Get<uint8_t>(fromButes) != 0;
  return s;
}

void PlayAttachSound(int32_t model) {
  const ObjectButes* b = CModelInfo::GetObjectButes(model);
  if (const char* name = b ? b->TextField(object_butes::kAttachSound) : nullptr)
    svc::Audio().PlaySound2D(name);
}

// The "ProjectileButes" set the track names, else the model's own.
ProjectileButes* ThrowButes(HashID named, int32_t model) {
  // A name that finds no set gives that lookup's result; it does not fall back to the model's own
  // set.
  if (named != 0) return FindProjectileButes(named);
  ObjectButes* b = model >= 0 ? CModelInfo::GetObjectButes(model) : nullptr;
  if (!b) return nullptr;
  // The model's butes are resolved before their projectile set is asked for.
  b->Resolve();
  return b->GetProjectileButes();
}

}  // namespace

// Gives -1 for a null entity, an entity without a model and an unknown socket alike, so callers
// need just one test for a negative index.
int32_t FindEntitySocket(const CEntity* entity, HashID key) {
  const AM_RenObj* model = entity ? entity->animModel : nullptr;
  int32_t index = -1;
  if (!model || !model->model || !FindModelSocket(model->model, key, &index)) return -1;
  return index;
}

namespace {
PropHoldCounts g_holdCounts;
}  // namespace

PropHoldCounts GetPropHoldCounts() { return g_holdCounts; }
void ResetPropHoldCounts() { g_holdCounts = PropHoldCounts{}; }
void CountPropReleased() { ++g_holdCounts.released; }

// --- Taking and holding ---------------------------------------------------------------

bool PropPickupTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  if (!ped) return true;
  CEntity* object = svc::Peds().ContactObject(ped);
  int32_t model = -1, hits = 0, handle = -1, slot = -1;
  // A live thrown object is tested for first and leaves the weapons' projectile slots. It carries
  // no hit count, so hits stays 0 on this path.
  if (object && svc::Weapons().ProjectileSlotOf(object, &slot)) {
    svc::Weapons().RemoveProjectileEntity(object);
    model = object->modelIndex;
    if (IsModelNamed(model, "RBandBall"))
      svc::Weapons().AddAmmo(ped, model, 1, svc::Peds().IsPlayerPed(svc::Peds().PedEntity(ped)));
  } else if (object && object->IsObject() &&
             svc::Gameplay().PickupOfObject(object, &handle, &model, &hits)) {
    int32_t wanted = -1;
    // A ped sent to fetch one pickup must not take another. If the objective wants handle 7 and
    // the ped touches 9, the model goes back to -1, the pickup is not collected and the objective
    // stays. If the handles match, the objective is done and is removed.
    if (svc::AI().PickupObjective(ped, &wanted)) {
      if (wanted != handle)
        model = -1, hits = 0;
      else
        svc::AI().RemoveCurrentObjective(ped);
    }
    if (model != -1) svc::Gameplay().CollectPickup(handle, ped);
  }
  if (model != -1) ++g_holdCounts.pickedUp;
  // Runs on the empty path too: touching nothing usable clears the desired prop, so a following
  // attach does not hang an old one.
  svc::Peds().SetDesiredProp(ped, model, model == -1 ? 0 : hits);
  return true;
}

PropAttachTrack::PropAttachTrack() : ContextTrack(sizeof(PropAttachTrackImage)) {
  Image().Set<uint8_t>(offsetof(PropAttachTrackImage, setTree), 1);
}

bool PropAttachTrack::Start(ActionContext* context) {
  using Img = PropAttachTrackImage;
  m_context = context;
  CPed* ped = PedOf(context);
  int32_t hits = 0;
  const int32_t model = ped ? DesiredPropOf(ped, &hits) : -1;
  // Stops before the sound and the tree change, so an attach with nothing desired leaves the ped's
  // tree alone.
  if (NoProp(model)) return true;
  const PropSockets at = SocketsAt(*this, offsetof(Img, pedSocket), offsetof(Img, propSocket),
                                   offsetof(Img, useButesSockets));
  svc::Weapons().HoldProp(ped, model, hits, at);
  if (Image().Get<uint8_t>(offsetof(Img, playSound))) PlayAttachSound(model);
  const ObjectButes* b = CModelInfo::GetObjectButes(model);
  const char* path = b ? b->TextField(object_butes::kTreePath) : nullptr;
  if (Image().Get<uint8_t>(offsetof(Img, setTree)) && path) {
    // The root changes just when the prop's tree is found. The mark set with it is what
    // PropDetachTrack tests before restoring the ped's own root, so the two must be set together.
    if (ActionNode* node = FindActionNode(path, nullptr)) {
      context->SetRootNode(node);
      context->RootOverridden = 1;
    }
  }
  return true;
}

bool PropAttachExTrack::Start(ActionContext* context) {
  using Img = PropAttachExTrackImage;
  m_context = context;
  CPed* ped = PedOf(context);
  int32_t first = 0, last = 0;
  if (!ped || !svc::Weapons().WeaponModelRange(&first, &last)) return true;
  // The search is limited to the range of weapon models, so a key that names another sort of model
  // finds nothing there.
  const int32_t model =
      CModelInfo::FindModelInRange(Image().Get<HashID>(offsetof(Img, model)), first, last);
  if (NoProp(model)) return true;
  PropSockets at = SocketsAt(*this, offsetof(Img, pedSocket), offsetof(Img, propSocket),
                             offsetof(Img, useButesSockets));
  at.zeroIsRoot = true;
  const bool byModel = Image().Get<uint8_t>(offsetof(Img, findByModel)) == 1;
  // The sound depends on the hanging having worked, unlike in PropAttachTrack, which does not look
  // at a result.
  if (svc::Weapons().HangExtraProp(ped, model, byModel, at) &&
      Image().Get<uint8_t>(offsetof(Img, playSound)))
    PlayAttachSound(model);
  return true;
}

bool PropSetSocketTrack::Start(ActionContext* context) {
  using Img = PropSetSocketTrackImage;
  m_context = context;
  CPed* ped = PedOf(context);
  if (!ped || NoProp(HeldOf(ped).model)) return true;
  svc::Weapons().MoveHeldProp(ped,
                              SocketsAt(*this, offsetof(Img, pedSocket), offsetof(Img, propSocket),
                                        offsetof(Img, useButesSockets)));
  return true;
}

// --- Letting go -----------------------------------------------------------------------

PropDetachTrack::PropDetachTrack() : ContextTrack(sizeof(PropDetachTrackImage)) {
  Image().Set<uint8_t>(offsetof(PropDetachTrackImage, restoreTree), 1);
}

bool PropDetachTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  if (!ped) return true;
  // A prop that may not be dropped stays in the hand: just the desired prop is cleared, and the
  // held weapon and the tree root are not touched.
  if (!svc::Peds().PropDroppable(ped)) {
    svc::Peds().SetDesiredProp(ped, -1, 0);
    return true;
  }
  // The held model has to be read before ResetHeldWeapon empties the hand. It is then stored as
  // the desired prop with 0 hits, so that later tracks still know what was let go.
  const int32_t held = HeldOf(ped).model;
  if (!NoProp(held)) ++g_holdCounts.released;
  svc::Peds().SetDesiredProp(ped, held, 0);
  svc::Weapons().ResetHeldWeapon(ped);
  if (Image().Get<uint8_t>(offsetof(PropDetachTrackImage, restoreTree)) && context->RootOverridden)
    svc::Peds().RestoreTreeRoot(ped);
  return true;
}

bool PropDetachExTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  if (ped && svc::Peds().PropDroppable(ped))
    svc::Weapons().DropExtraProps(ped, Image().Get<HashID>(offsetof(PropKeyTrackImage, key)));
  return true;
}

// --- Props hung on the held prop ------------------------------------------------------

bool PropRemoveAttachmentTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context))
    svc::Weapons().RemoveHeldSubProp(ped, Image().Get<HashID>(offsetof(PropKeyTrackImage, key)));
  return true;
}

bool PropAttachToPropTrack::Start(ActionContext* context) {
  using Img = PropAttachToPropTrackImage;
  m_context = context;
  CPed* ped = PedOf(context);
  if (!ped) return true;
  const int32_t model =
      CModelInfo::GetWeaponModelIndexByHash(Image().Get<HashID>(offsetof(Img, model)));
  if (NoProp(model)) return true;
  // The set named by the track goes first, and the model's own serves when none is named; the
  // result may be null and is handed on as it is.
  ProjectileButes* butes = ThrowButes(Image().Get<HashID>(offsetof(Img, projectileButes)), model);
  PropSockets at;
  at.holderSocket = Image().Get<HashID>(offsetof(Img, holderSocket));
  at.propSocket = Image().Get<HashID>(offsetof(Img, ownSocket));
  svc::Weapons().AttachHeldSubProp(ped, model, at, butes);
  return true;
}

PropScatterAttachmentTrack::PropScatterAttachmentTrack()
    : ContextTrack(sizeof(PropScatterAttachmentTrackImage)) {
  // With this default a positive charge comes out as 0: a charge of 0.5 gives -0.5, which the
  // clamp in Start raises to 0.
  Image().Set<float>(offsetof(PropScatterAttachmentTrackImage, chargeScale), -1.0f);
}

bool PropScatterAttachmentTrack::Start(ActionContext* context) {
  using Img = PropScatterAttachmentTrackImage;
  m_context = context;
  CPed* ped = PedOf(context);
  CEntity* body = ped ? svc::Peds().PedEntity(ped) : nullptr;
  if (!body) return true;
  const bool held = Image().Get<uint8_t>(offsetof(Img, heldProp)) != 0;
  const HashID socket = Image().Get<HashID>(offsetof(Img, socket));
  ScatterPropFacts q;
  // Nothing has been changed so far, so a ped with no prop to scatter keeps its desired prop and
  // the count.
  if (!svc::Weapons().ScatterCandidate(ped, held, socket, &q)) return true;
  // The scaled charge is held to 0..1: a charge of 0.4 at scale 2 gives 0.8, and at scale 3 the
  // 1.2 is cut to 1.
  const float charge =
      std::clamp(q.charge * Image().Get<float>(offsetof(Img, chargeScale)), 0.0f, 1.0f);
  Image().Set<float>(offsetof(Img, charge), charge);
  Image().Set<float>(offsetof(Img, distance), held ? q.maxAimDistance : 1.0f);

  const CMatrix& m = body->GetMatrix();
  // Without a launch point from the weapons, the prop starts one unit up the body's own up axis
  // from its origin.
  const CVector launch = q.hasLaunch ? q.launch : TransformPoint(m, CVector(0.0f, 0.0f, 1.0f));
  const CVector forward = m.forward;
  CVector aim = launch + forward;
  const float side = Image().Get<float>(offsetof(Img, aimSide));
  const float along = Image().Get<float>(offsetof(Img, aimAlong));
  // Both offsets are measured in the flat plane from the forward direction. With forward (0, 1,
  // 0), side 0.5 and along 2, r is (1, 0, 0) and the aim ends at launch + (0.5, 3, 0): one unit
  // was there already and along adds two.
  if (side != 0.0f || along != 0.0f) {
    CVector d = aim - launch;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) d = forward;
    d.z = 0.0f;
    const float h = std::sqrt(d.x * d.x + d.y * d.y);
    CVector r(d.y, -d.x, 0.0f);  // d x up
    // A body facing straight up or down has no flat direction, so r stays zero instead of being
    // divided by zero.
    if (h > 0.0f) r = r * (1.0f / h);
    aim = aim + r * (h * side) + d * along;
  }

  bool reset = true;
  if (held) {
    const bool droppable = svc::Peds().PropDroppable(ped);
    // A droppable prop stays desired after it is thrown, as in PropDetachTrack; otherwise the
    // desired prop is cleared. The same answer goes to ScatterProp as its reset argument, which
    // stays true for a prop that is not the held one.
    svc::Peds().SetDesiredProp(ped, droppable ? q.model : -1, 0);
    reset = droppable;
  }
  ProjectileButes* butes = ThrowButes(Image().Get<HashID>(offsetof(Img, projectileButes)), q.model);

  ProjectileLaunch p;
  p.position = launch;
  p.velocity = ComputeLaunchVelocity(launch, aim, charge, butes, nullptr);
  p.butes = butes;
  p.charge = charge;
  p.carryFireEffect = true;
  // A start time of 0 means that no clock was running. Otherwise the time already spent in the
  // hand goes along: started at 1200 and thrown at 3700 gives 2500 ms.
  p.heldMs =
      q.lifeStartTime != 0 ? static_cast<int32_t>(CFrameTimer::m_gameTimeMs - q.lifeStartTime) : 0;
  PedFireFacts facts;
  // The lifetime is turned from seconds into milliseconds, 2.5 becoming 2500; without the facts,
  // the launch keeps its default.
  if (svc::Peds().FireFacts(ped, &facts))
    p.lifetimeMs = static_cast<int32_t>(facts.projectileLifetime * 1000.0f);
  svc::Weapons().ScatterProp(ped, held, socket, reset, p);
  ++g_holdCounts.released;
  return true;
}

// --- The desired prop -----------------------------------------------------------------

PropSetDesiredTrack::PropSetDesiredTrack() : ContextTrack(sizeof(PropSetDesiredTrackImage)) {
  SetStartTime(-1.0f);
}

bool PropSetDesiredTrack::Start(ActionContext* context) {
  using Img = PropSetDesiredTrackImage;
  m_context = context;
  CPed* ped = PedOf(context);
  if (!ped) return true;
  // A value of its own is needed because -1 is a valid choice here: it asks for empty hands.
  int32_t model = -2;  // not chosen yet
  if (Image().Get<uint8_t>(offsetof(Img, fromTarget))) {
    CEntity* target = nullptr;
    // The system's target goes before the best target. A target that is no ped, or holds nothing,
    // leaves the model unchosen, so the track's own key decides below.
    if (!svc::Weapons().SystemTarget(ped, &target) || !target)
      target = svc::Weapons().BestTarget(ped);
    CPed* other = target && target->IsPed() ? svc::Peds().PedOf(target) : nullptr;
    const int32_t theirs = other ? HeldOf(other).model : -1;
    if (theirs != -1) model = theirs;
  } else if (Image().Get<uint8_t>(offsetof(Img, fromGrapplePartner))) {
    CPed* partner = svc::Peds().GrapplePartner(ped);
    const int32_t theirs = partner ? HeldOf(partner).model : -1;
    if (theirs != -1) model = theirs;
  }
  if (model == -2) {
    static const HashID noWeapon = ComputeNameHash("NoWeapon");
    const HashID key = Image().Get<HashID>(offsetof(Img, model));
    model = key == noWeapon ? -1 : CModelInfo::GetWeaponModelIndexByHash(key);
  }
  // Writes the request and not the desired prop, so nothing changes in the desired slot until
  // PropGetDesiredTrack takes it over.
  svc::Peds().SetWeaponRequest(ped, model);
  if (Image().Get<uint8_t>(offsetof(Img, updateHud))) svc::Hud().SelectHudWeapon(model);
  return true;
}

PropGetDesiredTrack::PropGetDesiredTrack() : ContextTrack(sizeof(PropContextTrackImage)) {
  SetStartTime(-1.0f);
}

bool PropGetDesiredTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) {
    int32_t hits = 0;
    // The hits are read first because SetDesiredProp replaces model and hits together; the newly
    // desired model takes over the count of the old one.
    DesiredPropOf(ped, &hits);
    svc::Peds().SetDesiredProp(ped, svc::Peds().TakeWeaponRequest(ped), hits);
  }
  return true;
}

PropSetInTransitionTrack::PropSetInTransitionTrack() : ContextTrack(sizeof(PropKeyTrackImage)) {
  SetStartTime(-1.0f);
}

bool PropSetInTransitionTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) {
    int32_t hits = 0;
    DesiredPropOf(ped, &hits);
    // Sets the desired prop straight from the track's key, past the weapon request, and keeps the
    // current hit count.
    svc::Peds().SetDesiredProp(ped,
                               CModelInfo::GetWeaponModelIndexByHash(
                                   Image().Get<HashID>(offsetof(PropKeyTrackImage, key))),
                               hits);
  }
  return true;
}

// --- Back into the world --------------------------------------------------------------

PropSpawnTrack::PropSpawnTrack() : ContextTrack(sizeof(PropSpawnTrackImage)) {
  SetStartTime(-1.0f);
  Image().Set<HashID>(offsetof(PropSpawnTrackImage, socket), ComputeNameHash("NONE"));
}

bool PropSpawnTrack::Start(ActionContext* context) {
  using Img = PropSpawnTrackImage;
  m_context = context;
  CPed* ped = PedOf(context);
  CEntity* body = ped ? svc::Peds().PedEntity(ped) : nullptr;
  if (!body) return true;
  // Half a unit above the ped's position is the fallback when the socket is not found or its
  // position cannot be had; a result of 0 from GetSocketPosition means success.
  CVector at = body->GetPosition() + CVector(0.0f, 0.0f, 0.5f);
  const int32_t socket = FindEntitySocket(body, Image().Get<HashID>(offsetof(Img, socket)));
  CVector placed;
  if (socket >= 0 && AM_Manager::GetSocketPosition(body->animModel, socket, &placed, nullptr) == 0)
    at = placed;
  PickupSettings settings;
  const HashID named = Image().Get<HashID>(offsetof(Img, pickupData));
  const bool found = named != 0 && svc::ActionTrees().PickupSettingsKeyed(named, &settings);
  // The model comes from the desired prop, not from the hand, so this still works after
  // PropDetachTrack has emptied it.
  const int32_t model = DesiredPropOf(ped, nullptr);
  if (NoProp(model)) return true;
  // Settings are passed just when the named data was found, so the pickup code sees null rather
  // than a default set.
  svc::Gameplay().DropPropPickup(model, at, found ? &settings : nullptr,
                                 svc::Weapons().HeldWeaponHits(ped));
  return true;
}
