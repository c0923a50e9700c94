#pragma once
// What the rest of the game asks of ped AI, navigation, paths and population (`ai/`).
// Its provider: ai/ai_provider.
#include "services/cover_facts.h"
#include "services/script_callback_slot.h"
#include "services/service_slot.h"
#include "services/service_types.h"

// A road node as the vehicles' autopilot reads it.
struct RoadNodeFacts {
  float x = 0.0f, y = 0.0f, z = 0.0f;  // from the stored eighths
  uint8_t flags = 0;    // links in the low 4 bits; 0x10 dead end, 0x20 and 0x40 switched off, 0x80
                        // between levels
  uint8_t speed = 0;    // 0-3
  uint8_t density = 0;  // 0-15
  int32_t linkCount = 0;
  int32_t neighbours[16] = {};  // node index per slot
  int32_t links[16] = {};       // road link index per slot; -1 none
};

// A road link: its midpoint, its lower-indexed end, its direction from that end towards the
// other (hundredths), its lanes (bits 0-2 towards the lower end, 3-5 away from it) and median.
struct RoadLinkFacts {
  int16_t midX = 0, midY = 0;  // eighths
  int32_t lowerNode = -1;
  int8_t dirX = 0, dirY = 0;
  uint8_t lanes = 0;
  uint8_t median = 0;
};
class Archive;

// A follow-path order (a follow-path objective, else a flee-on-path-on-bike
// one) as the path tracks read and store back their place on the path.
struct FollowPathFacts {
  int32_t kind = -1;
  int32_t path = -1;
  int32_t point = 0;
  float words[3] = {0.0f, 0.0f, 0.0f};
  int32_t mode = 1;
  int32_t step = 1;
  uint32_t resumeMs = 0;
  float speed = 0.3f;  // resolved: the order's when it is the current follow-path, else 0.3
};

// What the points-of-interest manager reads of the population and the school day: its four
// distances, whether POI events are held back, and the current school period (-1 none).
struct POIPopulationFacts {
  float releaseDistance = 0.0f;
  float nearDistance = 0.0f;
  float activationDistance = 0.0f;
  float heightTolerance = 0.0f;
  bool eventsSuppressed = false;
  int32_t period = -1;
};

// The ped's point of interest as its tracks read it: the type (1 spectators watch, 2 a group
// hangs out, 3 a scenario), place and facing in radians, and whether it has a group.
struct PedPOIFacts {
  int32_t type = -1;
  float position[3] = {0.0f, 0.0f, 0.0f};
  float heading = 0.0f;
  bool hasGroup = false;
};

// The conversation a hang-out group keeps: the current line's speech event (0x1FF none) and
// its speaker's model, when it was said, and who said it.
struct POIGroupTalkFacts {
  static constexpr int32_t kNoLine = 0x1FF;
  bool active = false;
  int32_t event = kNoLine;
  int32_t model = 0;
  uint32_t lineMs = 0;
  CPed* speaker = nullptr;
};

// A point of a named path: heading in degrees, waiting time in seconds.
struct PathWaypointFacts {
  float position[3] = {0.0f, 0.0f, 0.0f};
  float heading = 0.0f;
  float waitSeconds = 0.0f;
  int32_t actionCount = 0;
};

// The ped's dock as the dock track reads it: the spot (the point list's first
// point), the door prop it leads through, the docker's hours and run chance.
struct PedDockFacts {
  float point[3] = {0.0f, 0.0f, 0.0f};
  bool hasPoint = false;
  CEntity* door = nullptr;
  bool open = false;
  bool closingSoon = false;
  uint8_t runPercentage = 0;
};

// The ped's current jump, wall-climb or ladder order as the jump track reads
// it; the landing tests are made from where the ped stands now.
struct JumpOrderFacts {
  int32_t kind = -1;
  float takeOff[3] = {0.0f, 0.0f, 0.0f};
  float heading = 0.0f;
  float speed = 0.0f;
  bool hasLanding = false;
  float landing[3] = {0.0f, 0.0f, 0.0f};
  bool landingReached = false;  // at the landing, or it is walkable from here
  bool landingBlocked = false;  // another ped stands on the way over
};

// A move objective as the move track reads it.
struct MoveObjectiveFacts {
  int32_t kind = -1;
  float target[3] = {0.0f, 0.0f, 0.0f};
  float speed = 0.0f;  // resolved: a negative code is the ped's own pace
  float arrivalRadius = 0.0f;
  bool extraMove = false;
};

class AIService {
 public:
  virtual ~AIService() = default;

  // The action trees' circulating tracks ask, of the path network, the
  // navigator and the walkable mesh (nodes are the network's handles):
  virtual bool PathNode(const void* /*node*/, PathNodeView& /*out*/) { return false; }
  // The nearest node of the class within `range`; with a cone, only nodes
  // whose bearing from `at` lies within `cone` radians of `heading`.
  virtual const void* FindNearestPathNode(const CVector& /*at*/, bool /*sidewalk*/, float /*range*/,
                                          const CVector* /*heading*/, float /*cone*/) {
    return nullptr;
  }
  virtual int32_t PathNodeLinkCount(const void* /*node*/) { return 0; }
  virtual const void* PathNodeLink(const void* /*node*/, int32_t /*i*/) { return nullptr; }
  // A random neighbour, not `previous` where there is a choice.
  virtual const void* ChooseNextPathNode(CPed* /*ped*/, const void* /*node*/,
                                         const void* /*previous*/) {
    return nullptr;
  }
  // The offset of the right-hand lane from one road node to the next.
  virtual bool LaneOffset(const void* /*from*/, const void* /*to*/, CVector& /*out*/) {
    return false;
  }
  // The ped's location is valid on the walkable mesh (relocating once when
  // asked); unknown counts as valid.
  virtual bool LocationValid(CPed* /*ped*/, bool /*relocate*/) { return true; }
  // A straight walk with a clearance; unknown counts as walkable.
  virtual bool CanWalkStraight(CPed* /*ped*/, const CVector& /*from*/, const CVector& /*to*/,
                               float /*clearance*/) {
    return true;
  }
  // Unknown counts as clear.
  virtual bool LineOfSightClear(const CVector& /*from*/, const CVector& /*to*/) { return true; }
  // Region streaming asks of the obstacle list and the population:
  virtual void ResetObstacleList() {}
  // A loaded scene's entity that stands in the paths; unanswered, where the
  // entities' own EnterObstacleList is (answering this would fill the
  // obstacle list on each scene load).
  virtual void EnterSceneObstacle(CEntity* /*entity*/) {}
  virtual void PopulationLoadScene(const CVector& /*position*/) {}

  // The world's placement files ask of the path network:
  virtual void AddPath(int32_t /*ipl*/, HashID /*key*/, uint8_t /*a*/, uint8_t /*b*/) {}
  virtual void AddPathPoint(const uint32_t (&/*first*/)[3], const uint32_t (&/*second*/)[3],
                            const uint32_t (&/*third*/)[3]) {}
  // The paths an IPL placed go with it.
  virtual void DeletePaths(int32_t /*ipl*/) {}
  // The world data files ask of the named paths: `count` blocks "PATH" read
  // from the archive into the file's tag, and the paths of a tag unloaded
  // (those of the script that runs now, or all of them).
  // False when nothing read them: the caller then skips the blocks itself.
  virtual bool LoadAreaPaths(Archive& /*archive*/, int32_t /*count*/) { return false; }
  virtual void UnloadAreaPaths(uint8_t /*tag*/, bool /*allOwners*/) {}

  // The world's triggers tell the excluder zones, which keep lists of triggers by name:
  // A trigger whose name is known now.
  virtual void TriggerCreated(Trigger* /*trigger*/) {}
  virtual void TriggerDestroyed(const Trigger* /*trigger*/) {}
  // A trigger's population sets from its "POPULATIONDATA" block, and their return; null (the
  // block passed over) without the population.
  virtual IArchivable* ReadTriggerPopulation(Archive& /*archive*/) { return nullptr; }
  virtual void FreeTriggerPopulation(IArchivable* /*sets*/) {}
  // A bump between peds asks:
  // A pair with a special standing: ready to be kissed or given a gift, flag
  // 13, the rat or a dog, or a scenario ped, on either side.
  virtual bool IsSpecialBumpPair(const CPed* /*a*/, const CPed* /*b*/) { return false; }
  // `other` follows the player, directly or up its leader chain.
  virtual bool FollowsPlayer(const CPed* /*other*/) { return false; }
  // The two peds stand in one ally chain.
  virtual bool InAllyChain(const CPed* /*a*/, const CPed* /*b*/) { return false; }
  // A bump stimulus from `source`, unless one from it is held already.
  virtual void AddBumpStimulus(CPed* /*source*/, CPed* /*target*/) {}
  // `a` shoved `b` hard enough to be noticed.
  virtual void NoteShove(CPed* /*a*/, CPed* /*b*/) {}

  // A hit on a ped asks:
  // The ped uses a point of interest in scenario state 3.
  virtual bool UsesScenarioPoint(const CPed* /*ped*/) { return false; }
  // The AI state notes the hit: its last-hit time and ring of attackers.
  virtual void NoteHit(CPed* /*ped*/, CPed* /*attacker*/) {}
  // A stimulus of the type from `source` at `target`.
  virtual void AddStimulus(int32_t /*type*/, CPed* /*source*/, CPed* /*target*/) {}

  // A ped's control step asks (the navigator, emotions, the per-ped records,
  // stimuli, the AI state, the objective queue and targeting):
  virtual void NavigatorRoute(CPed* /*ped*/) {}
  virtual void NavigatorSteer(CPed* /*ped*/) {}
  virtual void EmotionsPreStep(CPed* /*ped*/) {}
  virtual void EmotionsMainStep(CPed* /*ped*/) {}
  // The ally, tether, combat and vision records.
  virtual void StepRecords(CPed* /*ped*/) {}
  // The ped's ally record has a leader.
  virtual bool HasLeader(CPed* /*ped*/) { return false; }
  // The speech handlers ask: the ped stands in an area of its own faction.
  virtual bool OnOwnTurf(const CPed* /*ped*/) { return false; }
  virtual void ProcessStimuli(CPed* /*ped*/) {}
  // The AI state step, then the objective queue step: these set the motion
  // intention of a ped no pad steers.
  virtual void StepAIState(CPed* /*ped*/) {}
  virtual void StepObjectives(CPed* /*ped*/) {}
  virtual void StepTargeting(CPed* /*ped*/) {}
  // Sprint energy refilled a second.
  virtual float EnergyRate(CPed* /*ped*/) { return 0.0f; }

  // A ped's movement order asks (the navigator and the AI's records):
  // Plans or continues the route and writes the motion intention, `ok` when
  // it could; false when no navigator steers (the ped heads straight).
  virtual bool SteerAlongRoute(CPed* /*ped*/, bool& /*ok*/) { return false; }
  // The route ends short of the destination.
  virtual bool IsRoutePartial(CPed* /*ped*/) { return false; }
  // An excluder zone keeps the ped from the point.
  virtual bool IsExcludedFrom(CPed* /*ped*/, const CVector& /*point*/) { return false; }
  virtual bool ReadyToBeKissed(CPed* /*ped*/) { return false; }
  // Pulls the point inside the ped's tether; untethered it stays.
  virtual void ClampToTether(CPed* /*ped*/, CVector* /*point*/, float /*margin*/) {}
  // The snow and surface finders ask: the point lies inside the ped's tether (an untethered ped
  // may go anywhere), and a straight walk from one point to the other meets no block.
  virtual bool TetherContains(CPed* /*ped*/, const CVector& /*point*/) { return true; }
  // The waiting gunman asks: the ped has a primary tether area and its move-to-centre option.
  virtual bool TetherMovesToCentre(CPed* /*ped*/) { return false; }
  // The rat track asks: the point lies on the walkable mesh, and where the newest broadcast
  // stimulus of a type that an entity gave out is (false: none).
  virtual bool IsWalkablePoint(const CVector& /*point*/) { return false; }
  virtual bool NewestStimulusFrom(const CEntity* /*source*/, int32_t /*type*/, CVector* /*at*/) {
    return false;
  }
  virtual bool StraightWalkClear(CPed* /*ped*/, const CVector& /*from*/, const CVector& /*to*/) {
    return true;
  }
  // The ped must not yield to `other` for its social, ally, group, objective
  // or HUD reasons (the give-way rules before precedence).
  virtual bool KeepsWayFrom(CPed* /*ped*/, CPed* /*other*/) { return false; }
  // Whether `other` is the top leader of the ped's ally chain, and then
  // whether it gives way (-1: not the leader).
  virtual int32_t LeaderGivesWay(CPed* /*ped*/, CPed* /*other*/) { return -1; }
  // Right-of-way precedence from the AI's records: a path-following
  // objective (120) or a hang-out group or social partner (15); 0 for none.
  virtual int32_t MovePrecedence(CPed* /*ped*/) { return 0; }
  // The model's body size is "Huge".
  virtual bool IsHuge(CPed* /*ped*/) { return false; }
  // The social conditions ask, of the AI's social decisions (each may change the records):
  virtual bool ShouldSocialize(CPed*) { return false; }
  virtual bool ShouldAllowApology(CPed*) { return false; }
  virtual bool IsReadyToBeKissed(CPed*) { return false; }
  virtual bool CheckSocialActionInterrupted(CPed*) { return false; }
  // The greeting track asks: the action request a standing ped presses to greet; -1 none.
  virtual int32_t GreetRequestSlot(CPed* /*ped*/) { return -1; }
  // The player's ped code asks: the player greets the ped. The vehicles ask: a ped getting in ends
  // its exchange with another ambient ped.
  virtual void PlayerGreet(CPed* /*player*/, CPed* /*partner*/) {}
  virtual void EndAmbientPairSocializing(CPed* /*ped*/) {}
  // The social part of the ped's emotion record as the conditions read it; null without one.
  virtual PedSocialFacts* SocialFactsOf(CPed*) { return nullptr; }
  // The HUD's social prompts ask, once a frame: the player's side, and the ped the player
  // targets (its `ped` null for none); false while the social logic answers neither.
  virtual bool SocialPromptFacts(SocialPromptPlayerFacts* /*player*/,
                                 SocialPromptTargetFacts* /*target*/) {
    return false;
  }
  // The social tracks press on a ped's social record:
  // Pushes the ped's mood towards `target` to the emotion (0..8), locked or not.
  virtual void SetEmotionTowards(CPed* /*ped*/, CPed* /*target*/, int32_t /*emotion*/,
                                 bool /*lock*/, bool /*keepLock*/) {}
  virtual void SetWantsToSocializeWith(CPed* /*ped*/, CPed* /*target*/, bool /*endCurrent*/,
                                       int32_t /*pendingAction*/, bool /*hostileAnswer*/) {}
  // How long (ms) the ped waits for its partner's answer.
  virtual void SetSocialWaitTime(CPed* /*ped*/, int32_t /*ms*/) {}
  virtual void StopSocializing(CPed* /*ped*/) {}
  virtual void IncKissCount(CPed* /*ped*/) {}
  // The ped waits for its partner (true while it goes on), completes its own action (true
  // while that still runs), and the player begins an exchange (null: its own pick).
  virtual bool UpdateSocializing(CPed* /*ped*/) { return false; }
  virtual bool CompleteSocialAction(CPed* /*ped*/) { return false; }
  virtual void BeginPlayerSocializing(CPed* /*player*/, CPed* /*partner*/) {}
  // The ally tracks press on a ped's ally record: the recruiter takes `ped` (null: nobody) as
  // its ally, a leader dismisses its allies, a follower leaves its leader, and a follower's
  // state and morale (nothing without a leader).
  virtual void RecruitAlly(CPed* /*recruiter*/, CPed* /*ped*/, bool /*forced*/) {}
  virtual void DismissAllAllies(CPed* /*ped*/) {}
  virtual void LeaveLeader(CPed* /*ped*/) {}
  virtual void SetAllyState(CPed* /*ped*/, int32_t /*state*/) {}
  virtual void SetAllyMorale(CPed* /*ped*/, int32_t /*morale*/) {}
  // The ped's emotion (0 aggressive .. 8 very friendly) towards `other`;
  // false while no emotion record answers.
  virtual bool EmotionTowards(CPed* /*ped*/, CPed* /*other*/, int32_t* /*emotion*/) {
    return false;
  }
  // The scripts' ball-game orders (0 play catch, 1 pass, 2 receive) with a
  // partner for `ms`; false while the ball game has no objectives.
  virtual bool AddBallGameOrder(CPed* /*ped*/, CPed* /*partner*/, int32_t /*kind*/,
                                int32_t /*ms*/) {
    return false;
  }
  // The scripts' attack-vehicle orders; false while that objective has no
  // behaviour.
  virtual bool AddVehicleAttackOrder(CPed* /*ped*/, CEntity* /*vehicle*/) { return false; }
  // Makes the attribute set of that name (exactly "Default" the default one)
  // the active one; false, the set unchanged, when there is none.
  virtual bool SelectAIButes(const char* /*name*/) { return false; }
  // The ped's switches for the player's social action entry (0..13): the
  // action disabled against it, or its override enabled.
  virtual void SetPlayerSocialSwitch(CPed* /*ped*/, int32_t /*entry*/, bool /*disable*/,
                                     bool /*on*/) {}
  // The entry's script callback slot, marked registered as it is handed
  // out; null while no emotion record holds one.
  virtual ObjectiveCallbackSlot* PlayerSocialCallback(CPed* /*ped*/, int32_t /*entry*/) {
    return nullptr;
  }
  // Calls the script function the ped's record holds for the player's social
  // action (23..36) with the ped's handle; false, nothing called, while that
  // action has none registered and set.
  virtual bool RunPlayerSocialCallback(CPed* /*ped*/, int32_t /*action*/) { return false; }

  // The ally and perception conditions ask, of guarding, tethers, stimuli and movement:
  virtual CEntity* GuardTarget(CPed*) { return nullptr; }
  virtual bool TetherInUse(CPed*) { return false; }
  virtual bool AnchorInsideTether(CPed*, float /*margin*/) { return false; }
  // The priority of a stimulus type; 0 for a type without an entry.
  virtual int32_t StimulusPriority(int32_t /*type*/) { return 0; }
  // The four recorded positions and the write index (-1 while empty).
  virtual bool MoveHistory(CPed*, CVector* /*ring of 4*/, int32_t* /*index*/) { return false; }
  virtual bool IsInCombat(CPed*) { return false; }

  // The combat, target and threat conditions ask, of the ped's combat record:
  virtual float MinEngageDistance(CPed*) { return 0.0f; }
  // 0 short, 1 medium, 2 long, 3 closed, 4 none.
  virtual int32_t CombatZone(CPed*) { return 4; }
  // A float of the ped's current AI attribute set at an image offset; false leaves the default
  // set's.
  virtual bool AIButes(CPed*, int32_t /*offset*/, float* /*value*/) { return false; }
  virtual bool IsTargetOutOfReach(CPed*, CPed* /*target*/, float /*reach*/, float /*height*/) {
    return false;
  }
  // Moves the target's attack objective back and returns the next target.
  virtual CEntity* CycleAttackTarget(CPed*, CPed* /*target*/) { return nullptr; }
  virtual bool IsInAttackCone(CPed*, CPed* /*attacker*/) { return false; }
  virtual bool IsLineOfFireClear(CPed*, CEntity* /*target*/, int32_t /*flags*/) { return false; }
  // The combat locomotion asks: the line of attack from a spot, the ped's aiming weapon in hand,
  // and the ped out of its opponent's attacker places and claim.
  virtual bool IsLineOfAttackClearFrom(CPed*, const CVector& /*from*/, CEntity* /*target*/,
                                       int32_t /*flags*/) {
    return false;
  }
  virtual bool HoldsRangedWeapon(CPed*) { return false; }
  // A ranged weapon with ammunition in hand or in the inventory.
  virtual bool HasRangedWeapon(CPed*) { return false; }
  // The ranged tracks ask: the other ped threatens this one (near, facing it, one seeing the
  // other), and the first ranged weapon with ammunition becomes the tree's weapon request.
  virtual bool IsThreatenedBy(CPed*, CPed* /*other*/) { return false; }
  virtual bool ChooseRangedWeapon(CPed*) { return false; }
  virtual void LeaveCombat(CPed*) {}
  // The cheering bystanders ask: the type and the peds of the stimulus the ped reacts to.
  virtual bool CurrentStimulusPeds(CPed*, int32_t* /*type*/, CPed** /*source*/, CPed** /*target*/) {
    return false;
  }
  virtual bool HasFightToken(CPed* /*target*/, CPed*) { return false; }
  // The target's attack semaphore is free or already the ped's.
  virtual bool SemaphoreFreeFor(CPed* /*target*/, CPed*) { return false; }
  // The last attacker and the seconds since it was recorded.
  virtual CEntity* RecentAttacker(CPed*, float* /*seconds*/) { return nullptr; }
  // The fighting tracks ask of a target's (or the ped's own) combat record:
  // The target forgets every fight token the ped holds.
  virtual void ReleaseFightTokensHeldBy(CPed* /*target*/, CPed* /*ped*/) {}
  virtual void EnableFightTokens(CPed*) {}
  // For `ms` milliseconds; 0 takes the attribute set's time.
  virtual void DisableFightTokens(CPed*, int32_t /*ms*/) {}
  // The target's attack rights go to the ped for 15 seconds.
  virtual void GrantAttackRights(CPed* /*target*/, CPed* /*ped*/) {}
  // Only when the ped holds them.
  virtual void ReleaseAttackRights(CPed* /*target*/, CPed* /*ped*/) {}
  virtual void SetTargetSemaphore(CPed* /*target*/, CPed* /*ped*/, float /*seconds*/) {}

  // The ped-state conditions ask, of allies, fights, attackers, objectives and tandems:
  virtual bool RecruitedAlly(CPed*) { return false; }
  // The ally's state and morale; false while no one knows.
  virtual bool AllyState(CPed*, int32_t* /*state*/) { return false; }
  virtual bool AllyMorale(CPed*, int32_t* /*morale*/) { return false; }
  virtual bool IsFighting(CPed*) { return false; }
  virtual int32_t ProjectileCoverCount(CPed*) { return 0; }
  virtual uint32_t AvoidanceFlags(CPed*) { return 0; }
  virtual bool IsRememberedAttacker(CPed*, CEntity* /*attacker*/) { return false; }
  virtual void SetAttacker(CPed*, CEntity* /*attacker*/) {}
  // The target-managing track asks: the recent attackers forgotten; the script's threat
  // callback; a humiliation prepared while the player's hits leave the ped below half health.
  virtual void ClearRecentAttackers(CPed*) {}
  virtual void RunThreatCallback(CPed*) {}
  virtual void PrepareHumiliationByPlayer(CPed*) {}
  // The cover track asks: the current cover order; the settings a cover taken in place uses;
  // the cover points (a handle the manager may stop listing); the peds taking cover from one;
  // the point the ped watches (null clears it); the order given up for an attack on the threat.
  virtual CoverOrderSource CurrentCoverOrder(CPed*, CoverFacts* /*out*/) {
    return CoverOrderSource::kNone;
  }
  virtual void DefaultCoverSettings(CoverFacts* /*out*/) {}
  virtual const void* FindCoverFor(CPed*) { return nullptr; }
  virtual bool IsCoverListed(const void* /*point*/) { return false; }
  // The ped becomes the point's user for another second; false for a point of no known kind.
  virtual bool UseCoverPoint(const void* /*point*/, CPed*, CoverFacts* /*out*/) { return false; }
  virtual void AddCoverTaker(CPed* /*threat*/, int32_t /*delta*/) {}
  virtual void SetCoverFocusPoint(CPed*, const CVector* /*point*/) {}
  virtual void LeaveCoverToAttack(CPed*, CEntity* /*threat*/) {}
  virtual void SetEvaluatedEntity(CPed*, CEntity*) {}
  // The second entity of the current objective (kind 8).
  virtual CEntity* ObjectiveSecondEntity(CPed*) { return nullptr; }
  // The stimulus's subject and object entities.
  virtual bool StimulusEntities(CPed*, CEntity** /*subject*/, CEntity** /*object*/) {
    return false;
  }
  virtual CPed* TandemHelper(CPed*) { return nullptr; }
  virtual CPed* TandemPartner(CPed*) { return nullptr; }
  virtual void SetTandem(CPed* /*helper*/, CPed* /*partner*/) {}
  virtual void ClearTandemPartner(CPed*) {}
  virtual CEntity* PassingPed(CPed*) { return nullptr; }
  virtual void ClearPassingPed(CPed*) {}
  // The school period schedule asks, as a period begins:
  // The population refreshes its points of interest for the new period.
  virtual void RefreshPointsOfInterest() {}
  // Objects and prop-anims ask:
  // A stimulus from a source about a target, heard by the peds around.
  virtual void BroadcastStimulus(CEntity* /*source*/, int32_t /*type*/, CEntity* /*target*/) {}
  // The world's entities ask:
  // An entity that stands in the paths enters or leaves the dynamic obstacles.
  virtual void EnterObstacleList(CEntity* /*entity*/) {}
  virtual void LeaveObstacleList(CEntity* /*entity*/) {}
  // A collision model's walkable mesh goes with the entity that owned it.
  virtual void UnregisterWalkable(CColModel* /*model*/) {}

  // The world's points of interest ask:
  // The base rules of a POI's use (models, group, faction, free slots).
  virtual bool CanPedUsePOI(const CPOI* /*poi*/, CEntity* /*ped*/) { return false; }
  // The base release of a POI's slot (objectives, back to the population); false: not taken,
  // the POI simply empties the slot.
  virtual bool ReleasePOISlot(CPOI* /*poi*/, int32_t /*index*/) { return false; }
  // How many peds a POI group has, and the group letting go of a POI.
  virtual int32_t CountPOIGroupMembers(const CPOIGroup* /*group*/) { return 0; }
  virtual void ReleasePOIGroup(CPOIGroup* /*group*/, CPOI* /*poi*/) {}
  // The population's switch for POI groups.
  virtual bool POIGroupsEnabled() { return false; }
  // A ped the population made.
  virtual bool IsPopulationPed(CEntity* /*ped*/) { return false; }
  // The population's presence test: a ped of the character (its name key) is present.
  virtual bool CharacterPresent(uint32_t /*characterKey*/) { return false; }
  // A group joined and left, and the member in a slot (null for an empty one).
  virtual void POIGroupAddMember(CPOIGroup* /*group*/, CEntity* /*ped*/) {}
  virtual void POIGroupRemoveMember(CPOIGroup* /*group*/, CEntity* /*ped*/) {}
  virtual CEntity* POIGroupSlot(const CPOIGroup* /*group*/, int32_t /*slot*/) { return nullptr; }
  virtual bool POIGroupHasMember(const CPOIGroup* /*group*/, const CEntity* /*ped*/) {
    return false;
  }
  // A new group gathered round the POI (`size` peds of the faction and gender), linked to it;
  // null when none can be made.
  virtual CPOIGroup* CreatePOIGroup(CPOI* /*poi*/, int32_t /*size*/, int32_t /*faction*/,
                                    int32_t /*gender*/) {
    return nullptr;
  }
  // The manager's distances and switches; false without a population.
  virtual bool POIFacts(POIPopulationFacts* /*out*/) { return false; }

  // The world's process and its sweeps ask of the paths, the stimuli and the population:
  // The nearest ped or road node's position; false when there is none (a fallen ped or
  // vehicle stays where it is).
  virtual bool FindNearestPedNode(const CVector& /*from*/, CVector& /*node*/) { return false; }
  virtual bool FindNearestRoadNode(const CVector& /*from*/, CVector& /*node*/) { return false; }
  // The path network's step of the world's frame.
  virtual void ProcessPaths() {}
  // The vehicles' autopilot asks of the road network (nodes and links by index; none without
  // a network, so no vehicle is put on a road):
  virtual bool RoadNodeRecord(int32_t /*node*/, RoadNodeFacts& /*out*/) { return false; }
  virtual bool RoadLinkRecord(int32_t /*link*/, RoadLinkFacts& /*out*/) { return false; }
  // The road node nearest a vehicle for its heading; -1 none.
  virtual int32_t FindRoadNodeForVehicle(const CVector& /*at*/, const CVector& /*forward*/) {
    return -1;
  }
  // A route over the road nodes from `from` (start node, -1 the nearest) to `to` (end node, -1
  // the nearest within `maxDistance`), at most `maxNodes` written; the count written.
  virtual int32_t PlanRoadRoute(const CVector& /*from*/, int32_t /*fromNode*/,
                                const CVector& /*to*/, int32_t /*toNode*/, float /*maxDistance*/,
                                CEntity* /*driver*/, int32_t* /*outNodes*/, int32_t /*maxNodes*/) {
    return 0;
  }
  // The vehicle in the status drives a road link marked as held (the autopilot's current node
  // to its next or previous one).
  virtual bool VehicleOnMarkedRoadLink(uint8_t /*status*/, int32_t /*current*/, int32_t /*next*/,
                                       int32_t /*previous*/) {
    return false;
  }
  // Drops a route's first node when (x, y) lies between its first two; the count left.
  virtual int32_t TrimRoadRouteStart(float /*x*/, float /*y*/, int32_t* /*nodes*/, int32_t count) {
    return count;
  }
  // A restart drops the stimuli and the population.
  virtual void ClearStimuli() {}
  virtual void ClearPopulation() {}

  // Prop-anims, doors and the door commands ask of the path network:
  // A door prop's walkable state.
  virtual void SetPathable(CPropAnim* /*prop*/, bool /*pathable*/) {}

  // The collision models ask of the navigation's walkable meshes (and UnregisterWalkable, above):
  // A model with a walkable mesh joins the navigation's meshes once its entity is set.
  virtual void RegisterWalkable(CColModel* /*model*/) {}
  // The model of a walkable mesh by its key; null: none.
  virtual CColModel* FindWalkable(uint16_t /*key*/) { return nullptr; }

  // The action-tree conditions ask, of a ped's perception, stimuli, points of interest, group,
  // objectives, docks, combat zones, routes and allies:
  virtual bool CanSee(CPed* /*ped*/, CEntity* /*other*/) { return false; }
  virtual bool InVisionCone(CPed* /*ped*/, CEntity* /*other*/) { return false; }
  // Tracked by the ped's AI state and seen.
  virtual bool CanSeeTracked(CPed* /*ped*/, CEntity* /*other*/) { return false; }
  // The AI state's start of the current sight of the player, game ms; null when none.
  virtual uint32_t* SightStartTime(CPed* /*ped*/) { return nullptr; }
  virtual CEntity* Focus(CPed* /*ped*/) { return nullptr; }
  virtual void SetFocus(CPed* /*ped*/, CEntity* /*entity*/) {}
  virtual CEntity* SensedEntity(CPed* /*ped*/) { return nullptr; }
  virtual void SetSensedEntity(CPed* /*ped*/, CEntity* /*entity*/) {}
  virtual CEntity* EvaluatedEntity(CPed* /*ped*/) { return nullptr; }
  // The AI state's newest attacker.
  virtual CEntity* Attacker(CPed* /*ped*/) { return nullptr; }
  // The stimulus the ped reacts to; false when it reacts to none.
  virtual bool CurrentStimulus(CPed* /*ped*/, uint32_t /*nowMs*/, ConditionStimulusFacts* /*out*/) {
    return false;
  }
  // The loudest new stimulus the ped hears, copied to its heard position.
  virtual bool HearNewStimulus(CPed* /*ped*/, int32_t /*maxAgeMs*/) { return false; }
  // The type and position of the ped's point of interest; false without one.
  virtual bool CurrentPOIType(CPed* /*ped*/, int32_t* /*type*/) { return false; }
  virtual bool CurrentPOIPosition(CPed* /*ped*/, CVector* /*at*/) { return false; }
  virtual bool HasPedGroup(CPed* /*ped*/) { return false; }
  virtual bool HasDynamicPOI(CPed* /*ped*/) { return false; }
  virtual bool AcquirePOI(CPed* /*ped*/, float /*radius*/) { return false; }
  // The POI tracks ask:
  virtual bool PedPOI(CPed* /*ped*/, PedPOIFacts* /*out*/) { return false; }
  // A dynamic POI made at the point (`life` is the manager's first value) with the ped in it.
  virtual bool CreateDynamicPOIFor(CPed* /*ped*/, float /*life*/, const CVector& /*at*/,
                                   float /*heading*/) {
    return false;
  }
  // The ped joins the dynamic POI whose group holds `other`; false when there is none.
  virtual bool JoinDynamicPOIOf(CPed* /*ped*/, CPed* /*other*/) { return false; }
  // The POI group's member update: walks the ped to its place and turns it to the group, and
  // sets its in-place flag; false without a group.
  virtual bool UpdatePOIGroupMember(CPed* /*ped*/) { return false; }
  // The index-th member of the ped's group (empty slots skipped); null past the last.
  virtual CPed* GroupMemberAt(CPed* /*ped*/, int32_t /*index*/) { return nullptr; }
  // The conversation of the ped's POI group; false without a group.
  virtual bool POIGroupTalk(CPed* /*ped*/, POIGroupTalkFacts* /*out*/) { return false; }
  virtual void SetPOIGroupTalk(CPed* /*ped*/, const POIGroupTalkFacts& /*talk*/) {}
  // The group of the ped's POI breaks up as its members leave.
  virtual void MarkPOIGroupBreakingUp(CPed* /*ped*/) {}
  // The emotion record's social time: when the ped last took part in a social action.
  virtual void StampSocialTime(CPed* /*ped*/, uint32_t /*ms*/) {}
  // The ped's group: occupied members, slots in use and the member in a slot.
  virtual int32_t GroupMemberCount(CPed* /*ped*/) { return 0; }
  virtual int32_t GroupSlotsInUse(CPed* /*ped*/) { return 0; }
  virtual CPed* GroupMember(CPed* /*ped*/, int32_t /*slot*/) { return nullptr; }
  // Whether the queue holds an objective of the kind; the current one's kind and the entity it
  // names (false without one).
  virtual bool HasObjectiveOfKind(CPed* /*ped*/, int32_t /*kind*/) { return false; }
  virtual bool CurrentObjective(CPed* /*ped*/, int32_t* /*kind*/, CEntity** /*entity*/) {
    return false;
  }
  // The current break-a-prop objective's attack offset (false for another objective).
  virtual bool BreakPropOffset(CPed* /*ped*/, CVector* /*offset*/) { return false; }
  // The current follow-path objective's path reference is valid.
  virtual bool CurrentPathValid(CPed* /*ped*/) { return false; }
  virtual bool HasAttackObjective(CPed* /*ped*/) { return false; }
  // Docks: the ped's dock, a dock location that accepts the ped with its use percentage, and
  // assigning one; the nearest flee dock and its distance.
  virtual bool HasDock(CPed* /*ped*/) { return false; }
  virtual void* FindDock(CPed* /*ped*/, int32_t* /*usePercent*/) { return nullptr; }
  virtual void AssignDock(CPed* /*ped*/, void* /*dock*/) {}
  virtual void* NearestFleeDock(CPed* /*ped*/, float* /*distance*/) { return nullptr; }
  // False when the ped holds no dock; assigning a null dock drops it.
  virtual bool PedDock(CPed* /*ped*/, PedDockFacts* /*out*/) { return false; }
  // False unless the ped's current order is a jump, wall-climb or ladder one.
  virtual bool CurrentJumpOrder(CPed* /*ped*/, JumpOrderFacts* /*out*/) { return false; }
  // Combat zones around an opponent and the global zone limits (false: the asker's own).
  virtual bool JoinCombatZone(CPed* /*ped*/, CPed* /*opponent*/, int32_t /*zone*/) { return false; }
  virtual bool ZoneLimits(float* /*shortLimit*/, float* /*mediumLimit*/) { return false; }
  // Registers the ped as an attacker of its target ped in the first zone, nearest first, whose
  // radius reaches it; false when none takes it.
  virtual bool RequestAttackSlot(CPed* /*ped*/) { return false; }
  virtual bool AttackRightsTaken(CPed* /*ped*/) { return false; }
  // A route over the walkable mesh; false when none is known.
  virtual bool CanReach(const CVector& /*from*/, const CVector& /*to*/, int32_t /*flags*/,
                        float /*tolerance*/) {
    return false;
  }
  // The ally the ped follows, and the one that follows it.
  virtual CPed* AllyLeader(CPed* /*ped*/) { return nullptr; }
  // The last leader up the ped's chain of allies; null without one.
  virtual CPed* TopLeader(CPed* /*ped*/) { return nullptr; }
  virtual CPed* AllyFollower(CPed* /*ped*/) { return nullptr; }
  // The first punishment alert level of the school rules.
  virtual int32_t PunishmentAlertLevel() { return 100; }

  // The action-tree world conditions ask, of the global attitude modes:
  virtual bool RumbleAmbient() { return false; }
  virtual bool RumbleMission() { return false; }
  virtual bool IgnoreTruants() { return false; }

  // The scripts' movement commands ask:
  // Whether the path manager has a path of this index.
  virtual bool PathExists(int32_t /*path*/) { return false; }
  // The slot of the loaded path of that name (the scripts' PATH table); -1 none.
  virtual int32_t FindPathIndex(const char* /*name*/) { return -1; }

  // The vehicles' autopilot asks, of the path manager and the drivers:
  // A managed path's number of points (-1 when the path does not exist) and one point.
  virtual int32_t ManagedPathPointCount(int32_t /*path*/) { return -1; }
  virtual bool ManagedPathPoint(int32_t /*path*/, int32_t /*index*/, CVector& /*out*/) {
    return false;
  }
  // The driver is told to leave the vehicle it drives.
  virtual void TellDriverToLeaveVehicle(CPed* /*driver*/, CEntity* /*vehicle*/) {}

  // Ambient traffic asks, of the road network and the population:
  // Two adjacent road nodes a and b whose link crosses the circle round `centre` within the cone
  // about the flat viewing direction, the point where it does and its fraction from a; false
  // for none (switched-off nodes are never used).
  virtual bool FindTrafficSpawnPoint(const CVector& /*centre*/, const CVector& /*view*/,
                                     float /*radius*/, float /*cone*/, int32_t& /*a*/,
                                     int32_t& /*b*/, CVector& /*point*/, float& /*fraction*/) {
    return false;
  }
  // Ped production is not stopped and the population may create a ped.
  virtual bool TrafficDriversAllowed() { return false; }
  // The population's one pending vehicle model: the model once it is loaded, else -1.
  virtual int32_t RequestTrafficVehicleModel(int32_t /*candidate*/) { return -1; }
  // A driver model of the faction and model class (1 any car, 2 a town car); -1 none.
  virtual int32_t ChooseDriverModel(int32_t /*faction*/, int32_t /*modelClass*/) { return -1; }
  // An ambient ped of the faction and model made for driving; null when none can be made.
  virtual CPed* CreateTrafficDriver(int32_t /*faction*/, int32_t /*model*/) { return nullptr; }
  // A rider made for a bike of the model at the point; null when none can be made.
  virtual CPed* CreateBikeRider(const CVector& /*at*/, int32_t /*bikeModel*/) { return nullptr; }
  // The driver is busy out of its vehicle (its vehicle must stay).
  virtual bool IsDriverEngaged(CPed* /*driver*/) { return false; }
  // The car generators ask: how far from the player the population creates (0 without it).
  virtual float PopulationCreationRadius() { return 0.0f; }
  // The AI attribute set's multiplier of the BIKE count while the player rides a bike.
  virtual float BikeTrafficMultiplier() { return 1.0f; }

  // The ped commands ask, of the population:
  // A model of the faction's list with the manager's choice (gender 0 any, 1 male, 2 female;
  // stats type 5 any); -1 for none.
  virtual int32_t RandomPopulationModel(int32_t /*faction*/, int32_t /*gender*/,
                                        int32_t /*statsType*/) {
    return -1;
  }
  virtual bool PopulationSpawnPosition(const CVector& /*near*/, CVector& /*out*/) { return false; }
  virtual CPed* CreateAmbientPed(int32_t /*model*/, const CVector& /*at*/) { return nullptr; }
  // The ped's created-by change asks:
  // A ped handed back: the population counts its model again (its model released when asked);
  // false without a population.
  virtual bool MakePedAmbient(CPed* /*ped*/, bool /*releaseModel*/) { return false; }
  // A ped no longer ambient: the population stops counting its model.
  virtual void MakeMissionPed(CPed* /*ped*/) {}
  // Every ped's construction and destruction: a counted ped (ambient or path follower) moves its
  // model's live count in the population.
  virtual void PopulationPedCreated(int32_t /*model*/, bool /*counted*/) {}
  virtual void PopulationPedDestroyed(int32_t /*model*/, bool /*counted*/) {}
  // The ped's default objective: idle (kind 9) or wander (10) at the speed.
  virtual void SetDefaultObjective(CPed* /*ped*/, int32_t /*kind*/, float /*speed*/) {}
  // The ped's AI state starts afresh (made when it has none).
  virtual void ResetAIState(CPed* /*ped*/) {}

  // Targeting asks, of the ped's AI:
  // The AI state's threat and its setter (which drops the old one's claims).
  virtual CEntity* Threat(const CPed* /*ped*/) { return nullptr; }
  virtual void SetThreat(CPed* /*ped*/, CEntity* /*threat*/) {}
  // The partner of a socializing ped; null when it is not socializing.
  virtual CEntity* SocialPartner(const CPed* /*ped*/) { return nullptr; }
  // The partner the ped wishes to socialise with, null while it wishes none.
  virtual CEntity* WishedSocialPartner(const CPed* /*ped*/) { return nullptr; }
  // The old target forgets the ped's claims and attacker entries.
  virtual void LeaveAttackers(CPed* /*ped*/, CEntity* /*oldTarget*/) {}
  // The AI attribute set's targeting values; untouched: the defaults.
  virtual void TargetButes(const CPed* /*ped*/, PedTargetButes& /*out*/) {}
  // The AI attribute set's punishment values; untouched: the defaults.
  virtual void PunishmentButes(const CPed* /*ped*/, PedPunishmentButes& /*out*/) {}
  // The AI state marks `other` excluded, or the ped's own exclusion value is 1.
  virtual bool ExcludesPed(const CPed* /*ped*/, const CPed* /*other*/) { return false; }
  // Whether the ped sees the entity it targets; without the AI, every entity is seen.
  virtual bool CanSeeTarget(const CPed* /*ped*/, const CEntity* /*entity*/) { return true; }
  // The ped's own attitude set (5 = the program table applies) and the program-wide table.
  virtual int32_t OwnAttitude(const CPed* /*ped*/, int32_t /*type*/) { return 5; }
  virtual void SetOwnAttitude(CPed* /*ped*/, int32_t /*type*/, int32_t /*attitude*/) {}
  virtual void ResetOwnAttitudes(CPed* /*ped*/) {}
  virtual int32_t TableAttitude(int32_t /*fromType*/, int32_t /*toType*/) { return 2; }
  // The stimulus and attitude tracks ask: a stimulus made at a place; every stimulus the ped is
  // source or target of let go; the ped's current stimulus marked handled; the program-wide
  // attitude of one type to another lowered a step.
  virtual void AddStimulusAt(int32_t /*type*/, CEntity* /*source*/, CEntity* /*target*/,
                             const CVector& /*at*/) {}
  virtual void RemoveStimuliOfPed(CPed* /*ped*/) {}
  // A ped's death asks the population: told of a death at another's hand, and whether fast
  // culling lets a dead ped out of sight fade at once.
  virtual void PopulationPedDied(CPed* /*ped*/) {}
  virtual bool PopulationFastCulling() { return false; }
  virtual void MarkCurrentStimulusHandled(CPed* /*ped*/) {}
  virtual void LowerTypeAttitude(int32_t /*fromType*/, int32_t /*toType*/) {}
  // The player's noise this frame (0 silent): how far its footsteps are heard.
  virtual float PlayerNoise() { return 0.0f; }
  // The objective queue as targeting reads it (apart from CurrentObjective, which it was never
  // told): the current objective's kind (-1 none) and target, and the attack objectives.
  virtual int32_t TargetObjectiveKind(const CPed* /*ped*/) { return -1; }
  virtual CEntity* TargetObjectiveEntity(CPed* /*ped*/, int32_t* /*kind*/) { return nullptr; }
  virtual bool DropAttackObjective(CPed* /*ped*/, CEntity* /*on*/) { return false; }
  virtual void MoveAttackObjectiveFirst(CPed* /*ped*/, CEntity* /*on*/) {}
  virtual void PushAttackObjective(CPed* /*ped*/, CEntity* /*on*/) {}
  // The entities of the target kinds 2, 6, 9, 12 and 15; the focus false: the ped's own.
  virtual bool TargetFocus(const CPed* /*ped*/, CEntity** /*focus*/) { return false; }
  virtual CEntity* PickupEntity(const CPed* /*ped*/) { return nullptr; }
  virtual CEntity* EntityListCurrent(const CPed* /*ped*/) { return nullptr; }
  virtual CEntity* LookAtTarget(const CPed* /*ped*/) { return nullptr; }
  virtual CEntity* NavigatorTarget2(const CPed* /*ped*/) { return nullptr; }

  // The catch condition asks, of the objective queue:
  // The current objective's kind and time limit (game ms, -1 none); false without one.
  virtual bool ObjectiveTimeLimit(CPed* /*ped*/, int32_t* /*kind*/, int32_t* /*limitMs*/) {
    return false;
  }
  virtual void RemoveCurrentObjective(CPed* /*ped*/) {}

  // The objective tracks ask, of the objective queue (false: no queue, or nothing queued):
  // The current objective when it is a move to a position, an entity or a stimulus (kinds 0, 1
  // and 24), with its speed already resolved for the ped.
  virtual bool CurrentMoveObjective(CPed* /*ped*/, MoveObjectiveFacts* /*out*/) { return false; }
  // The speed of the current objective when it is a wander objective.
  virtual bool WanderObjectiveSpeed(CPed* /*ped*/, float* /*speed*/) { return false; }
  virtual bool QueueWanderObjective(CPed* /*ped*/, float /*speed*/, bool /*atFront*/) {
    return false;
  }
  virtual bool QueueFleeObjective(CPed* /*ped*/, CEntity* /*from*/, bool /*atFront*/) {
    return false;
  }
  // The sync track asks: the ped turns to the heading (radians) before anything else it does.
  virtual bool QueueFaceHeadingObjective(CPed* /*ped*/, float /*heading*/) { return false; }
  // The ped links ask: a vehicle's driver is ordered out, before anything else it does.
  virtual bool QueueExitVehicleObjective(CPed* /*driver*/) { return false; }
  virtual void ClearObjectives(CPed* /*ped*/) {}
  virtual void RemoveObjectivesOfKind(CPed* /*ped*/, int32_t /*kind*/) {}
  // A move to a position (both radii the one given) at the front of the queue.
  virtual bool QueueMoveObjective(CPed* /*ped*/, const CVector& /*at*/, float /*speed*/,
                                  float /*radius*/) {
    return false;
  }
  // A move to the ped's current stimulus at the front of the queue, replacing a current one;
  // with `respect`, a current one for a more important stimulus stays and nothing is queued.
  virtual bool QueueMoveToStimulusObjective(CPed* /*ped*/, float /*speed*/, bool /*respect*/) {
    return false;
  }
  // The entity of the current objective when it is a flee.
  virtual CEntity* FleeObjectiveEntity(CPed* /*ped*/) { return nullptr; }
  // The ped's current stimulus: its entity (null: none) and position.
  virtual bool CurrentStimulusPlace(CPed* /*ped*/, CEntity** /*entity*/, CVector* /*at*/) {
    return false;
  }
  // The current objective when it faces something (kinds 2 heading, 3 position, 4 entity): its
  // kind, the heading it turns to and whether an entity's facing ends it.
  virtual bool FacingObjective(CPed* /*ped*/, int32_t* /*kind*/, float* /*heading*/,
                               bool* /*doneWhenFacing*/) {
    return false;
  }
  // An attack on the target ped with the objective's flags, appended or put in front.
  virtual bool QueueAttackPedObjective(CPed* /*ped*/, CEntity* /*target*/, int32_t /*flags*/,
                                       bool /*append*/) {
    return false;
  }
  // The attack-objective tracks ask, each queueing one order (false: none queued):
  // An attack on the ped's sensed entity, or the player; `option` becomes the ped's attack
  // option. Flags inferred: 1 for mission peds and authority figures, 0 for others; else 3.
  virtual bool QueueAttackObjective(CPed* /*ped*/, bool /*onPlayer*/, int32_t /*option*/,
                                    bool /*inferFlags*/, bool /*append*/) {
    return false;
  }
  // Breaking the ped's destructible prop target; unless `skipReach`, only when its nearest point
  // can be walked to straight from where the ped stands.
  virtual bool QueueBreakPropObjective(CPed* /*ped*/, bool /*skipReach*/) { return false; }
  // An attack on the ped's target vehicle, appended.
  virtual bool QueueAttackVehicleObjective(CPed* /*ped*/) { return false; }
  // A ball game with `partner` (kinds 19 play catch, 20 pass, 21 receive) for a duration in ms
  // (negative: no end), appended.
  virtual bool QueueBallObjective(CPed* /*ped*/, int32_t /*kind*/, CEntity* /*partner*/,
                                  int32_t /*durationMs*/) {
    return false;
  }
  // The slingshot order: a queued one takes the new duration, else one is appended.
  virtual bool QueueSlingerObjective(CPed* /*ped*/, int32_t /*durationMs*/) { return false; }
  // A ball thrown: a pass order goes, a game of catch when its time has run out; the partner
  // of either becomes the ped's ball partner (none for other orders).
  virtual void FinishBallPass(CPed* /*ped*/) {}
  virtual CEntity* BallPartner(CPed* /*ped*/) { return nullptr; }
  // The path tracks ask, of the follow-path order and the named paths:
  virtual bool FollowPathOrder(CPed* /*ped*/, FollowPathFacts* /*out*/) { return false; }
  virtual void StoreFollowPathOrder(CPed* /*ped*/, const FollowPathFacts& /*place*/) {}
  virtual bool PathWaypoint(int32_t /*path*/, int32_t /*index*/, PathWaypointFacts* /*out*/) {
    return false;
  }
  // An action of a path point: kind (0 face a heading, 1 stop), heading in degrees, seconds.
  virtual bool PathWaypointAction(int32_t /*path*/, int32_t /*index*/, int32_t /*action*/,
                                  int32_t* /*kind*/, float* /*heading*/, float* /*seconds*/) {
    return false;
  }
  // A path point reached (0), left (1) or one of its actions begun (2): the order's script
  // callback for it is told.
  virtual void PathWaypointEvent(CPed* /*ped*/, int32_t /*event*/, int32_t /*path*/,
                                 int32_t /*point*/, int32_t /*action*/) {}
  // How many path points peds have reached since the start.
  virtual int32_t PathPointsReached() { return 0; }

  // The mission commands ask, of the population:
  // A ped type left out of (or back in) the ambient population.
  virtual void DisablePedType(int32_t /*pedType*/, bool /*disable*/) {}
  virtual void ClearDisabledPedTypes() {}

  // Ped creation and the ped searches ask, of the population manager (none: no budget is asked,
  // nothing is culled and no spawn point is found):
  virtual bool PopulationExists() { return false; }
  // Fewer than 4 free ped slots: one ambient ped culled by force.
  virtual void CullForRoom() {}
  // One ambient ped culled; without force only one behind the camera.
  virtual void CullOnePed(bool /*force*/) {}
  virtual bool HasRoomForMorePeds() { return false; }
  virtual int32_t CountAmbientPeds() { return 0; }
  // A walkable spawn point near `centre`, both in-view limits 0.
  virtual bool FindSpawnPoint(const CVector& /*centre*/, CVector& /*out*/) { return false; }
  virtual bool IsSpotSuitable(const CVector& /*point*/, bool /*a*/, bool /*b*/, float /*radius*/) {
    return false;
  }
  // A dock or the population manager is taking the ped out of the world.
  virtual bool IsBeingRemoved(const CPed* /*ped*/) { return false; }
  // Of the points-of-interest manager (none: no POI has the index):
  virtual CPOI* POIByIndex(int32_t /*index*/) { return nullptr; }
  // The POI's own ped limit; false when it keeps none.
  virtual bool POIOwnPedLimit(const CPOI* /*poi*/, int32_t* /*limit*/) { return false; }
  // The manager's spawn test against the player's position; refused without one.
  virtual bool POISpawnTest(CPOI* /*poi*/, const CVector& /*player*/) { return false; }
  virtual void ResetPOIActivation(CPOI* /*poi*/) {}
  virtual void AddPedToPOI(CPOI* /*poi*/, CPed* /*ped*/) {}
  // The ped's POI link, and its release with the POIs told.
  virtual bool PedHasPOI(const CPed* /*ped*/) { return false; }
  virtual void ReleasePedPOI(CPed* /*ped*/) {}

  // The prop conditions ask, of the ped's objectives and the walkable mesh:
  // The pickup id a current Pickup objective names; false without one.
  virtual bool PickupObjective(CPed* /*ped*/, int32_t* /*pickupId*/) { return false; }
  // The first of the aim points the scripts queued for the ped's next fire, taken off the
  // queue; false when none waits.
  virtual bool TakeProjectileDestination(CPed* /*ped*/, CVector* /*at*/) { return false; }
  // The ped can stand on walkable ground near the point.
  virtual bool WalkableNear(CPed* /*ped*/, const CVector& /*at*/) { return false; }

  // The missions ask, of allies and the population:
  // The player's allies leave (a mission that allows none).
  virtual void DismissAllies() {}
  // The ambient peds within a radius of the player go as a mission sets up.
  virtual void RemoveAmbientPeds(float /*radius*/) {}
  // The ambient vehicles a mission took go back to the traffic.
  virtual void RevertAmbientVehicles() {}
  // The area transitions and the dockers tell: a ped (or the player) went through a door; the
  // population notes it when the door leads out of the main world.
  virtual void RecordDoorFollower(CEntity* /*ped*/, CEntity* /*door*/) {}
  // The player has entered another area, its scene loaded; `from` is where he left the old
  // one. His followers and chasers come along, the old area's passers-by go.
  virtual void PlayerChangedArea(int32_t /*area*/, const CVector& /*from*/) {}
  // The population back to its ordinary settings as a mission finishes.
  virtual void ResetPopulation() {}

  // The script host asks, cleaning up after a script:
  // Removes the cover points the script made.
  virtual void RemoveCoverPoints(int32_t /*scriptId*/) {}
  // Removes the spawners, docks and patrol paths the script made.
  virtual void RemoveScriptAreaObjects(int32_t /*scriptId*/) {}
  // Ends the scenario that the points-of-interest manager runs for a scenario script that died.
  virtual void EndScenario() {}

  // The school-rule tracker asks (school_rule_facts.h), of a stimulus and the excluders:
  virtual bool SchoolStimulus(CStimulus* /*stimulus*/, SchoolStimulusFacts* /*out*/) {
    return false;
  }
  virtual void MarkStimulusPunished(CStimulus* /*stimulus*/) {}
  // Every stimulus whose source or target is the ped removed.
  virtual void RemoveStimuliOf(CEntity* /*ped*/) {}
  // The point lies in a restricted excluder zone (categories 5-7) for the ped.
  virtual bool InRestrictedZone(CPed* /*ped*/, const CVector& /*point*/) { return false; }
  // The school rules' pursuit asks of the population: how many peds of the faction live, a
  // spawn point round the player between the creation distances, and a responder of the
  // faction made there (null when none could be).
  virtual int32_t FactionPedCount(int32_t /*faction*/) { return 0; }
  virtual bool ResponderSpawnPoint(const CVector& /*player*/, CVector& /*out*/) { return false; }
  virtual CPed* CreateResponder(int32_t /*faction*/, const CVector& /*at*/) { return nullptr; }

  // The mission triggers ask of the population: its distances for trigger peds and vehicles
  // (false: none known, nothing is made), and whether a script has stopped ped production.
  virtual bool TriggerDistances(PopulationTriggerDistances* /*out*/) { return false; }
  virtual bool PedProductionStopped() { return false; }

  // The armour-bonus track asks: the ped's maximum health raised by the art classes passed or
  // running; false for no ped.
  virtual bool ArmorBonusHealth(CPed* /*ped*/, float* /*health*/) { return false; }
};

namespace svc {
inline AIService& AI() { return ServiceSlot<AIService>::Get(); }
}  // namespace svc
