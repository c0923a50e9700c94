/*
 * Answers what the rest of the game asks of the action trees and attribute sets. A set question
 * goes from a model number or name key to a set and reads its fields by offset; without a set the
 * answer is false, zero or null. Prop questions go through the controller the prop-anim holds.
 * BindPropContext points one shared context at the prop being worked on, so it is filled afresh
 * for each prop, and destroying the controller it names clears it. AddActionTreeRef and
 * ReleaseActionTree keep the use count that decides when a streamed tree is dropped.
 */
#include "acttree/action_tree_provider.h"

#include <bit>
#include <cstddef>
#include <new>

#include "acttree/conditions/weapon_condition_hooks.h"
#include "acttree/controller/action_controller.h"
#include "acttree/controller/prop_anim_controller.h"
#include "acttree/controller/prop_state_tracks.h"
#include "acttree/core/prop_track_images.h"
#include "acttree/controller/speech_tracks.h"
#include "acttree/core/registry.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/name_hash.h"
#include "story/schedule/school_period_schedule.h"
#include "world/entities/object.h"
#include "world/entities/object_data.h"
#include "world/entities/prop_anim.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming_kinds.h"
#include "world/streaming/streaming_info.h"
#include "world/streaming/streaming.h"
#include "world/models/ped_model_info.h"
#include "world/models/panim_model_info.h"
#include "acttree/action_tree_services.h"
#include "acttree/core/kind_images.h"
#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/action_node_names.h"
#include "acttree/nodes/butes_sets.h"
#include "services/ped_service.h"
#include "services/pickup_facts.h"
#include "services/school_rule_facts.h"

// The fields of a model's own object set the conditions read.
void ActionTreeProvider::UpdateSpeechHoldSlots() { ::UpdateSpeechHoldSlots(); }

bool ActionTreeProvider::InCombatNode(const CPed* ped) {
  // Hashed once, on the first call, and kept for later ones.
  static const HashID kCombat = ComputeNameHash("Combat");
  ActionController* second = ped ? svc::Peds().PedController(const_cast<CPed*>(ped), 1) : nullptr;
  return second && second->IsPlaying(kCombat, true, true);
}

// Reads the set the model itself carries, with no fallback. On false nothing in out has been
// written.
bool ActionTreeProvider::ObjectFacts(int32_t model, ConditionObjectFacts* out) {
  CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  ObjectButes* set = info ? info->objectButes : nullptr;
  if (!set) return false;
  // Resolve binds the links to other sets, so it comes before WeaponModelIndex is asked.
  set->Resolve();
  out->canPickUp = set->Flag(36);
  out->usableOnBike = set->Flag(41);
  out->twoHanded = set->Flag(42);
  out->firedWhenDropped = set->Flag(43);
  out->inventoryValue = set->I32(100);
  out->throwable = set->Flag(104);
  out->handHeld = set->Flag(105);
  out->ammoWeapon = set->WeaponModelIndex();
  out->sockets[0] = set->Hash(144);
  out->sockets[1] = set->Hash(148);
  out->damageThreshold = set->I32(152);
  return true;
}

namespace {
// Where a pickup's settings and its model's display sit in the attribute sets.
namespace pickup_butes {
// Byte offsets into the set: numbers take four bytes and flags one, which is why 44 and 45 are two
// separate flags.
constexpr uint32_t kRespawns = 24, kRespawnDelay = 28, kExpires = 32, kLifetime = 36, kAmount = 40,
                   kNotRemembered = 44, kRemovedByRemoveAll = 45;
}
namespace pickup_object {
// Some of these offsets are written out again in other methods: 52 in MaxCarried, 24 in
// InventoryFacts, 100 in ObjectFacts, InventoryKind and InventoryFacts. A change of layout has to
// reach them too.
constexpr uint32_t kItemType = 24, kDisplayStyle = 32, kSpins = 37, kCollectOnTouch = 38,
                   kNoVisibilityTest = 39, kDroppable = 40, kDisplayScale = 44, kGlowOffset = 48,
                   kMaxCount = 52, kTiltX = 56, kTiltY = 60, kHeading = 64, kRestingHeight = 68,
                   kDisplayModel = 88, kInventory = 100, kLandingSound = 116, kLandingVolume = 124;
}

// Shared by PickupModel and PickupSettingsKeyed, so settings read the same whether they were
// reached through a model or by name.
void ReadPickupButes(const LaidOutButes& set, PickupSettings* out) {
  using namespace pickup_butes;
  out->respawns = set.Flag(kRespawns);
  out->respawnDelay = set.F32(kRespawnDelay);
  out->expires = set.Flag(kExpires);
  out->lifetime = set.F32(kLifetime);
  out->amount = set.I32(kAmount);
  out->notRemembered = set.Flag(kNotRemembered);
  out->removedByRemoveAll = set.Flag(kRemovedByRemoveAll);
}
}  // namespace

// Fails before touching out when the model has no set. After that out is reset whole, so nothing
// from an earlier model stays in it, and hasSettings tells whether the model also led to a pickup
// set.
bool ActionTreeProvider::PickupModel(int32_t model, PickupModelFacts* out) {
  using namespace pickup_object;
  CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  ObjectButes* set = info ? info->objectButes : nullptr;
  if (!set || !out) return false;
  set->Resolve();
  *out = PickupModelFacts{};
  out->itemType = set->I32(kItemType);
  // Only the value 1 sends the pickup to the inventory, a narrower test than the nonzero one in
  // InventoryFacts.
  out->intoInventory = set->I32(kInventory) == 1;
  out->maxCount = set->I32(kMaxCount);
  out->ammoModel = set->WeaponModelIndex();
  const char* display = set->Name(kDisplayModel);
  // The set names the display model by text. A null or empty name gives -1 without a lookup.
  out->displayModel = display && *display ? CModelInfo::GetModelIndexByName(display) : -1;
  out->displayStyle = set->I32(kDisplayStyle);
  out->glowOffset = set->F32(kGlowOffset);
  // Tilt and heading are stored as whole numbers and become floats here; a stored 90 reads as
  // 90.0.
  out->tilt[0] = static_cast<float>(set->I32(kTiltX));
  out->tilt[1] = static_cast<float>(set->I32(kTiltY));
  out->spins = set->Flag(kSpins);
  out->displayScale = set->F32(kDisplayScale);
  out->restingHeight = set->F32(kRestingHeight);
  out->defaultHeading = static_cast<float>(set->I32(kHeading));
  out->collectOnTouch = set->Flag(kCollectOnTouch);
  out->noVisibilityTest = set->Flag(kNoVisibilityTest);
  out->droppable = set->Flag(kDroppable);
  out->landingSound = set->Name(kLandingSound);
  out->landingVolume = set->I32(kLandingVolume);
  // A model without a pickup set still succeeds, with settings left at their defaults.
  if (const Butes* pickup = set->GetPickupButes()) {
    out->hasSettings = true;
    ReadPickupButes(static_cast<const LaidOutButes&>(*pickup), &out->settings);
  }
  return true;
}

// A null name fails here, before it can reach the hash; a null out is caught by
// PickupSettingsKeyed.
bool ActionTreeProvider::PickupSettingsNamed(const char* name, PickupSettings* out) {
  return name && PickupSettingsKeyed(ComputeNameHash(name), out);
}

bool ActionTreeProvider::PickupSettingsKeyed(HashID name, PickupSettings* out) {
  if (!out) return false;
  // The leading :: is needed: the class has its own FindButes with other parameters, which would
  // hide the free function.
  const Butes* set = ::FindButes(HashIDPath{gNodeName_PickupData, name}, gTypeKey_PickupButes);
  if (!set) return false;
  ReadPickupButes(static_cast<const LaidOutButes&>(*set), out);
  return true;
}

// A broken object switches the prop beside it to a node of the prop's tree;
// the path is relative to that tree.
void ActionTreeProvider::NotifyUsableProp(CEntity* entity, const char* path) {
  if (!entity || !entity->IsPropAnim()) return;
  auto* prop = static_cast<CPropAnim*>(entity);
  // The prop's bank is the root of the search. A path that leads to no node leaves the prop
  // playing what it was.
  if (ActionNode* node = FindActionNode(path, prop->bank)) prop->PlayActionNode(node);
}

// Prop-anims ask of their action controller:
namespace {
// The prop methods below get their controller here, so a null prop and a prop without a controller
// are handled alike: nothing is done, or the answer is null or false.
ActionController* PropController(const CPropAnim* prop) {
  return prop ? prop->controller : nullptr;
}

// Walks the active tracks in list order and stops at the first tag track, so with two of them the
// one nearer the head is read and written. A null controller counts as an empty list.
PropTaggedTrack* FirstTagTrack(const ActionController* c) {
  for (Track* t = c ? c->ActiveTracks.head : nullptr; t; t = t->next)
    if (auto* tag = dynamic_cast<PropTaggedTrack*>(t)) return tag;
  return nullptr;
}
}  // namespace

// Gives null when memory runs out instead of throwing. The caller owns the result and hands it
// back through DestroyPropController.
ActionController* ActionTreeProvider::CreatePropController(CPropAnim*) {
  return new (std::nothrow) ActionController;
}

void ActionTreeProvider::DestroyPropController(CPropAnim*, ActionController* controller) {
  ActionContext& shared = *GetPropActionContext();
  // The shared context may still name this controller. Clearing it before the delete keeps a later
  // user of the context from following a freed pointer; a context that names another controller is
  // left alone.
  if (shared.Controller == controller) shared = ActionContext{};
  delete controller;
}

// Points the shared context at this prop and returns it, or null if the prop has no controller.
// The result describes this prop only until the next bind for another one.
ActionContext* ActionTreeProvider::BindPropContext(CPropAnim* prop) {
  ActionController* c = PropController(prop);
  if (!c) return nullptr;
  ActionContext& shared = *GetPropActionContext();
  // Wiped first, so no field the lines below don't set is carried over from the previous prop.
  shared = ActionContext{};
  shared.Object = prop;
  // This and the next line hand out addresses inside the prop, so the context must not be used for
  // it once the prop is gone.
  shared.Model = &prop->model;
  shared.ActionState = &prop->lastHit;
  shared.SetRootNode(prop->bank);
  // Bound last, when the context is complete, so the controller never sees a half-filled one.
  c->BindContext(&shared);
  return &shared;
}

void ActionTreeProvider::PlayPropNode(CPropAnim* prop, ActionNode* node) {
  if (ActionController* c = PropController(prop); c && node) c->PlayNode(node);
}

void ActionTreeProvider::StopPropController(CPropAnim* prop) {
  if (ActionController* c = PropController(prop)) c->Stop();
}

void ActionTreeProvider::StepPropController(CPropAnim* prop, float seconds) {
  ActionController* c = PropController(prop);
  if (!c) return;
  // Runs before the hit timers age. With a step of 0.05, a HitTime of 0 is still 0 during this
  // update and 0.05 by the time the due tracks start. A timer at -1 is skipped, since adding to it
  // would turn the mark into an ordinary time.
  c->Update(seconds);
  // The hit timers age as a ped's do, so a hit reads as new for one step only.
  for (float* t : {&prop->lastHit.HitTime, &prop->lastHit.SecondHitTime})
    if (*t != -1.0f) *t += seconds;
  c->StartDueTracks(seconds, false);
}

// Choosing a child needs a context to test against, so a controller not yet bound gives null, as
// does a null bank.
ActionNode* ActionTreeProvider::ChoosePropChild(CPropAnim* prop, ActionNode* bank) {
  ActionController* c = PropController(prop);
  return c && c->Context && bank ? bank->SelectPlayable(c->Context) : nullptr;
}

// With no root given the path must be a full one, unlike the relative path NotifyUsableProp takes.
ActionNode* ActionTreeProvider::BankAtPath(const char* path) {
  return FindActionNode(path, nullptr);
}

bool ActionTreeProvider::PropIsPlaying(const CPropAnim* prop, const char* name) {
  const ActionController* c = PropController(prop);
  return c && c->IsPlayingName(name, true, true);
}

ActionNode* ActionTreeProvider::PropCurrentNode(const CPropAnim* prop) {
  const ActionController* c = PropController(prop);
  return c ? c->CurrentNode : nullptr;
}

// A kept tag is its tag track's texture key. The screen effects keep it as a float, so the key's
// bits travel in one unchanged: a key is below 2^31 and never reads as the unset -1.
bool ActionTreeProvider::PropTaggedTrackValue(const CPropAnim* prop, float& value) {
  const ActionController* c = PropController(prop);
  // An active tag track is not enough: the tag is reported only while the "Tagged" node plays. On
  // false, value keeps what the caller put there.
  if (!c || !c->IsPlayingName("Tagged", true, true)) return false;
  const PropTaggedTrack* tag = FirstTagTrack(c);
  if (!tag) return false;
  // Only the type changes, not the bits: key 0x3F800000 travels as 1.0. The float -1 is
  // 0xBF800000, with the top bit set, so a key below 2^31 can't match it.
  value = std::bit_cast<float>(tag->Image().Get<HashID>(offsetof(PropTaggedTrackImage, tagKey)));
  return true;
}

void ActionTreeProvider::SetPropFirstTrackValue(CPropAnim* prop, float value) {
  // -1 is the unset mark, so there is no key to put back and the track keeps its own.
  if (value == -1.0f) return;
  // The reverse of PropTaggedTrackValue, but without its test for "Tagged": whichever tag track
  // comes first gets the key, and with none nothing is written.
  if (PropTaggedTrack* tag = FirstTagTrack(PropController(prop)))
    tag->Image().Set<HashID>(offsetof(PropTaggedTrackImage, tagKey), std::bit_cast<HashID>(value));
}

// The model records ask of the attribute sets:
void* ActionTreeProvider::FindButes(const HashID* path, int32_t count, HashID type) {
  // What the pointer leads to depends on type: the set itself for object sets, a record built from
  // the set for the other kinds it serves. The caller must cast to match.
  return FindButesForModels(path, count, type);
}

ObjectButes* ActionTreeProvider::DefaultObjectButes() { return GetDefaultObjectButes(); }

int32_t ActionTreeProvider::ObjectButesSize() {
  // The size of the data image, not of the ObjectButes class.
  return static_cast<int32_t>(sizeof(ObjectButesImage));
}

int32_t ActionTreeProvider::ProjectileButesSize() {
  return static_cast<int32_t>(sizeof(ProjectileButesImage));
}

// The prop model records ask of the action trees:
bool ActionTreeProvider::ActionNodeAt(const char* path, void*& node) {
  // The return value says nothing about the search: a path without a node gives true with node set
  // to null, so callers must test node.
  node = FindActionNode(path, nullptr);
  return true;
}

void ActionTreeProvider::UnlinkActionTreeBank(void* bank) {
  ::UnlinkActionTreeBank(static_cast<ActionNode*>(bank));
}

// A streamed tree goes whole and its slot forgets it, or the slot would point
// at freed nodes; any other branch leaves the hierarchy as its tree allows.
void ActionTreeProvider::UnloadBank(void* bank) {
  auto* node = static_cast<ActionNode*>(bank);
  // An unlink that returns true has already dealt with a whole streamed tree. Deleting after it
  // would free the same nodes twice, so the delete below is for the other branches.
  if (!node || ::UnlinkActionTreeBank(node)) return;
  DeleteActionTree(node);
}

// The school schedule asks: the periods' sets are one in each child group of
// "TimeCycle" / "TimePeriods".
namespace {
HashIDPath PeriodsPath() {
  // Static, so the keys are hashed once and outlive the path returned from here.
  static const HashID keys[] = {ComputeNameHash("TimeCycle"), ComputeNameHash("TimePeriods")};
  return HashIDPath(2, keys);
}
}  // namespace

int32_t ActionTreeProvider::TimePeriodCount() { return CountButesGroups(PeriodsPath()); }

bool ActionTreeProvider::TimePeriod(int32_t index, TimePeriodRecord& out) {
  // Needed before the cast: -1 would become 4294967295 as an unsigned index.
  if (index < 0) return false;
  const Butes* b =
      FindButesInGroup(PeriodsPath(), static_cast<uint32_t>(index), gTypeKey_TimePeriodButes);
  if (!b) return false;
  const auto* p = static_cast<const TimePeriodButes*>(b);
  // Filled by position, so this order must follow the order of the fields in TimePeriodRecord.
  out = {p->Name(),        p->StartFunction(), p->EndFunction(), p->StartHour(),
         p->StartMinute(), p->EndHour(),       p->EndMinute(),   p->Type()};
  return true;
}

bool ActionTreeProvider::TimeCycle(TimeCycleRecord& out) {
  // There is one cycle, read from the default set, so no path or index is needed.
  const Butes* b = GetDefaultButes(ButesType::TimeCycleButes);
  if (!b) return false;
  const auto* c = static_cast<const TimeCycleButes*>(b);
  out = {c->DaysInCycle(), c->Script()};
  return true;
}

// The school rules ask: each rule is the "PunishmentButes" set of one child group of
// "Punishment".
namespace {
HashIDPath PunishmentPath() {
  static const HashID key = ComputeNameHash("Punishment");
  return HashIDPath(1, &key);
}

// Accepts the result of a lookup as it comes: a null set gives false and leaves out unchanged,
// which lets both callers skip their own test.
bool ReadPunishmentRule(const Butes* b, PunishmentRuleRecord& out) {
  if (!b) return false;
  const auto* p = static_cast<const LaidOutButes*>(b);
  out.stimulusType = p->I32(24);
  out.cap = p->I32(28);
  // The two flags sit in neighbouring bytes, 32 and 33, and are stored as plain 1 or 0.
  out.witnessed = p->Flag(32) ? 1 : 0;
  out.highRisk = p->Flag(33) ? 1 : 0;
  out.victimFilter = p->I32(36);
  out.points = p->I32(40);
  out.textKey = p->Name(44);
  return true;
}
}  // namespace

// Either pointer may be null when the caller wants just one of the factors.
bool ActionTreeProvider::ObjectPunishmentFactors(int32_t model, float* punishment, float* carry) {
  constexpr uint32_t kPunishmentFactor = 108, kCarryFactor = 112;
  const ObjectButes* set = CModelInfo::GetObjectButes(model);
  if (!set) return false;
  if (punishment) *punishment = set->F32(kPunishmentFactor);
  if (carry) *carry = set->F32(kCarryFactor);
  return true;
}

int32_t ActionTreeProvider::PunishmentRuleCount() { return CountButesGroups(PunishmentPath()); }

bool ActionTreeProvider::PunishmentRule(int32_t index, PunishmentRuleRecord& out) {
  if (index < 0) return false;
  return ReadPunishmentRule(
      FindButesInGroup(PunishmentPath(), static_cast<uint32_t>(index), gTypeKey_PunishmentButes),
      out);
}

bool ActionTreeProvider::NamedPunishmentRule(const char* name, PunishmentRuleRecord& out) {
  if (!name) return false;
  // The name is that of the child group holding the rule, not of the set inside it.
  return ReadPunishmentRule(
      FindButesByGroupName(PunishmentPath(), ComputeNameHash(name), gTypeKey_PunishmentButes), out);
}

bool ActionTreeProvider::AddButesReloadCallback(void (*function)(void*)) {
  // Registered with null data, and RemoveButesReloadCallback passes the same null so that the pair
  // matches. Unlike RegisterButesReload, this does not look for an earlier entry.
  AddButesCallback(function, nullptr);
  return true;
}

void ActionTreeProvider::RemoveButesReloadCallback(void (*function)(void*)) {
  RemoveButesCallback(function, nullptr);
}

namespace {
// The callback list calls functions that take a data pointer. A reload function without parameters
// travels as that pointer and is turned back into a function here.
void CallPlainReload(void* function) { reinterpret_cast<void (*)()>(function)(); }
}  // namespace

// An owner registering again at a second start-up keeps one entry.
void ActionTreeProvider::RegisterButesReload(void (*reload)()) {
  if (!reload) return;
  void* data = reinterpret_cast<void*>(reload);
  // Both halves must match. Plain reloads share CallPlainReload as their function, so comparing
  // that alone would take a second owner's reload for the first one's.
  for (const ButesCallback* c = ButesCallbackList(); c; c = c->next)
    if (c->function == CallPlainReload && c->data == data) return;
  AddButesCallback(CallPlainReload, data);
}

namespace {
const CPAnimModelInfo* PropAnimInfo(int32_t model) {
  CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  // The kind is tested before the cast, because the fields read through the result exist only in
  // prop-anim records.
  return info && info->kind == kModelInfoPAnim ? static_cast<const CPAnimModelInfo*>(info)
                                               : nullptr;
}
}  // namespace

// The definition's second flag: the first is the drawing flag.
bool ActionTreeProvider::PropAnimNonSolid(int32_t model) {
  const CPAnimModelInfo* info = PropAnimInfo(model);
  return info && info->flagB;
}

float ActionTreeProvider::PropAnimDrawDistance(int32_t model) {
  const CPAnimModelInfo* info = PropAnimInfo(model);
  return info ? info->GetDrawDistance() : 0.0f;
}

bool ActionTreeProvider::PropIsDoor(const CEntity* prop) {
  const CPAnimModelInfo* info =
      prop && prop->IsPropAnim() ? PropAnimInfo(prop->modelIndex) : nullptr;
  return info && info->IsDoor();
}

// A ped model's tree file, or the one its prop Butes name for a prop-anim model.
const char* ActionTreeProvider::ModelTreeFileName(const CEntity* entity) {
  CBaseModelInfo* info = entity ? CModelInfo::GetModelInfo(entity->modelIndex) : nullptr;
  if (!info) return nullptr;
  if (info->kind == kModelInfoPed) {
    const char* file = static_cast<const CPedModelInfo*>(info)->treeFile;
    return file[0] ? file : nullptr;
  }
  if (info->kind != kModelInfoPAnim) return nullptr;
  const PropButes* butes = static_cast<const CPAnimModelInfo*>(info)->GetPropButes();
  return butes && butes->actionTreeFile && butes->actionTreeFile[0] ? butes->actionTreeFile
                                                                    : nullptr;
}

void ActionTreeProvider::AddActionTreeRef(int32_t index) {
  if (index < 0 || index >= kStreamActionTreeCount) return;
  // Only counts the use; no streaming request is made here.
  ActTreeRefPoolSetUses(index, ActTreeRefPoolUses(index) + 1);
}

// The last hold gone, the tree leaves streaming and its loaded bank goes with it.
void ActionTreeProvider::ReleaseActionTree(int32_t index) {
  if (index < 0 || index >= kStreamActionTreeCount) return;
  const int32_t uses = ActTreeRefPoolUses(index);
  // A release without a matching hold stops here, so the count can't fall below zero.
  if (uses <= 0) return;
  ActTreeRefPoolSetUses(index, uses - 1);
  // The count from before the release decides: 2 drops to 1 and the tree stays, 1 drops to 0 and
  // it goes.
  if (uses != 1) return;
  CStreaming::RemoveModel(kStreamFirstActionTree + index);
  CModelInfo::UnbindPropActionTree(index);
}

// Zero stands for no key: a null entity, another kind of entity, an object without a record or a
// prop-anim without attributes.
HashID ActionTreeProvider::ObjectClassKey(const CEntity* entity) {
  if (!entity) return 0;
  if (entity->IsObject()) {
    const CObjectDataRecord* record = static_cast<const CObject*>(entity)->record;
    return record ? record->attributeKey : 0;
  }
  if (!entity->IsPropAnim()) return 0;
  PropAttributes attributes;
  return static_cast<const CPropAnim*>(entity)->AttributesOf(attributes) ? attributes.classKey : 0;
}

// The player and ped commands ask: a model's object attribute set (the shared default set for a
// model without one).
int32_t ActionTreeProvider::MaxCarried(int32_t model) {
  constexpr uint32_t kMaxCarried = 52;
  const ObjectButes* set = CModelInfo::GetObjectButes(model);
  return set ? set->I32(kMaxCarried) : 0;
}

// A weapon a ped's statistics hand it binds its projectile, linked model and pickup sets now.
void ActionTreeProvider::ResolveWeaponButes(CPed*, int32_t weapon) {
  if (weapon < 0) return;
  // Does ahead of time what ObjectFacts, PickupModel and InventoryFacts do on their own before
  // reading.
  if (ObjectButes* set = CModelInfo::GetObjectButes(weapon)) set->Resolve();
}

// Where the store's two text keys sit in an object set.
bool ActionTreeProvider::StoreTexts(int32_t model, const char** name, const char** description) {
  // Either output may be null; with a set found, the call still succeeds.
  constexpr uint32_t kStoreName = 72, kStoreDescription = 76;
  const ObjectButes* set = CModelInfo::GetObjectButes(model);
  if (!set) return false;
  if (name) *name = set->Name(kStoreName);
  if (description) *description = set->Name(kStoreDescription);
  return true;
}

int32_t ActionTreeProvider::WeaponClassFlags(int32_t model) {
  constexpr uint32_t kThrowable = 104;
  constexpr uint32_t kHandHeld = 105;
  const ObjectButes* set = CModelInfo::GetObjectButes(model);
  if (!set) return 0;
  // Bit 1 is throwable and bit 2 hand-held, so a weapon that is both gives 3.
  return (set->Flag(kThrowable) ? 1 : 0) | (set->Flag(kHandHeld) ? 2 : 0);
}

int32_t ActionTreeProvider::InventoryKind(int32_t model) {
  constexpr uint32_t kInventoryKind = 100;
  const ObjectButes* set = CModelInfo::GetObjectButes(model);
  return set ? set->I32(kInventoryKind) : 0;
}

// A slot is allowed by either of two values: inventory 0 with object kind 1 passes, inventory 0
// with kind 2 does not. On false neither output is written.
bool ActionTreeProvider::InventoryFacts(int32_t model, bool* mayHaveSlot, int32_t* ammoModel) {
  constexpr uint32_t kObjectKind = 24;
  constexpr uint32_t kInventoryValue = 100;
  ObjectButes* set = CModelInfo::GetObjectButes(model);
  if (!set) return false;
  set->Resolve();
  *mayHaveSlot = set->I32(kInventoryValue) != 0 || set->I32(kObjectKind) == 1;
  *ammoModel = set->WeaponModelIndex();
  return true;
}
