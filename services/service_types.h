#pragma once
// The names the service contracts speak in. This folder sits below the
// game's core, so it declares rather than includes: classes by name, and the
// name key as the one alias app/core/name_hash.h also gives. A service hands
// back a vector through an out-parameter, never by value, so its neutral
// bodies need no class definitions.
#include <cstdint>

using HashID = uint32_t;

class CVector;
class Archive;
class IArchivable;
struct RwCamera;
struct CScriptCallbackRef;
class CMatrix;
class CRect;
class CEntity;
class CPhysical;
class CPed;
class CPlayerPed;
class CVehicle;
class CObject;
class CPropAnim;
class CBuilding;
struct UserInput;
struct AM_PedMotion;
struct ActionContext;
struct PedFallAccess;
struct PedScriptedHit;
struct AM_RenObj;
struct AM_Hierarchy;
class MotionController;
struct BodyBlurSettings;
struct CollisionDamage;
struct PathNodeView;
struct FrameColours;
class Trigger;
struct TriggerRecord;
namespace IplFileFormat {
struct Projectile;
}  // namespace IplFileFormat
class CStimulus;
// The action-tree conditions' records.
class ActionController;
class ActionNode;
struct ConditionPropUsage;
struct PedSocialFacts;
struct SocialPromptPlayerFacts;
struct SocialPromptTargetFacts;
struct TrackSpeechRequest;
struct ConditionProjectileFacts;
struct ConditionObjectFacts;
struct ConditionWeaponState;
struct HeldWeaponFacts;
struct PedFireFacts;
struct ProjectileLaunch;
struct PropSockets;
struct ScatterPropFacts;
struct WeaponEffectRequest;
struct TargetingParameters;
struct AmmoAttachmentRequest;
struct ConditionSurfaceSearch;
struct ConditionBeamState;
struct PedNodeCooldowns;
struct SphereSweep;
struct BallFriction;
struct PedBodySpheres;
class ActionNode;
class CColModel;
class CRect;
struct ColModelBounds;
struct EntityAnimStep;
struct EntityCameraView;
class CPOI;
class CPOIGroup;
struct RailPlayer;
struct PlayerRailState;
class CAccessory;
class CPedAccessoryContainer;
struct PropAttributes;
struct PropDamageStages;
struct PropPart;
struct PropScreenStart;
struct PropStoredTag;
// The model records' descriptions and attribute sets.
struct AM_Model;
class RwClumpModel;
class ObjectButes;
class ProjectileButes;
struct PropSocket;
// The engine's scene objects.
class NiObject;
class NiTexturePalette;
struct OcclusionCamera;
struct AnimGroupView;
// The world's collision records.
struct CSphere;
struct CColContact;
struct ProjectileInfo;
struct PedConditionFacts;
struct PedActionRequests;
struct ConditionVehicleFacts;
struct ConditionStimulusFacts;
struct SoundBankInfoRef;
struct TimePeriodRecord;
struct TimeCycleRecord;
struct ConvCamRequest;
struct ScriptCharacterTrigger;
// A movement order's hold on a script function.
struct ObjectiveCallbackSlot;
// The player's and the peds' records the stick track, targeting and the player slot read.
struct ControllerPedState;
// A board rider as the board model reads and moves it.
struct BoardRider;
// The ped's look-at control as the spine tracks set it: the enable count, the weight (1 full),
// the bone of a ped target, the flag word (bits 0-3 the track's, 4 the explicit target) and the
// weight set (a "SpineControlWeightButes" attribute set).
struct PedSpineControl {
  uint8_t* enableCount = nullptr;
  float* weight = nullptr;
  int32_t* bone = nullptr;
  uint32_t* flags = nullptr;
  const void** weightButes = nullptr;
};
// A ridden vehicle's controls as the riding tracks read and write them.
struct RiddenVehicleControls;
// What the balance track configures the balance record with: angles in radians.
// The population's distances for the mission triggers: a trigger ped is made while the camera
// is farther than `minimum`, nearer than `removal` and within `verticalBand` in height; a
// trigger vehicle is made within `vehicle` of the player.
struct PopulationTriggerDistances {
  float minimum = 0.0f;
  float removal = 0.0f;
  float verticalBand = 0.0f;
  float vehicle = 0.0f;
};
struct PedBalanceSettings {
  float maxAngle = 0.0f;
  float tipGain = 0.0f;
  float pushRange = 0.0f;
  float recovery = 0.0f;
  float gainGrowth = 0.0f;
  float gainLimit = 0.0f;
};
struct IdleAutopilot;
struct PlayerVehicleState;
// A vehicle's body shadow as the projected shadows lay it on the ground.
struct VehicleShadowRequest {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float frontX = 0.0f, frontY = 0.0f;
  float sideX = 0.0f, sideY = 0.0f;
  uint8_t red = 0, green = 0, blue = 0;
};
struct PedTargetButes;
struct PedPunishmentButes;
// One of the projectile slots as the hit conditions read it.
struct ConditionProjectileSlot;
// What the pickups read of a model's object settings and of a collector (pickup_facts.h).
struct PickupSettings;
struct PickupModelFacts;
struct PickupCollectorFacts;
// What the school-rule tracker reads of peds, stimuli, rules and the day (school_rule_facts.h).
struct PunishmentRuleRecord;
struct SchoolRulePedFacts;
struct SchoolRulePedStates;
struct SchoolStimulusFacts;
struct SchoolDayFacts;
// A pickup as the prop conditions read it.
struct ConditionPickupFacts;
// What the cameras read of a ped, and the crosshair they show.
struct CameraPedState;
struct CameraCrosshair;
struct SavedPlayerState;
class CMissionSlot;
class NiTexture;
// A shot for the conversation camera: two subjects, an option word, three flag bytes, the
// cinematic shot record and the cinematic settings record (attribute sets; null for none).
struct ConvShot {
  CEntity* subjects[2] = {nullptr, nullptr};
  int32_t option = 0;
  uint8_t flags[3] = {0, 0, 0};
  const void* shot = nullptr;
  const void* settings = nullptr;
};
