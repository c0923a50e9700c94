#pragma once
// Where the projectile and frisbee fields lie in their attribute sets, in
// the sets' record order.
#include <cstdint>

class ProjectileButes;
class LaidOutButes;

namespace projectile_fields {
constexpr uint32_t kTrailWidth = 24;
constexpr uint32_t kTrailColour = 28;  // four 32-bit values
constexpr uint32_t kTrailPersistence = 44;
constexpr uint32_t kTrailPoints = 48;
constexpr uint32_t kDetonatable = 52;
constexpr uint32_t kLaunchStimulusValues = 56;  // two floats
constexpr uint32_t kImpactStimulus = 64;
constexpr uint32_t kImpactStimulusType = 68;
constexpr uint32_t kDefaultFuse = 72;
constexpr uint32_t kElasticity = 76;
constexpr uint32_t kBall = 124;
constexpr uint32_t kGravityFactor = 128;
constexpr uint32_t kFadeTime = 136;
constexpr uint32_t kExplodeOnContact = 140;
constexpr uint32_t kExplodeOnFloor = 141;
constexpr uint32_t kExplodeOnPedOrRiddenBike = 142;
constexpr uint32_t kBlastStimulus = 143;
constexpr uint32_t kBlastHitsCauser = 144;
constexpr uint32_t kBlastRadius = 148;
constexpr uint32_t kBlastStrengths = 152;  // three floats
constexpr uint32_t kBlastEffectName = 164;
constexpr uint32_t kFlyBySoundName = 168;
constexpr uint32_t kFlightSoundName = 172;
constexpr uint32_t kFlightSoundClass = 176;
constexpr uint32_t kSurfaceEffectName = 180;
constexpr uint32_t kBlastSoundName = 184;
constexpr uint32_t kBlastSoundClass = 188;
constexpr uint32_t kHitSoundName = 192;
constexpr uint32_t kHitSoundClass = 196;
constexpr uint32_t kBlastDuration = 200;
constexpr uint32_t kBlastDelay = 204;
constexpr uint32_t kBlastGrowth = 208;
constexpr uint32_t kOrientBlastEffect = 212;
constexpr uint32_t kBlastStimulusValue = 216;
constexpr uint32_t kBlastReplaceable = 220;
constexpr uint32_t kBlastStopsOnHit = 221;
constexpr uint32_t kBlastTimeAfterHit = 224;
// Set (as by default): peds watching for incoming projectiles see this kind.
constexpr uint32_t kThreatDetectable = 228;
constexpr uint32_t kHitValues = 232;  // two floats
constexpr uint32_t kThrustTime = 240;
constexpr uint32_t kLaunchSpeedFactor = 244;
constexpr uint32_t kThrustFactor = 248;
constexpr uint32_t kLiftFactor = 252;
constexpr uint32_t kThrustFadeStart = 256;
constexpr uint32_t kFallingTimeScaleEnabled = 292;
constexpr uint32_t kFallingTimeScale = 296;
constexpr uint32_t kBallPhysicsName = 300;
constexpr uint32_t kLaunchSeenStimulus = 304;
constexpr uint32_t kLaunchAnim = 308;
constexpr uint32_t kArmedLaunchAnim = 312;
constexpr uint32_t kLandingAnim = 316;
constexpr uint32_t kArmedLandingAnim = 320;
constexpr uint32_t kKillEffectAtOnce = 324;
}  // namespace projectile_fields

namespace frisbee_fields {
constexpr uint32_t kTimeScale = 24;
constexpr uint32_t kLiftReferenceSpeed = 28;
constexpr uint32_t kBaseLift = 32;
constexpr uint32_t kMaximumLift = 36;
constexpr uint32_t kNormalDrag = 40;
constexpr uint32_t kGravity = 44;  // units per second squared
constexpr uint32_t kLinearDrag = 48;
}  // namespace frisbee_fields

// The default set of the type (null when the tree has none).
ProjectileButes* DefaultProjectileButes();
const LaidOutButes* DefaultFrisbeeButes();
