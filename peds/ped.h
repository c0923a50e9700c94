// The person of the world: every pedestrian, animal and the player. A
// physical entity from the 24-slot ped pool with its statistics, its flag
// table and the blocks the action trees read and write.
#pragma once
#include <cstdint>

#include "acttree/conditions/ped_state_condition_hooks.h"
#include "acttree/controller/surface_search.h"
#include "acttree/nodes/action_context.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_controllers.h"
#include "acttree/controller/ped_hooks.h"
#include "anim/am_ped_motion.h"
#include "anim/am_renobj.h"
#include "app/core/vector.h"
#include "peds/ped_bump.h"
#include "peds/ped_damage.h"
#include "peds/ped_mover.h"
#include "peds/ped_prop_target.h"
#include "peds/ped_stats.h"
#include "peds/ped_tether.h"
#include "peds/ped_tree.h"
#include "peds/ped_weapons.h"
#include "peds/spine_control.h"
#include "services/script_callback_slot.h"
#include "world/collision/col_model.h"
#include "world/entities/physical.h"
#include "world/entities/safe_ref.h"

class ActionNodePath;
class CEntity;
class CFacialAnimation;
class CPedAccessoryContainer;
struct FlashlightBeam;
class FloorMotionDriver;
class PedBlurRecord;
class MotionController;
class PedEffectAttachments;
class ReachDriver;
class RwTransformFrame;

constexpr int32_t kPedPoolSize = 24;
constexpr int32_t kPedFlagCount = PedConditionFacts::kFlagCount;
// The highest flag number the script commands reach.
constexpr int32_t kPedScriptFlagLast = 136;
// The nearby-ped list holds at most this many, nearest first.
constexpr int32_t kNearbyPedMax = 16;
constexpr uint32_t kPedMoneyLimit = 10000000;

// Numbers of the named ped flags: a flag's number is part of the data format.
enum PedFlag : int32_t {
  kPedFlagStanding = 1,
  kPedFlagCollisionPosture1 = 2,
  kPedFlagCollisionPosture2 = 3,
  kPedFlagAirborne = 4,
  kPedFlagIsRiding = 6,
  kPedFlagLocomotionFree = 8,
  kPedFlagFadingOut = 9,
  kPedFlagStrafing = 11,
  kPedFlagInvulnerable = 12,
  kPedFlagHitByPlayerOnce = 14,
  kPedFlagHitByPlayerTwice = 15,
  kPedFlagHitReset = 16,
  kPedFlagWaitingForCollision = 17,
  kPedFlagIgnoresAttacks = 19,
  kPedFlagImmuneToPlayer = 20,
  kPedFlagPropDroppable = 21,
  kPedFlagCheering = 22,
  kPedFlagUnlimitedAmmo = 24,
  kPedFlagPoiGroupLink = 25,
  kPedFlagWarned = 26,
  kPedFlagNoAlphaFade = 28,
  kPedFlagUnhittable = 30,
  kPedFlagNavigateEveryFrame = 31,
  kPedFlagFootPlacementOn = 35,
  kPedFlagWallBump = 37,
  kPedFlagSpectatorInPlace = 48,
  kPedFlagSecondWarning = 49,
  kPedFlagFootReachOn = 53,
  kPedFlagAttackOption = 60,
  kPedFlagKeepsPropAnim = 65,
  kPedFlagHasDeathCallback = 66,
  kPedFlagMissionCriticalMode = 67,
  kPedFlagStance = 70,
  kPedFlagOwnsSoundLoops = 74,
  kPedFlagTakeDamageWhenAttached = 80,
  kPedFlagIsMovingOutOfWay = 86,
  kPedFlagFloorMotion = 36,
  kPedFlagOnSkateboard = 87,
  kPedFlagKick = 90,
  kPedFlagBoardPhysics = 88,
  kPedFlagGoofyFoot = 93,
  kPedFlagSkitching = 94,
  kPedFlagKerbBump = 95,
  kPedFlagPickupEnabled = 98,
  kPedFlagChargingAtTarget = 99,
  kPedFlagSeenPunishable = 101,
  kPedFlagScenarioFlag = 110,
  kPedFlagBumpEnabled = 111,
  kPedFlagNoDamageNextFall = 112,
  kPedFlagPunishableAcquired = 115,
  kPedFlagFollowingLeader = 118,
  kPedFlagGrappleKind = 123,
  kPedFlagPropUseEnded = 137,
  kPedFlagHoldingHands = 138,
  kPedFlagOnBeam = 141,
  kPedFlagIsFleeing = 143,
  // The AI's names for numbers it reads and writes; 66 and 118 are also
  // known above by what the ped code does with them.
  kPedFlagIgnoresStimuli = 23,
  kPedFlagInfiniteSprint = 45,
  kPedFlagScenarioObjective = 57,
  kPedFlagHeightLimitedSight = 33,
  kPedFlagMissionCritical = 66,
  kPedFlagMissionCriticalCallbackMode = 67,
  kPedFlagIgnoresExcluders = 97,
  kPedFlagInRestrictedZone = 102,
  kPedFlagRecruitedAlly = 118,
};

// Writes the defaults into all 144 words: 1 for flags 8, 10, 21, 40, 41, 43,
// 63, 79, 81, 98, 106, 111, 117 and 133, 0 for the rest.
void InitPedFlags(int32_t (&table)[kPedFlagCount]);

// Created-by kinds.
constexpr uint8_t kPedCreatedAmbient = 1;
constexpr uint8_t kPedCreatedMission = 2;
constexpr uint8_t kPedCreatedScript = 3;
constexpr uint8_t kPedCreatedPathFollower = 4;

struct PedAnimGroupSlot {
  int32_t id = -1;
  float delay = 0.0f;
};
constexpr int32_t kPedAnimGroupSlots = 4;
constexpr float kPedAnimGroupReleaseDelay = 20.0f;

// A special action waiting on a ped; whoever set it owns it. A dying ped
// tells it and lets it go.
class PedSpecialAction {
 public:
  virtual ~PedSpecialAction() = default;
  virtual void PedDied(CPed* ped) = 0;
};

class CPed : public CPhysical {
 public:
  CPed();
  CPed(int32_t modelIndex, uint8_t createdBy);
  ~CPed() override;
  CPed(const CPed&) = delete;
  CPed& operator=(const CPed&) = delete;

  // Peds live in the ped pool; a full pool yields null and no ped is built.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
  // Placement into storage the caller owns (stand-ins and tests).
  static void* operator new(size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) {}

  static int32_t TypeId();
  bool IsA(int32_t typeId) const override;
  void SetupLighting() override;
  void Teleport(float x, float y, float z) override;
  void* GetActionContext() override { return context; }
  // The ped's step in the world's control pass (peds/ped_control.cpp).
  void ProcessControl() override;
  void UpdateNearbyPeds(bool force);
  void UpdateEnergy();
  void AddEnergy(float amount);
  // --- Animation groups (peds/ped_anim_groups.cpp) ---
  // The slot holding the group, else the first free one with a fresh
  // reference and a 20 s release delay; -1 when all four are taken.
  int32_t AddAnimGroupRef(int32_t group);
  void ReleaseAnimGroupRef(int32_t group);
  void ReleaseAllAnimGroups();
  // Every frame: a slot whose delay runs out drops its reference.
  void AgeAnimGroups(float step);

  // --- Counters (peds/ped_counters.cpp) ---
  // Money in hundredths, kept in steps of 25 and at most kPedMoneyLimit.
  bool HasMoney(uint32_t amount) const { return money >= amount; }
  void SpendMoney(uint32_t amount);
  void SetMoney(uint32_t amount);
  void AddMoney(uint32_t amount);
  // The special meter: 200 points a level, levels 0 to 5.
  void SetSpecialPoints(int32_t points);
  void SetSpecialLevel(int32_t level);
  int32_t AddSpecialLevel(int32_t n);
  // A delayed gain that crosses a level waits 3 s before the level changes.
  void AddSpecialPoints(float points, bool delayed);
  void SetSpecialRate(float rate) { specialRate = rate; }
  void SetSprintChargeRate(float rate) { sprintChargeRate = rate; }
  void SetPunishmentPoints(int32_t points);
  virtual void UpdatePunishment();
  virtual void AddPunishmentPoints(int32_t delta);
  void DelayPunishmentDecay(uint32_t ms);
  bool CanReceiveGift() const;
  int32_t GetDesiredGift() const;
  void SetRequiredGift(int32_t item) { requiredGift = item; }
  void SetGiftRequirement(int32_t index);
  bool IsGiftRequirementOpen() const;
  void SetGiftReceived() { giftReceived = 1; }
  void AddHealth(float amount);
  void RegenerateHealth(float step);
  // --- Collision pass (peds/ped_collision_pass.cpp) ---
  // The slot-13 pass; `pass` moves the grapple partner along.
  void ProcessCollision(int32_t pass) override;
  void ResolveCollisions(bool force, bool applyMove);
  // One ped-entity contact at the ped's current place; a ground pass tests
  // the pass's ground line instead of the ped's spheres.
  int32_t ProcessEntityCollision(const CMatrix& testMatrix, CEntity* other, CColContact& contact,
                                 bool groundPass) override;
  // The nearest contact among the entities within `radius` of `point`; a
  // line whose ends differ is tested as a ground line.
  bool FindNearestEntityCollision(const CColLine& line, const CVector& point, float radius,
                                  CColContact& contact, bool skipPeds);
  bool TestLineCollision(const CColLine& line, const CVector& point, float radius,
                         CColContact& contact, bool skipPeds);
  // The sector walk under both: the buildings too when asked.
  bool WalkSectors(const CColLine& line, const CVector& point, float radius, CColContact& contact,
                   bool skipPeds, bool buildings);
  // The cache of the world's buildings around the ped that its collision
  // tests use: rescanned after 1 unit of movement; a 25th building, or the
  // camera's transitions, turn the tests to the world sectors directly.
  void ScanNearbyColliders();
  // On a board: the ground below four points a tenth of a unit ahead,
  // behind, left and right, into the motion block's foot probes.
  void ProbeBoardGround();
  // The nearest contact among the cached entities near the point; a line
  // whose ends differ is tested as a ground line.
  bool TestColliders(const CColLine& line, const CVector& point, float radius,
                     CColContact& contact);
  bool TestCollidersSphere(const CVector& point, float radius, CColContact& contact);
  void ApplyMoveSpeed() override;
  void ApplyGravity() override;
  // Pushes the ped out of one entity along `push`; true on a contact.
  bool CollideWithEntity(CEntity* entity, CColContact& contact, const CMatrix& bound,
                         const CVector& push, float radius);
  CVector ComputeFrameVelocity() const;
  // Peds the collision search passes by (dead, riding, grappling each other).
  bool IgnoresPedCollision(const CEntity* entity) const;
  // The ped dies of `cause` (the kill counted for the attacker, the blips
  // dropped, what its hits left let go, the death time noted and its pickup
  // left, or for the player the game told and the hand emptied, then its
  // pending special action told); an immortal ped only answers its death
  // callback, a dead one nothing (peds/ped_death.cpp).
  void SetDead(int32_t cause, int32_t detail);
  void SetDead() { SetDead(0, 0); }
  PedSpecialAction* pendingSpecialAction = nullptr;
  // The radar's blips of kinds 2, 13 and 6 on the ped go.
  void RemoveRadarBlips();
  // A dead ped leaves the pickup its statistics name, by their chance.
  void DropDeathPickup();
  // Each frame: a dead ped fades out after a while, any other fades back in.
  void UpdateDeadFade();
  // Set by the scripts: the ped cannot die.
  int32_t immortal = 0;
  // Set by the scripts: how far a racing rider's steering leans towards its bike's own heading.
  float bikePathSmoothing = 0.0f;
  // Game ms at which a non-player ped died.
  uint32_t deathTime = 0;
  int32_t fadingOut = 0;
  // The face of a ped that talks (peds/ped_facial.cpp): true makes the
  // state when there is none, false destroys it; null until enabled.
  void EnableFacialAnimation(bool on);
  CFacialAnimation* GetFacialAnimation() const { return facialAnimation; }
  CFacialAnimation* facialAnimation = nullptr;
  // Where the head points, from its "HeadDir" socket: 0..1 across the
  // head-look limits, yaw then pitch; 0.5 without the socket.
  void ComputeHeadLook();
  float headLook[2] = {0.5f, 0.5f};
  // The ped's drawn alpha, and whether its fading is switched off.
  uint8_t alpha = 255;
  uint8_t alphaFadeOff = 0;
  // The model takes the alpha (held to 0-255), the ped keeps it for what it carries, and
  // `lock` switches its fading off (peds/ped_render.cpp).
  void SetAlpha(int32_t value, bool lock);
  using CEntity::SetAlpha;
  // The held weapon, its accessories and the ped's accessories take the alpha.
  void SetAttachmentsAlpha(uint8_t value);
  // Lit while the ped holds the flashlight; its beam comes from the model's "FxNode".
  uint8_t flashlightOn = 0;
  bool HoldsLitFlashlight() const;
  void RenderFlashlightBeam();
  // The beam from a point along a unit direction, shortened to what it meets.
  static FlashlightBeam MakeFlashlightBeam(const CVector& origin, const CVector& direction);
  // The ghosting (peds/ped_motion_blur.cpp): the records of the ped, its weapon and its two
  // accessory slots, made on first use. Started with a value; set with the interval, a float,
  // the ghost count, two opacities and (the ped's own only) its joints; `keepRendering` sets
  // the blur flag, else each record finishes its trail and the flag goes with the ped's.
  enum : int32_t { kBlurPed, kBlurWeapon, kBlurAccessory, kBlurRecords = kBlurAccessory + 2 };
  void StartMotionBlur(int32_t value);
  void SetMotionBlurParams(float a, float b, int32_t count, float d, float e, int32_t jointCount,
                           const int32_t* joints);
  void StopMotionBlur(bool keepRendering);
  // One frame's draw of the records; `bodyOnly` leaves the weapon and accessories out. A
  // missing accessory's record goes, a new one's is made from the ped's.
  void DrawMotionBlur(uint32_t frame, float seconds, bool bodyOnly);
  void ReleaseMotionBlur();
  uint8_t motionBlur = 0;
  PedBlurRecord* blurRecords[kBlurRecords] = {};
  // The game statistic the killing weapon's model selects grows by one
  // (peds/ped_death.cpp); the second-event flag picks which weapons count.
  void CountKillByWeapon(int32_t weaponModel, bool secondEvent);
  // The motion drivers' step over the ped's animated model: the floor and
  // reach drivers into the joint blend group, and the driven-pose mark.
  void ProcessMotion();
  // The ped's animation step: its locomotion request to the motion block,
  // the motion tracks' frame start, the advance, and the root motion waiting
  // for the move (world offset, `rootMotionDelta`).
  void UpdateAnim() override;
  // Draws the ped (peds/ped_render.cpp): a ped riding in a car far from the
  // camera is left out, and the carried player in the first-person camera;
  // the rest through the entity's own draw.
  void PreRender() override;
  void Render() override;

  // Start-up: the ped-type records from the type file.
  static void Initialise();
  // The ped's action tree bound to it afresh: its controllers stopped, its
  // banks found again from its stored tree names or its model's.
  static void ResetActionTree(CPed* ped);
  // Its action requests cleared and its three controllers stopped.
  static void ResetActionState(CPed* ped);

  // --- Handles ---
  int32_t GetHandle() const { return poolHandle; }
  // Pool slot × 256 + the slot's generation byte (0x80 outside the world),
  // plus the times that generation wrapped × 65,536; -1 outside the pool.
  static int32_t GetScriptHandle(const CPed* ped);
  // The pool slot a script handle names (-1 for a negative one).
  static int32_t SlotOfScriptHandle(int32_t handle);
  // The ped a script handle names; null for -1, a slot outside the pool, a
  // free slot or another generation.
  static CPed* FromScriptHandle(int32_t handle);
  static bool IsHandleInWorld(int32_t handle);
  // False for null or a pointer outside the pool.
  static bool IsPedInWorld(const CPed* ped);

  // --- Flags --- (numbers outside 0..143 read 0 and change nothing)
  // Inline: a ped's frame reads and sets a dozen of them.
  int32_t GetPedFlag(int32_t n) const {
    return n >= 0 && n < kPedFlagCount ? facts.PedFlags[n] : 0;
  }
  void SetPedFlag(int32_t n, int32_t value) {
    if (n >= 0 && n < kPedFlagCount) facts.PedFlags[n] = value;
  }
  // The script commands: the low byte of the value; flag 12 and numbers
  // above 136 are refused.
  static bool ScriptSetFlag(CPed* ped, int32_t n, int32_t value);
  static int32_t ScriptGetFlag(const CPed* ped, int32_t n);

  // --- Statistics ---
  // A null set keeps the ped's own, or takes its model's.
  void ApplyStats(PedStatsSet* set, bool noExtras);
  int32_t GetStat(int32_t index) const;
  void SetStat(int32_t index, int32_t value);
  float ResolveMoveSpeed(float speed) const;
  // The available entries of the weapon set, in order (0 to 4).
  int32_t GetWeaponSet(PedWeaponSetEntry out[4]) const;
  bool HasWeaponInSet(int32_t weapon) const;
  // A weighted draw among the available entries; false when none is taken.
  bool PickWeaponFromSet(int32_t* weapon, int32_t* ammo) const;

  // The ped where an entity is expected (attackers, grapple partners).
  CEntity* AsEntity() { return this; }
  // The request slots: the ped's action-tree record's when it has one.
  PedActionRequests* Requests() { return trees ? &trees->requests : &requests; }

  // The working fields the action-tree conditions read live in `facts`:
  // health, maximum health, the damage mark, special meter and level, sprint
  // energy, the flag table, the ped type and the heading.
  PedConditionFacts facts;
  // The spot the surface and snow conditions last found; their seek tracks walk there.
  ConditionSurfaceSearch surfaceSearch;
  PedActionControllers* trees = nullptr;
  // The tree record the ped owns. It is held in the ped: on this build it
  // outgrows the tree pool's slot. Stand-in peds may bind another to `trees`.
  PedActionTree actionTree;
  // The request slots of the ped's own tree record.
  PedActionRequests& requests = actionTree.requests;
  PedActionState actionState;
  ActionContext* context = nullptr;  // context 0, when the ped has one
  CPed* target = nullptr;

  // The vehicle link, the seat the vehicle's seat list gave (-1 none), whether the ped sits
  // in it, and the flag the ped sets when it gets in.
  CEntity* vehicle = nullptr;
  // The last vehicle the ped was linked to; it outlives the link.
  SafeEntityRef lastVehicle;
  int32_t seatIndex = -1;
  uint8_t seated = 0;
  uint8_t inVehicleFlag = 0;
  CPed* grapplePartner = nullptr;
  // Where a ledge grab, a track or a script anchored the ped; unset until one does.
  CMatrix worldAnchor;
  uint8_t worldAnchorSet = 0;
  uint8_t skipNextControl = 0;
  CVector collisionPush;
  uint8_t createdBy = 0;
  // The mission spawner that made the ped while it is on that spawner's
  // live list; the spawner clears it as it lets the ped go.
  class CMissionSpawner* missionSpawner = nullptr;
  int32_t desiredProp = -1;
  int32_t desiredPropHits = 0;
  // Who threw the projectile the ped last caught.
  SafeEntityRef caughtFrom;
  // The wander record: the way it last headed and the network node it was
  // walking to (a new ambient ped's spawn node), resumed when it wanders again.
  CVector wanderHeading;
  const void* wanderResumeNode = nullptr;
  // Made while an in-game cutscene ran; made inside a deterioration zone.
  uint8_t madeDuringCutscene = 0;
  uint8_t deteriorated = 0;
  int32_t moveOutOfWayDisableCount = 0;
  int32_t neverOffscreenCount = 0;  // kept on screen while above 0
  // How near a path point the ped must come to count as there, once a script has set it.
  float pathNodeReachedDistance = 0.0f;
  uint8_t hasPathNodeReachedDistance = 0;
  static constexpr int32_t kNearbyColliderMax = 24;
  SafeEntityRef nearbyColliders[kNearbyColliderMax];
  CVector colliderScanPosition{1000.0f, 1000.0f, 1000.0f};
  int32_t nearbyColliderCount = 0;
  uint8_t scanCollidersDirectly = 1;
  uint8_t jointDriversActive = 0;
  uint8_t inWater = 0;
  float waterLevel = 0.0f;
  int8_t hitFlashCounter = 0;
  CVector ownVelocity;
  float frameRandom = 0.0f;
  float groundHeight = 0.0f;
  uint32_t hitResetTime = 0;
  float specialRate = 0.0f;
  float sprintChargeRate = 1.0f;
  // The combo the fight tracks build up and may cash in as special points.
  float comboCounter = 0.0f;
  float slideTime = 0.0f;
  uint32_t specialResumeTime = 0;
  uint32_t specialPendingTime = 0;
  int32_t stats[kPedStatCount] = {};
  uint8_t isDead = 0;
  PedStatsSet* statsRecord = nullptr;
  float minHealth = 0.0f;
  float healthRegenRate = 0.0f;
  float visionRange = 0.0f;
  float visionRange2 = 0.0f;
  float coneAngle = 0.0f;
  float stat8Value = 0.0f;
  int32_t fightingStyle = 0;
  float damageDealtScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float damageTakenScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int32_t poolHandle = 0;
  int32_t punishmentPoints = 0;
  uint32_t punishmentDecayTime = 0;
  int8_t minorOffenceCount = 0;
  uint8_t lateForClass = 0;  // the school rules: in a class period's first half hour
  uint32_t money = 0;
  int32_t requiredGift = 0;
  float gravity = 0.016f;
  CVector fallStartPosition{9999.0f, 9999.0f, 9999.0f};
  PedAnimGroupSlot animGroupSlots[kPedAnimGroupSlots];
  CVector frameStartPosition;
  // How far the ped moved over its last frame, measured between the starts of
  // its control steps (the frame start above also holds a claimed spot).
  CVector lastFrameMove;
  CVector lastControlPosition;
  uint8_t hasControlPosition = 0;
  uint8_t spotClaimed = 0;
  uint8_t groundFlags = 3;
  uint8_t noAIUpdate = 0;
  int32_t socialGroup = -1;
  int32_t markerKind = 0;
  int32_t recentPositionIndex = -1;
  CVector recentPositions[4];
  int32_t recentPositionCount = 0;
  float lastMoveSpeed = 0.0f;
  float fadeValue = 0.0f;
  float fadeRate = 0.0f;
  uint8_t giftReceived = 0;
  // Set by the scripts: the secondary bar leaves the ped out; the ped's
  // projectiles go with it; the next weapon change is made at once.
  uint8_t hideHealthBar = 0;
  uint8_t removeOwnedProjectiles = 0;
  uint8_t weaponSwitchNow = 0;
  // Set by the scripts: the task controller rests; attacks from outside the
  // cone are not ignored; the nearest the ped engages from.
  uint8_t asleep = 0;
  uint8_t ignoreAttackCone = 0;
  float minEngageDistance = 0.0f;
  // Set when the ped picked a fight; the scripts read and clear it.
  uint8_t hasAggressed = 0;
  // The scripts' pair mark that the girlfriend conditions test; the two
  // gift options the social decisions read and the gift-required mark; the
  // ped this one guards.
  int32_t partnerFlag = 0;
  uint8_t giftOptions[2] = {};
  uint8_t giftRequired = 0;
  SafeEntityRef guardTarget;
  // Set by the scripts: the wait-for-target step strafes; a follower of the
  // player is carried through area changes; the cheap control step.
  uint8_t alwaysStrafe = 0;
  uint8_t canTeleportOnAreaTransition = 1;
  uint8_t cheap = 0;  // a new ped is cheap only when a script makes it so
  // A stealth-mission ped's behaviour (its mark is flag 33) and the two
  // functions it calls back.
  int32_t stealthBehaviour = 1;
  ObjectiveCallbackSlot stealthCallbacks[2];
  // When a script last kept the ped's social exchange going (game ms).
  uint32_t socialKeepAliveTime = 0;
  // A named effect a script hangs on a socket, in the ped's effect slots; and
  // every one of that name on that socket killed.
  void AttachSocketEffect(const char* effect, int32_t socket);
  void KillSocketEffect(const char* effect, int32_t socket);
  // Set while an animation track marks the ped (and by the weapon collision).
  int32_t animFlag = 0;
  // The melee record the collision tracks keep (peds/ped_provider_fight.cpp):
  // the attack phase (0 none, 1 wind-up, 2 striking, 3 recovery) and the game
  // ms it ends, the attacking flag and the two flags a strike's start sets.
  int32_t attackPhase = 0;
  uint32_t attackPhaseEndTime = 0;
  uint8_t attacking = 0;
  uint8_t collisionStartFlag = 0;
  uint8_t collisionFlag = 0;
  // Nothing sets it, so the hit-reaction-end condition never passes.
  uint8_t hitReactionEndFlag = 0;
  // The wait-for-target step clears it once the ped is on its spot.
  uint8_t attackedFlag = 0;
  // Which of two grappling peds leads the hold.
  uint8_t grappleLead = 0;
  // The weapon the ped holds (-1 none) until the weapon inventory keeps it.
  int32_t heldWeapon = -1;
  // The weapon its trees are to draw: 0 none asked, -1 empty hands.
  int32_t desiredWeapon = 0;
  // Held still while the world around the player loads; the gravity bit it had.
  uint8_t heldForLoading = 0;
  uint8_t heldGravity = 0;
  // Kept by the collision pass; the tree's speed limit reads them.
  CVector wallNormal1, wallNormal2;
  uint8_t hasWallNormal1 = 0, hasWallNormal2 = 0;
  uint8_t slopeContact = 0, sliding = 0;
  // The perception record's keep-still byte.
  uint8_t stationary = 0;
  // Set when a skipped control step was taken; the collision hold clears it.
  uint8_t skippedControl = 0;
  // The maximum health (statistic 4): regeneration stops at it.
  float healthRegenCap = 100.0f;
  int32_t energyCap = 200;
  uint8_t pendingRest = 0;
  CEntity* focusEntity = nullptr;
  SafeEntityRef nearbyPeds[kNearbyPedMax];
  int32_t nearbyCount = 0;
  // The order the movement orders leave for the navigator, and the mover.
  PedNavigatorOrder navigator;
  PedMover mover{this};
  // The ped's animated model (the entity's `animModel`), the block the
  // motion system reads, the joint blend group and the motion drivers; the
  // ped holds one reference on each driver. Null where their pools ran out.
  AM_RenObj animInstance;
  AM_PedMotion motion;
  // Made with the first effect hung on the model; null until then.
  PedEffectAttachments* effectAttachments = nullptr;
  // The two accessories the ped wears; null where the containers ran out.
  CPedAccessoryContainer* accessories = nullptr;
  MotionController* blendGroup = nullptr;
  FloorMotionDriver* floorDriver = nullptr;
  ReachDriver* reachDriver1 = nullptr;
  ReachDriver* reachDriver2 = nullptr;
  bool IsPlayerType() const { return facts.Faction == kPedTypePlayer1; }

  // --- State queries (peds/ped_state.cpp) ---
  // Whether a node of that name, or one below it, plays on the main (0) or
  // the override (1) controller.
  bool IsNodePlaying(int32_t controller, const char* name) const;
  // The same for a name already hashed.
  bool IsNodeKeyPlaying(int32_t controller, HashID key) const;
  bool IsHitTreePlaying() const;
  bool IsStrafing() const;
  bool IsDownOrSitting() const;
  bool IsWalkingAbout() const;
  bool IsStuffGrappled() const;
  // In a grapple, but not one that only picks up or works a prop.
  bool IsGrappling() const;
  bool IsInCombat() const;
  bool IsHeld() const;
  bool IsJumping() const;
  bool IsArmed() const { return heldWeapon != -1; }
  // On its skateboard, or holding the skateboard model.
  bool IsOnBoardOrHoldingBoard() const;
  // The action timer, in game seconds.
  void SetActionTimer(float seconds);
  bool IsActionTimerRunning() const;
  // Until the ped's next frame starts, the spot is its own (peds/ped_spot.h).
  void ClaimSpot(const CVector& spot);
  void SetCurrentHeading(float heading) { facts.Heading = heading; }
  // Turns the ped now and points both motion directions forward.
  void SetHeadingNow(float heading);
  // The desired direction: the ped's forward, flat and normalised.
  void ResetMotionIntention();
  float actionTimerEnd = 0.0f;
  // Game times of the last attack and block the ped's tree asked for.
  uint32_t lastAttackTime = 0;
  uint32_t lastBlockTime = 0;
  uint32_t lastEvadeTime = 0;
  // Nodes that may not pass their cooldown condition again before their time.
  PedNodeCooldowns nodeCooldowns;
  // The pose is driven while joint drivers run or the ped skitches.
  bool IsPoseLocked() const { return jointDriversActive || GetPedFlag(kPedFlagSkitching); }
  // The entity's answer, or a prop animation or a grapple partner that needs the pose too.
  bool IsAnimPoseNeeded() const override;
  // The walk ended: the ped is deactivated and its vehicle's seats let it go.
  void OnVehicleNotify() override;
  // Gravity's two switches: the ped's own (bit 0, which also starts the fall and the
  // collider scan afresh) and the second (bit 1); both must be on for gravity to pull.
  void SetEffectedByGravity(bool on, bool second);
  uint8_t secondGravity = 1;
  // The entity's pose; a ped with a leader then walks where its pose took its root
  // (peds/ped_body.cpp).
  void UpdateAnimPose() override;
  // Whether followers' poses move them; on from start-up.
  static bool ms_followerPoseMoves;

  // --- Movement utilities (peds/ped_movement.cpp) ---
  // A four-entry ring of recent positions for the stuck test.
  void RecordPosition();
  void ResetPositionHistory();
  // The ring is full at index 3 and its first and last entries lie within
  // 0.2 units horizontally.
  bool IsHungUp() const;
  // The side a direction lies on: 0 front, 1 left, 2 back, 3 right.
  int32_t GetQuadrant(const CVector& direction) const;
  // The player's pad rumbles on rough ground surfaces while it moves.
  void UpdatePadVibration();

  // --- Who made the ped (peds/ped_created_by.cpp) ---
  bool IsAmbient() const { return createdBy == kPedCreatedAmbient; }
  // The population counts ambient peds and path followers.
  bool IsCountedByPopulation() const {
    return createdBy == kPedCreatedAmbient || createdBy == kPedCreatedPathFollower;
  }
  // Turns the ped into another kind (kPedCreated*). A ped handed back to the
  // population (ambient) leaves the scripts' lists when it was a mission
  // ped, its model released to streaming with `releaseModel`; the
  // population counts it again, its default objective becomes `objective`
  // (idle for kind 9, else wander at 0.3) and with `gift` it takes a
  // gift-requirement entry. A ped leaving the ambient kind is no longer
  // counted. Either way its AI state starts afresh. The player's model
  // changes only to a mission ped; the same kind again changes nothing.
  void ChangeCreatedBy(uint8_t kind, int32_t objective, bool releaseModel, bool gift);
  // ChangeCreatedBy with wander as an ambient ped's default objective.
  void SetCreatedBy(uint8_t kind, bool releaseModel = false, bool gift = false);

  // --- Hits and health (peds/ped_damage.cpp) ---
  using CEntity::ApplyDamage;
  // The world's and weapons' hits: the body part becomes the hit sphere.
  bool ApplyDamage(const EntityDamage& hit) override;
  // True when the hit was taken.
  bool ApplyDamage(const PedHitArgs& hit);
  // Lowers health now; false when the ped ignores damage.
  bool TakeDamage(float amount, CEntity* attacker);
  static bool TakeDamageThunk(CPed* ped, float amount, CEntity* attacker);
  float GetHealth() const { return facts.CurrentHealth; }
  // Never below `minHealth`; ReduceHealth never below 0 either.
  void SetHealth(float value);
  void ReduceHealth(float amount);
  void RecordAttacker(CEntity* attacker);
  bool IsScenarioPed() const;
  bool IsPlayer() const;
  // Links the ped to a vehicle (null unlinks; a vehicle also becomes the last vehicle and the
  // target vehicle); seating is the vehicle's seat list's to do.
  void SetVehicle(CEntity* newVehicle, int32_t seat = -1);
  // The links the riding tracks and the warping commands end with (peds/ped_vehicle_links.cpp).
  // The ped rides the bike: pending hits cleared, linked, riding, an enter-vehicle order done.
  void LinkToBike(CEntity* bike);
  // Straight into the seat: linked, seated, placed, playing the car ride unless already on a
  // vehicle node.
  void WarpIntoSeat(CEntity* vehicle, int32_t seat);
  // A bike is got on; a car is warped into its driver seat or first passenger seat when free.
  void EnterVehicle(CEntity* vehicle, bool asDriver);
  void GetIntoVehicleFromScript(CEntity* vehicle);
  // Out of any vehicle: unseated, unlinked, the main controller stopped.
  void WarpOutOfVehicle();
  // At the seat of the vehicle it sits in, or for the carried player behind the carrier.
  void PlaceInVehicleSeat();
  // The vehicle's driver is ordered out before anything else.
  static void OrderDriverOut(CEntity* vehicle);
  // Two frames of hit flash (not while it is held off) with the source as the damage source.
  void FlashHit(CEntity* source);
  // 1 when the damage source steers to its negative side (or, barely steering, the ped stands
  // on that side of it), else 0, also without a source.
  int32_t GetDiveSide() const;
  bool IsInVehicle() const { return vehicle && seated; }
  bool IsInThisVehicle(const CEntity* v) const { return IsInVehicle() && vehicle == v; }
  // Body part 0..5 as a world sphere (6.. and the special models: the ped's
  // position and the standard radius).
  bool GetBodyPartSphere(int32_t part, CVector& centre, float& radius) const;
  // The six (joint, radius) pairs of the model's "Fighting" attribute set,
  // or of the default set (peds/ped_body.cpp).
  void ReadBodyParts();
  // --- The model (peds/ped_model.cpp) ---
  // Streams the model in when it is not loaded, gives the ped its animated
  // body, finds its limbs and body parts and plays the weapon set-up node.
  void SetModelIndex(int32_t index, bool create) override;
  // The limb frames by name below the skeleton's root, first found first.
  void FindLimbNodes();
  // The ped's state made fresh, for a respawn: animation groups let go, the
  // AI state reset, the vehicle link, motion, timers, counters, statistics,
  // requests, group and punishment cleared, a new frame random number; the
  // player also clears the game's player-only values.
  void Reset();
  // The joints of the posed skeleton; 0 without one.
  int32_t BoneCount() const;
  // Joint `index` of the posed skeleton in the world; false without it.
  bool BonePosition(int32_t index, CVector& out) const;
  // --- Ground and water (peds/ped_ground.cpp) ---
  // The slide timer on steep ground (up to 3 s), falling off elsewhere; while
  // it runs a slide track pushes the ped downhill.
  void UpdateSlopeSlide(float dt);
  // Whether the ground ahead of and beside `p` (by the half forward vector)
  // keeps the ped sliding: false only for flat ground near its own height.
  bool ProbeSlopeAhead(const CVector& p, const CVector& halfForward) const;
  // Falling well below its last ground, with more drop below, the ped plays
  // the falling bank's choice.
  void CheckFallStart();
  // In the main world, whether the ped stands in a liquid; in one it swims.
  void UpdateWater();
  // Shared by every ped: one splash a jump into water.
  static uint8_t splashLatch;
  int32_t waterType = 0;
  // The node the bank chooses for a controller's context, played there.
  void PlayBankChoice(const ActionNodePath& bank, int32_t controller, bool dropTether);
  // Runs the script's death callback once, with the ped's script handle,
  // then lets it go: only while the ped is not dead, unless forced. A
  // callback whose script is gone is let go uncalled.
  void CallDeathCallback(bool force);
  ObjectiveCallbackSlot deathCallback;
  // The cause of the last death this ped dealt.
  uint8_t killCause = 0;
  // The script's functions for seeing the player and hearing a stimulus.
  ObjectiveCallbackSlot sightCallback;
  ObjectiveCallbackSlot hearCallback;
  // Where the ped's eyes are: its "Head" joint while it has a posed skeleton
  // with one, else its position.
  CVector EyePosition() const;
  // The "Head" joint in the world; false without a posed skeleton that has one.
  bool HeadPosition(CVector& out) const;
  // The head joint's index: -2 not looked up since the model was set, -1 none.
  mutable int32_t headJoint = -2;
  SpineControl lookAt;
  enum LimbNode : int32_t { kLimbRightLeg, kLimbLeftLeg, kLimbRightArm, kLimbLeftArm, kLimbCount };
  RwTransformFrame* limbNodes[kLimbCount] = {};
  // Parts 0 to 2 as points; the special models (and parts above 2) give the
  // ped's position raised by part 0's radius.
  bool GetBodyPartPoint(int32_t part, CVector& point) const;
  // The entity's geometry answered from the body parts.
  void GetNearestBoundPoint(CVector& out, const CVector& point) const override;
  float GetDistanceFromPoint(const CVector& point) const override;
  float GetHeight() const override;
  float GetWidth() const override;
  float GetRadius() const override;

  // --- Bumps (peds/ped_bump.cpp) ---
  // Peds that walk into one another: the pair rules, a bump stimulus, then
  // the player's bump tested both ways.
  void ProcessBump(CPed* other);
  // The player `a` walking into `b`: a slight bump or a shove by a's speed.
  static void TestBump(CPed* a, CPed* b, PedBumpResult& out);

  // --- Targets (peds/ped_targets.cpp) ---
  CEntity* GetTarget() const;
  void SetTargetAt(CEntity* entity, int32_t kind, const CVector& point);
  void SetTarget(CEntity* entity) { SetTargetAt(entity, 0, CVector()); }
  void SetTargetWithKind(CEntity* entity, int32_t kind) { SetTargetAt(entity, kind, CVector()); }
  bool CanTarget(CEntity* entity, int32_t kind, bool checkRange, bool rejectDead);
  bool CanTargetNew(CEntity* entity, int32_t kind, bool checkRange) {
    return CanTarget(entity, kind, checkRange, true);
  }
  void UpdateTarget();
  CEntity* AcquireTarget();
  // The search AcquireTarget makes, without the answer.
  void SeekTarget();
  CVector GetTargetPointWorld() const;
  void InitTargetState();
  CEntity* GetLastAttacker() const { return lastAttacker.Get(); }
  float GetLastAttackerTime() const { return lastAttackerTime; }
  bool IsFriendly(const CEntity* other) const;
  // A student of one of the cliques (or the player) whose model has no stats
  // record of its own.
  bool HasNoModelStats() const;
  bool IsHostileTo(const CEntity* other) const;
  bool IsEnemy(const CEntity* other) const;
  int32_t GetAttitudeToType(int32_t type) const;
  int32_t GetAttitudeToPed(const CPed* other) const;
  void SetAttitudeToType(int32_t type, int32_t attitude);
  void ResetAttitudes();
  // The entity a target-kind condition means; `second` takes the prop's socket.
  CEntity* GetTargetOfKind(int32_t kind, int32_t* second);
  // The current objective's target; `kind` defaults to 3.
  CEntity* GetObjectiveTarget(int32_t* kind);
  bool DropAttackObjectiveOn(CEntity* entity);
  void MoveAttackObjectiveFirst(CEntity* entity);

  int32_t targetLockKind = 0;
  float targetUnseenTime = 0.0f;
  uint32_t targetReactionTime = 0;
  CVector targetPoint;
  uint8_t retargetPending = 1;
  uint8_t lockedTest = 0;
  uint8_t targetUpkeepSuspended = 0;
  // The target track's facing byte, cleared by each targeting step, and the
  // mark a collision with the ped's own target leaves (kept until the ped's
  // next control step has read it).
  uint8_t facingTarget = 0;
  uint8_t touchedTarget = 0;
  // Whether the ped heeds projectiles flying at it.
  uint8_t noticesProjectiles = 1;
  uint8_t friendlyCapable = 1;
  // The target of a ped that has no targeting system (no weapons, or the
  // systems' pool was full); a system made later takes it over.
  SafeEntityRef heldTarget;
  CEntity* targetVehicle = nullptr;
  SafeEntityRef propTarget;
  int32_t propTargetSocket = -1;
  PedPropTargeting propTargeting;

  // --- Prop target (peds/ped_prop_target.cpp) ---
  // Refreshes the prop target; true when the ped has one.
  bool UpdatePropTarget(float range, float heightTolerance, bool checkHeight, bool conditionSearch);
  bool SearchPropTarget(float range, float heightTolerance, bool checkHeight, bool conditionSearch);
  // `kind` a prop kind key (0 any), `maxDistance` 0 any, `model` -1 any.
  bool SelectTargetProp(HashID kind, float maxDistance, int32_t model, bool requirePropAnim);
  // The player's, every frame.
  void UpdatePropPrompt();
  // Every reference to a prop that goes.
  void ForgetPropTarget(const CEntity* prop);
  // What the fire tracks read: no ammunition is taken while set; the next
  // fire aims itself; the projectile's lifetime in seconds (0 its own); a
  // target for one fire. The aim points the scripts queue are the AI state's.
  int32_t unlimitedAmmo = 0;
  uint8_t autoTargetFire = 0;
  float projectileLifetime = 0.0f;
  SafeEntityRef forcedTarget;
  SafeEntityRef contactObject;

  // --- Grapple (peds/ped_grapple.cpp) ---
  // Null, or a partner refused while either rides a car, clears it.
  void SetGrappleTarget(CPed* partner);
  void DetachAll();
  CPed* GetGrapplePartner() const;

  CEntity* damageSource = nullptr;  // registered
  SafeEntityRef lastAttacker;
  float lastAttackerTime = 0.0f;
  // Game ms of the latest hit taken (the AI state keeps it once built).
  uint32_t lastHitTime = 0;
  uint8_t hitRecorded = 0;
  // The vehicle that carries the player as a passenger; null otherwise.
  CEntity* firstPersonMode = nullptr;
  CEntity* propInUse = nullptr;
  uint8_t hasHitSomeone = 0;
  // The held weapon's charge: 0..1 while a throw charges, -100 after a hit
  // or a fire (the weapon entity keeps it once weapons exist).
  float weaponCharge = 0.0f;
  float pendingFallDamage = 0.0f;
  CEntity* pendingFallAttacker = nullptr;
  // Joint index and sphere radius of body parts 0 to 5.
  int32_t bodyPartBones[6] = {-1, -1, -1, -1, -1, -1};
  float bodyPartRadii[6] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
  PedTether tether{this};

  // Kept by the collision pass.
  CColContact groundContact;
  CColContact entityContact;
  CVector lastGroundNormal{0.0f, 0.0f, 1.0f};
  uint8_t surfaceType = 0;
  // The board's kick turn: its timer (1 at the kick, down to 0) and the game ms of the last.
  float kickTimer = 0.0f;
  uint32_t lastKickTime = 0;
  // The vehicle a skitching ped holds on to.
  CEntity* skitchVehicle = nullptr;
  // The door the ped pushes (null: none), whether it is in contact, and how hard it pushes.
  SafeEntityRef doorLink;
  uint8_t doorContact = 0;
  float doorContactAmount = 0.0f;
  // Zero-filled by the pass before its entity passes; int32 as the flags are.
  int32_t entityCollisionOn = 1;
  // The vertical speed before this step's gravity.
  float previousVerticalSpeed = 0.0f;
  // A root-motion step waiting for the move (world offset), and the
  // velocity the move takes when none waits.
  CVector rootMotionDelta;
  uint8_t rootMotionPending = 0;
  CVector storedVelocity;
  uint8_t hasStoredVelocity = 1;
  uint8_t noVelocity = 0;

 private:
  void SetDefaults();
  void AddGroupReference(int32_t group);
  void DropGroupReference(int32_t group);
  void CreateMotionDrivers();
  void GiveStatsWeapons(int32_t draw, bool noExtras);
  void ReleaseMotionDrivers();
  void StepFade(float step);
  void CheckOutOfWorld();
};

// The ped under construction or destruction, null otherwise: other code reads
// it while a ped is incomplete.
CPed* PedUnderConstruction();

// Forgets how often each ped slot's handle generation wrapped.
void ResetPedHandleEras();
