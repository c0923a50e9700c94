#pragma once
// Lamps as data and the lights of one frame: whether a model's light effect
// shines now (time of day, weather, flash pattern), the frame's 32 point
// lights and what they add to an object's lighting, the ground height under
// a light (cached), the head-lamp and torch cones, and the street-light
// factor that turns the street lamps up at night. Main thread only.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/vector.h"

class CEntity;
struct C2dEffect;

// Lights off and on by season (0-3).
inline constexpr int32_t kSeasonLightsOff[4] = {7, 7, 7, 7};
inline constexpr int32_t kSeasonLightsOn[4] = {20, 20, 19, 21};

struct LightFlashInput {
  uint8_t flashType = 0;  // 0-16
  uint32_t time = 0;      // game ms now
  uint32_t lastTime = 0;  // and at the previous frame
  int32_t index = 0;      // k: the effect's place in its model's chain
  uint16_t seed = 0;      // the entity's random seed
  bool night = false;
  float rain = 0.0f;
  float start = 0.0f, onTime = 0.0f, offTime = 0.0f;  // seconds; the off time negative
};

struct LightFlashResult {
  bool on = false;
  bool dim = false;
  bool hazardSound = false;  // a type-4 lamp has just come on
};

// Whether the lamp shines, dims or is off by its flash pattern.
LightFlashResult DecideLightFlash(const LightFlashInput& in);
// Night for the lamps: after the season's on hour less two, or before its off hour.
bool IsLampNight(int32_t hour, int32_t season);

// A model's light effect as the 2D-effect record holds it: colour bytes 0-2; ranges 0-2 the
// corona's draw distance, the point light's range and the corona's size; values 0-2 the timed
// patterns' start, on and off seconds; byte A the flash type, byte B the flare kind, byte C
// the breakable mark; the flags byte as the light's flags.
class CLightEffects {
 public:
  static constexpr uint8_t kFlagLineOfSight = 0x01;
  static constexpr uint8_t kFlagGlowLit = 0x02;
  static constexpr uint8_t kFlagGlowAlways = 0x04;
  static constexpr uint8_t kFlagDecidesDrawing = 0x08;
  static constexpr uint8_t kFlagNearFade = 0x10;

  // The entity's lamps this frame: coronas and point lights by each effect's pattern.
  static void ProcessLightEffects(CEntity* entity);
  // One effect of the chain (k its place) for an entity placed by `matrix`; false when it
  // decides the entity is not drawn.
  static bool ProcessEffect(const C2dEffect& effect, int32_t k, uintptr_t owner,
                            const CMatrix& matrix, uint16_t seed, uint32_t time, uint32_t lastTime,
                            bool night, float rain, float depthPull);
  static bool HasLightEffect(const CEntity* entity);
  // The entity's seed for the flickers: from where it stands, so runs repeat.
  static uint16_t SeedOf(const CVector& position);
};

struct CPointLight {
  CVector position;
  CVector direction;
  float range = 0.0f;
  float red = 0.0f, green = 0.0f, blue = 0.0f;
  uint8_t kind = 0;  // 0 point, 1 spot, 2 and 3 glow only
  uint8_t fog = 0;
  uint8_t shadow = 0;
};

// What the frame's lights add to one object's lighting.
struct PointLightContribution {
  CVector direction;
  float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 1.0f;
};

class CPointLights {
 public:
  static constexpr int32_t kCapacity = 32;
  static constexpr int32_t kGroundCacheSize = 32;

  // Forgets the frame's lights (the frame loop, before the world update).
  static void Clear() { ms_iCount = 0; }
  // Appends a light; ignored when 32 are stored.
  static void AddLight(uint8_t kind, const CVector& position, const CVector& direction, float range,
                       float red, float green, float blue, uint8_t fog, uint8_t shadow);
  // The lights of kinds 0 and 1 reaching the position, at most `max` written
  // to out; returns how many.
  static int32_t ApplyToObject(const CVector& position, PointLightContribution* out, int32_t max);
  // The ground below a point (a line down 20), cached for exact repeats.
  static bool GetGroundHeight(float x, float y, float z, float* outHeight);
  // The glow lights with a fog setting leave in the air and on the ground (after the screen
  // coronas); returns the sprites drawn.
  static int32_t RenderFogEffect();
  // A glow sprite's half size by the bits 1-3 of its grid checker value.
  static float GlowSize(int32_t checker);
  static void ResetGroundCache();
  static int32_t Count() { return ms_iCount; }
  static const CPointLight& At(int32_t i) { return ms_aLights[i]; }

 private:
  static CPointLight ms_aLights[kCapacity];
  static int32_t ms_iCount;
};

// The lighting of the entity being drawn: what the frame's point lights add
// at its place, set up just before it draws and reset after.
class CEntityLighting {
 public:
  static constexpr int32_t kCapacity = 8;
  static void SetUp(const CVector& position) {
    ms_iCount = CPointLights::ApplyToObject(position, ms_aLights, kCapacity);
  }
  static void Reset() { ms_iCount = 0; }
  static int32_t Count() { return ms_iCount; }
  static const PointLightContribution& At(int32_t i) { return ms_aLights[i]; }

 private:
  static PointLightContribution ms_aLights[kCapacity];
  static int32_t ms_iCount;
};

// One light cone of a frame as its caller gives it.
struct CLightConeRecord {
  CVector position;
  CVector direction;
  float brightness[7] = {0, 0, 0, 0, 0, 0, 0};
  float red = 0.0f, green = 0.0f, blue = 0.0f;
  // How long and how wide the cone's meshes are drawn; their product is the
  // intensity of its coronas.
  float length = 1.0f, width = 1.0f;
};

class RwMeshInstance;

class CLightCones {
 public:
  static constexpr int32_t kCapacity = 5;
  // Asks streaming for the two cone models (the torch's cone and its volume).
  static void Init();
  // Lets the slots' meshes and the templates go.
  static void Shutdown();
  // Draws the frame's cones additively through the unlit list, each slot
  // keeping its own copies of the two cone meshes, then forgets the cones;
  // returns the meshes drawn.
  static int32_t Render();
  // Each mesh's placing: the cone's basis from its direction and the view,
  // lengthwise by its length, across by its width, turned a quarter about z.
  static CMatrix Placement(const CLightConeRecord& cone, const CVector& eye);
  // Stores the cone (brightness doubled, at most 1) and, when the camera
  // looks into it, registers its two coronas; ignored when five are stored.
  static bool Add(const CLightConeRecord& record);
  static int32_t Count() { return ms_iCount; }
  static const CLightConeRecord& At(int32_t i) { return ms_aCones[i]; }
  // The frame's cones forgotten (after they are drawn).
  static void Clear() { ms_iCount = 0; }

 private:
  static CLightConeRecord ms_aCones[kCapacity];
  static int32_t ms_iCount;
  static RwMeshInstance* ms_apTemplates[2];
  static RwMeshInstance* ms_apMeshes[kCapacity][2];
};

class CStreetLights {
 public:
  // The factor from the clock and the season, or the override.
  static void UpdateFactor();
  static float FactorFor(int32_t hour, int32_t minute, int32_t second, int32_t season);
  static float Factor() { return ms_fFactor; }
  static void SetOverride(bool on, float value = 0.0f);

 private:
  static float ms_fFactor;
  static bool ms_bOverride;
  static float ms_fOverride;
};
