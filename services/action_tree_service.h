#pragma once
// What the rest of the game asks of the action trees, their controllers and attribute sets
// (`acttree/`). Its provider: acttree/action_tree_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class ActionTreeService {
 public:
  virtual ~ActionTreeService() = default;

  // Region streaming asks of the prop attribute sets:
  // A prop-anim model that is not solid is not asked for by position.
  virtual bool PropAnimNonSolid(int32_t /*model*/) { return false; }
  virtual float PropAnimDrawDistance(int32_t /*model*/) { return 0.0f; }
  // The speech manager asks, every frame: speakers held after their lines whose holds ran out
  // are let go or silenced.
  virtual void UpdateSpeechHoldSlots() {}
  // A bump between peds asks:
  // The ped's main controller plays one of the two bump-proof nodes.
  virtual bool IsBumpProof(const CPed* /*ped*/) { return false; }

  // A ped handed the weapons its statistics name asks:
  // Resolves the attribute sets the ped's new weapon names.
  virtual void ResolveWeaponButes(CPed* /*ped*/, int32_t /*weapon*/) {}

  // A hit on a ped asks:
  // The ped's override controller plays "Combat" or below it.
  virtual bool InCombatNode(const CPed* /*ped*/) { return false; }
  // The weapon, prop and hit conditions ask: the fields of a model's own object attribute set;
  // false when the model has none.
  virtual bool ObjectFacts(int32_t /*model*/, ConditionObjectFacts*) { return false; }
  // Objects ask:
  // A usable prop tied to a broken model plays the path on its controller.
  virtual void NotifyUsableProp(CEntity* /*prop*/, const char* /*path*/) {}
  // The world's entities ask:
  // The attribute key of an object's data record or a prop-anim's Butes (0: none).
  virtual HashID ObjectClassKey(const CEntity* /*entity*/) { return 0; }

  // Prop-anims ask of their action controller:
  // Created and destroyed with the prop; null: the prop plays nothing.
  virtual ActionController* CreatePropController(CPropAnim* /*prop*/) { return nullptr; }
  virtual void DestroyPropController(CPropAnim* /*prop*/, ActionController* /*controller*/) {}
  // Makes the prop the current action context and returns it.
  virtual ActionContext* BindPropContext(CPropAnim* /*prop*/) { return nullptr; }
  virtual void PlayPropNode(CPropAnim* /*prop*/, ActionNode* /*node*/) {}
  virtual void StopPropController(CPropAnim* /*prop*/) {}
  virtual void StepPropController(CPropAnim* /*prop*/, float /*seconds*/) {}
  // The bank's playable child chosen by its conditions; null for none.
  virtual ActionNode* ChoosePropChild(CPropAnim* /*prop*/, ActionNode* /*bank*/) { return nullptr; }
  // The bank at a path such as "/Global/Door/"; null for none.
  virtual ActionNode* BankAtPath(const char* /*path*/) { return nullptr; }
  virtual bool PropIsPlaying(const CPropAnim* /*prop*/, const char* /*name*/) { return false; }
  // The controller's node; null while none plays.
  virtual ActionNode* PropCurrentNode(const CPropAnim* /*prop*/) { return nullptr; }
  // The first track value of the "Tagged" node while it plays; false when it does not.
  virtual bool PropTaggedTrackValue(const CPropAnim* /*prop*/, float& /*value*/) { return false; }
  // Hands a value to the first matching track.
  virtual void SetPropFirstTrackValue(CPropAnim* /*prop*/, float /*value*/) {}

  // Prop-anims ask of the action-tree store (false: streaming's tree items and the streamed-tree
  // table answer):
  virtual bool PropTreeBank(int32_t /*tree*/, ActionNode*& /*bank*/) { return false; }
  virtual bool PropTreeLoaded(int32_t /*tree*/, bool& /*loaded*/) { return false; }
  virtual bool PropTreeRequested(int32_t /*tree*/, bool& /*requested*/) { return false; }
  virtual bool RequestPropTree(int32_t /*tree*/) { return false; }
  virtual bool AddPropTreeReference(int32_t /*tree*/) { return false; }
  // `last` when the dropped reference was the tree's last.
  virtual bool ReleasePropTreeReference(int32_t /*tree*/, bool& /*last*/) { return false; }

  // Prop-anims ask of their data records, the prop Butes (false: the prop-anim model record
  // answers):
  virtual bool PropAttributesOf(const CPropAnim* /*prop*/, PropAttributes& /*out*/,
                                bool& /*found*/) {
    return false;
  }
  virtual bool PropDamageStagesOf(int32_t /*model*/, PropDamageStages& /*out*/, bool& /*found*/) {
    return false;
  }
  virtual bool PropModelDamageable(int32_t /*model*/, bool& /*damageable*/) { return false; }
  virtual bool PropModelIsDoor(int32_t /*model*/, bool& /*door*/) { return false; }
  virtual bool PropModelIsProxy(int32_t /*model*/, bool& /*proxy*/) { return false; }
  // Drawn with changed render states while set.
  virtual bool PropDefinitionFlag(int32_t /*model*/, bool& /*flag*/) { return false; }
  // Usage quad `index` of the prop's model in model space (four corners); false: none.
  virtual bool PropUsageQuad(const CPropAnim* /*prop*/, int32_t /*index*/, CVector* /*corners*/) {
    return false;
  }

  // The model records ask of the attribute sets:
  // The attribute set of a type at a path of name keys, or null.
  virtual void* FindButes(const HashID* /*path*/, int32_t /*count*/, HashID /*type*/) {
    return nullptr;
  }
  // The shared record that serves models without an object set of their own; null for none.
  virtual ObjectButes* DefaultObjectButes() { return nullptr; }
  // The records' sizes for the memory statistics; 0 while unknown.
  virtual int32_t ObjectButesSize() { return 0; }
  virtual int32_t ProjectileButesSize() { return 0; }

  // The prop model records ask of the action trees:
  // The node at a path in the loaded trees; false while no one runs the trees (nothing binds).
  virtual bool ActionNodeAt(const char* /*path*/, void*& /*node*/) { return false; }
  // A loaded tree's bank unlinked from the global bank.
  virtual void UnlinkActionTreeBank(void* /*bank*/) {}
  // Asks the attribute sets to call `reload` when they are read again.
  virtual void RegisterButesReload(void (* /*reload*/)()) {}

  // The world's queries and physical collision ask of the prop attribute sets:
  // The prop has attributes whose sweep-blocking flag is clear.
  virtual bool PropLetsSweepsThrough(const CEntity* /*prop*/) { return false; }
  virtual bool PropIsDoor(const CEntity* /*prop*/) { return false; }

  // The school schedule asks, of the sets under "TimeCycle" / "TimePeriods" and the cycle set:
  // How many period groups there are; none while no tree is loaded.
  virtual int32_t TimePeriodCount() { return 0; }
  // The period set of child group `index`; false when it holds none.
  virtual bool TimePeriod(int32_t /*index*/, TimePeriodRecord& /*out*/) { return false; }
  // The week cycle's set; false when there is none.
  virtual bool TimeCycle(TimeCycleRecord& /*out*/) { return false; }
  // Registers a function the attribute tree calls when it is reloaded; false: no reloads.
  virtual bool AddButesReloadCallback(void (* /*function*/)(void*)) { return false; }
  virtual void RemoveButesReloadCallback(void (* /*function*/)(void*)) {}
  // The school-rule tracker asks, of the sets under "Punishment" (one a child group):
  virtual int32_t PunishmentRuleCount() { return 0; }
  // A weapon model's punishment factor (multiplies hit points; above 1 is weapon violence) and
  // carry factor (multiplies the points of carrying it); false: no object set.
  virtual bool ObjectPunishmentFactors(int32_t /*model*/, float* /*punishment*/, float* /*carry*/) {
    return false;
  }
  // The rule in child group `index`; false when the group holds none.
  virtual bool PunishmentRule(int32_t /*index*/, PunishmentRuleRecord& /*out*/) { return false; }
  // The rule in the child group of that name; false when there is none.
  virtual bool NamedPunishmentRule(const char* /*name*/, PunishmentRuleRecord& /*out*/) {
    return false;
  }

  // The player and ped commands ask, of a model's object attribute set (the shared default set
  // for a model without one):
  // The most of it one may carry.
  virtual int32_t MaxCarried(int32_t /*model*/) { return 0; }
  // The store's text keys of its name and description (null where the set names none).
  virtual bool StoreTexts(int32_t /*model*/, const char** /*name*/, const char** /*description*/) {
    return false;
  }
  // Its weapon-class flags: bit 0 throwable, bit 1 hand-held.
  virtual int32_t WeaponClassFlags(int32_t /*model*/) { return 0; }
  // The weapon inventory asks: whether the model may have a slot (an inventory weapon, or an
  // object of kind 1) and the model of its ammunition (-1: none); false while nobody says.
  virtual bool InventoryFacts(int32_t /*model*/, bool* /*mayHaveSlot*/, int32_t* /*ammoModel*/) {
    return false;
  }
  // The cheats ask: the model's inventory kind (0 none, 1 and 2 the two kinds).
  virtual int32_t InventoryKind(int32_t /*model*/) { return 0; }

  // The player slot asks, of the player's attribute set and the curfew's nodes:
  // The forced-tired, tired and exhausted periods (0, 1, 2), in units of 2 s.
  virtual float CurfewPeriod(int32_t /*which*/) { return 1.0f; }
  // The curfew's collapse (a grapple broken, the collapse node), with the ms the exhausted timer
  // goes back so the fall plays before the pass-out; and the pass-out.
  virtual int32_t CurfewCollapse(CPlayerPed* /*player*/) { return 0; }
  virtual void CurfewPassOut(CPlayerPed* /*player*/) {}

  // The missions ask of the object attribute table:
  // The n-th item of its two item ranges whose attributes name an icon texture and are not
  // excluded: its item index, name key and icon name; false past the last.
  virtual bool ItemIcon(int32_t /*n*/, int32_t* /*item*/, uint32_t* /*key*/,
                        const char** /*icon*/) {
    return false;
  }

  // The script host asks, of the streamed trees and the banks scripts load:
  // Takes and drops a script's hold on a streamed action tree.
  virtual void AddActionTreeRef(int32_t /*index*/) {}
  virtual void ReleaseActionTree(int32_t /*index*/) {}
  // Unloads a bank a script loaded.
  virtual void UnloadBank(void* /*bank*/) {}
  // Puts the default social tree back where a script overrode it (the player's or a ped's).
  virtual void ReloadSocialOverride(bool /*player*/, int32_t /*number*/, void* /*bank*/) {}
  // Live peds and props still playing the bank let go of it.
  virtual void ResetUsersOfBank(void* /*bank*/) {}
  // A script's clean-up: the props and peds playing one of its branches let go of it, and a
  // prop left running one of its streamed trees, which its model does not name, forgets it.
  virtual void ResetUsersOfScriptTrees(void* const* /*banks*/, int32_t /*bankCount*/,
                                       const int32_t* /*trees*/, int32_t /*treeCount*/) {}
  // The action-tree file name of an entity's model; null when it has none.
  virtual const char* ModelTreeFileName(const CEntity* /*entity*/) { return nullptr; }

  // The pickups ask of a model's object attribute set: what a pickup of it is and how it shows;
  // false when the model has none.
  virtual bool PickupModel(int32_t /*model*/, PickupModelFacts* /*out*/) { return false; }
  // A "PickupData" attribute set by name; false when there is none.
  virtual bool PickupSettingsNamed(const char* /*name*/, PickupSettings* /*out*/) { return false; }
  virtual bool PickupSettingsKeyed(HashID /*name*/, PickupSettings* /*out*/) { return false; }
};

namespace svc {
inline ActionTreeService& ActionTrees() { return ServiceSlot<ActionTreeService>::Get(); }
}  // namespace svc
