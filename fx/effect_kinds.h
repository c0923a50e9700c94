#pragma once
// The definition kinds of the effect files: one row each of type number,
// type name (matched with case), the runtime element kind its live
// instances come from and whether it may stand in a definition list. The
// loaders, the definition store's pools, the runtime pools and the fixture
// writer all read this one table.
#include <cstdint>

// X(number, identifier, "name", runtime kind, list member)
#define FX_DEFINITION_KINDS(X)                                   \
  X(0, Effect, "Effect", 12, false)                              \
  X(1, Interpolator, "Interpolator", 0, false)                   \
  X(2, ParticleSystem, "ParticleSystem", 2, true)                \
  X(3, Emitter, "Emitter", 3, false)                             \
  X(4, AngleEmitter, "Angle_Emitter", 4, false)                  \
  X(5, ColorSize, "ColorSize", 5, true)                          \
  X(6, Rectangle2d, "Rectangle2d", 6, true)                      \
  X(7, Rotation, "Rotation", 7, true)                            \
  X(8, Attractor, "Attractor", 8, true)                          \
  X(9, Friction, "Friction", 9, true)                            \
  X(10, Jitter, "Jitter", 10, true)                              \
  X(11, Gravity, "Gravity", 11, true)                            \
  X(12, UV, "UV", 13, true)                                      \
  X(13, Light, "Light", 15, true)                                \
  X(14, SourceEmitter, "ParticleSystemSourceEmitter", 16, false) \
  X(15, SpawnEffect, "SpawnEffectPrimitive", 18, true)           \
  X(16, HeatHaze, "HeatHazePrimitive", 19, true)                 \
  X(17, MotionBlur, "MotionBlurPrimitive", 20, true)             \
  X(18, PlaySound, "PlaySoundPrimitive", 21, true)

enum class FxDefType : uint8_t {
#define FX_KIND_ENUM(n, id, name, kind, member) id = n,
  FX_DEFINITION_KINDS(FX_KIND_ENUM)
#undef FX_KIND_ENUM
};

inline constexpr int kFxDefinitionTypeCount = 19;
inline constexpr uint8_t kFxUnassignedType = 255;

// The runtime element kinds (the 24 pools of the element store).
enum class FxElementKind : uint8_t {
  Interpolator = 0,
  ParticleBatch = 1,
  ParticleSystem = 2,
  EmitterReserved = 3,
  AngleEmitter = 4,
  ColorSize = 5,
  Rectangle2d = 6,
  Rotation = 7,
  Attractor = 8,
  Friction = 9,
  Jitter = 10,
  Gravity = 11,
  EffectHandle = 12,
  UV = 13,
  Unused14 = 14,
  Light = 15,
  SourceEmitter = 16,
  ParticleVolume = 17,
  SpawnEffect = 18,
  HeatHaze = 19,
  MotionBlur = 20,
  Sound = 21,
  EffectInstance = 22,
  DormantEffect = 23,
};
inline constexpr int kFxElementKindCount = 24;
inline constexpr uint8_t kFxNoKind = 255;

// The table's columns by type number; null / 255 / false past the table.
const char* GetDefinitionTypeName(int type);
// The type number of a name (exact, case included); -1 when none matches.
int ParseDefinitionTypeName(const char* name);
uint8_t GetDefinitionTypeRuntimeKind(int type);
bool IsDefinitionListMemberType(int type);
