#pragma once
// The answers the action trees give the rest of the game.
#include "services/action_tree_service.h"

class ActionTreeProvider : public ActionTreeService {
 public:
  // A hit on a ped and the social exchanges: "Combat" plays on the ped's second controller.
  bool InCombatNode(const CPed* ped) override;
  void UpdateSpeechHoldSlots() override;
  // The conditions' object attribute sets.
  bool ObjectFacts(int32_t model, ConditionObjectFacts* out) override;
  // The pickups ask:
  bool PickupModel(int32_t model, PickupModelFacts* out) override;
  bool PickupSettingsNamed(const char* name, PickupSettings* out) override;
  bool PickupSettingsKeyed(HashID name, PickupSettings* out) override;
  // Objects ask:
  void NotifyUsableProp(CEntity* prop, const char* path) override;

  // Prop-anims ask of their action controller:
  ActionController* CreatePropController(CPropAnim* prop) override;
  void DestroyPropController(CPropAnim* prop, ActionController* controller) override;
  ActionContext* BindPropContext(CPropAnim* prop) override;
  void PlayPropNode(CPropAnim* prop, ActionNode* node) override;
  void StopPropController(CPropAnim* prop) override;
  void StepPropController(CPropAnim* prop, float seconds) override;
  ActionNode* ChoosePropChild(CPropAnim* prop, ActionNode* bank) override;
  ActionNode* BankAtPath(const char* path) override;
  bool PropIsPlaying(const CPropAnim* prop, const char* name) override;
  ActionNode* PropCurrentNode(const CPropAnim* prop) override;
  bool PropTaggedTrackValue(const CPropAnim* prop, float& value) override;
  void SetPropFirstTrackValue(CPropAnim* prop, float value) override;
  // The model records ask of the attribute sets:
  void* FindButes(const HashID* path, int32_t count, HashID type) override;
  ObjectButes* DefaultObjectButes() override;
  int32_t ObjectButesSize() override;
  int32_t ProjectileButesSize() override;
  // The prop model records ask of the action trees:
  bool ActionNodeAt(const char* path, void*& node) override;
  void UnlinkActionTreeBank(void* bank) override;
  // The script host asks, of a branch it unloads:
  void UnloadBank(void* bank) override;
  // ... and first lets the props and peds playing it go (acttree/action_tree_provider_banks.cpp).
  void ResetUsersOfBank(void* bank) override;
  void ResetUsersOfScriptTrees(void* const* banks, int32_t bankCount, const int32_t* trees,
                               int32_t treeCount) override;
  // A cleared social override gets its default tree back.
  void ReloadSocialOverride(bool player, int32_t number, void* bank) override;

  // The school schedule asks:
  int32_t TimePeriodCount() override;
  bool TimePeriod(int32_t index, TimePeriodRecord& out) override;
  bool TimeCycle(TimeCycleRecord& out) override;
  int32_t PunishmentRuleCount() override;
  bool ObjectPunishmentFactors(int32_t model, float* punishment, float* carry) override;
  bool PunishmentRule(int32_t index, PunishmentRuleRecord& out) override;
  bool NamedPunishmentRule(const char* name, PunishmentRuleRecord& out) override;
  bool AddButesReloadCallback(void (*function)(void*)) override;
  void RemoveButesReloadCallback(void (*function)(void*)) override;
  void RegisterButesReload(void (*reload)()) override;
  // An object's data record's attribute key, a prop-anim's Butes class key.
  HashID ObjectClassKey(const CEntity* entity) override;
  // The prop-anim model records: the streaming's, drawing's and collision's questions.
  bool PropAnimNonSolid(int32_t model) override;
  float PropAnimDrawDistance(int32_t model) override;
  bool PropIsDoor(const CEntity* prop) override;
  // The script host asks, of the streamed trees and the models' own trees:
  const char* ModelTreeFileName(const CEntity* entity) override;
  void AddActionTreeRef(int32_t index) override;
  void ReleaseActionTree(int32_t index) override;

  // The player and ped commands ask:
  int32_t MaxCarried(int32_t model) override;
  void ResolveWeaponButes(CPed* ped, int32_t weapon) override;
  bool StoreTexts(int32_t model, const char** name, const char** description) override;
  int32_t WeaponClassFlags(int32_t model) override;
  bool InventoryFacts(int32_t model, bool* mayHaveSlot, int32_t* ammoModel) override;
  int32_t InventoryKind(int32_t model) override;

  // The player slot asks, of the curfew's nodes (acttree/action_tree_provider_curfew.cpp):
  int32_t CurfewCollapse(CPlayerPed* player) override;
  void CurfewPassOut(CPlayerPed* player) override;
};
