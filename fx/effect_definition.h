#pragma once
// Effect definitions: the records read once at start-up from the effect
// files, the fixed store their pools come from, the loaders that read them
// from the text archive, and the table through which the game finds an
// effect by name. Nothing is loaded after start-up and nothing is freed
// before the program ends.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/text_archive.h"
#include "fx/effect_kinds.h"

// A value over time as a definition holds it: bit 0 curve, bits 1-2 the
// dimension, bits 3-15 the interpolator definition's index (curve) or the
// first component's index in the key-value array (constant).
using ValueOverTimeField = uint16_t;
constexpr ValueOverTimeField ValueOverTimeOfDimension(int dimension) {
  return static_cast<ValueOverTimeField>((dimension & 3) << 1);
}

// Every record begins with its type number (255 until taken) and the link by
// which definition lists chain; list order is file order.
struct FxDefinition {
  uint8_t type = kFxUnassignedType;
  FxDefinition* link = nullptr;
};

// The head of every primitive (particle system, light, spawned effect, heat
// haze, motion blur, sound): when it starts and how long it runs, seconds.
struct PrimitiveDefinition : FxDefinition {
  float StartTime = 0.0f;
  float Duration = 0.0f;
  void Reset() { *this = PrimitiveDefinition{}; }
};

constexpr uint8_t kEffectFlagLit = 0x01;
constexpr uint8_t kEffectFlagIgnoreInMirrors = 0x02;
constexpr uint8_t kEffectFlagUpdateWhenFaded = 0x04;
constexpr uint8_t kEffectFlagKillWhenFaded = 0x08;

struct EffectDefinition : FxDefinition {
  float HightDetailDistance = 10.0f;
  float LowDetailDistance = 100.0f;
  float MaxRadius = 10.0f;
  float FadeDistance = 100.0f;
  FxDefinition* primitives = nullptr;
  HashID nameKey = 0;
  uint8_t flags = kEffectFlagUpdateWhenFaded | (2 << 4);

  int Importance() const { return (flags >> 4) & 7; }
  bool Has(uint8_t flag) const { return (flags & flag) != 0; }
  int CountPrimitives() const;
  // Twice the longest member Duration; 0 for an empty list.
  float LongestPrimitiveSpan() const;
  void ClearPrimitiveList();
};

struct InterpolatorDefinition : FxDefinition {
  uint8_t flags = 0;       // bit 0 values at key times only, 1 looping, 2 forever, 3-5 dimension
  uint8_t loopStart = 0;   // 7 bits
  uint8_t loopLength = 0;  // 7 bits
  uint8_t keyCount = 0;
  uint8_t loopCount = 0;
  uint16_t IndexTs = 0;
  uint16_t IndexValues = 0;

  int Dimension() const { return (flags >> 3) & 7; }
  bool ValuesAtKeysOnly() const { return (flags & 1) != 0; }
  bool Looping() const { return (flags & 2) != 0; }
  bool LoopForever() const { return (flags & 4) != 0; }
  int GetKeyCount() const { return keyCount; }
  // Key i's time and components (dimension of them).
  void GetKey(int i, float* time, float* values) const;
};

struct AngleEmitterDefinition : FxDefinition {
  ValueOverTimeField Target = ValueOverTimeOfDimension(3);
  ValueOverTimeField MaxAngle = ValueOverTimeOfDimension(1);
  ValueOverTimeField MinAngle = ValueOverTimeOfDimension(1);
  ValueOverTimeField Velocity = ValueOverTimeOfDimension(1);
  ValueOverTimeField VelocityInaccuracy = ValueOverTimeOfDimension(1);
  ValueOverTimeField PositionInaccuracy = ValueOverTimeOfDimension(1);
  uint8_t flags = 1;  // bit 0 POSITION_CENTER_BIAS
};

struct SourceEmitterDefinition : FxDefinition {
  uint8_t IndexSource = 0;  // 3 bits
  bool UseVelocitis = false;
};

struct EmitterDefinition : FxDefinition {
  AngleEmitterDefinition* angle = nullptr;
  SourceEmitterDefinition* source = nullptr;
};

constexpr uint16_t kPsUseWorldCoordinates = 0x0001;
constexpr uint16_t kPsPseudoBillboard = 0x0002;
constexpr uint16_t kPsFaceEffect = 0x0004;
constexpr uint16_t kPsSpreadAlongMovement = 0x0008;

struct ParticleSystemDefinition : PrimitiveDefinition {
  float LowDetailParticleRateMultiply = 0.2f;
  float DistanceSizeMultiply = 1.0f;
  float ExpirationTime = 0.0f;
  // bit 0 world coordinates, 1 pseudo-billboard, 2 face effect, 3 spread
  // along movement, 4-7 high-detail spawn countdown, 8-11 low-detail
  // difference, 12-15 blend mode.
  uint16_t flags = 0x0E71;
  uint8_t InitialParticleCount = 0;
  uint16_t UpdatesAtStart = 0;
  ValueOverTimeField rate = ValueOverTimeOfDimension(1);
  FxDefinition* systemRenderInfos = nullptr;
  FxDefinition* batchRenderInfos = nullptr;
  FxDefinition* systemMovementInfos = nullptr;
  FxDefinition* batchMovementInfos = nullptr;
  // The texture's name key (lower-cased name) and its place in the effect
  // texture table: 1 + 2 × index.
  HashID texture = 0;
  uint16_t textureReference = 0;
  EmitterDefinition emitter;

  bool Has(uint16_t flag) const { return (flags & flag) != 0; }
  int SpawnCountDown() const { return (flags >> 4) & 15; }
  int LowDetailSpawnCountDownDifference() const { return (flags >> 8) & 15; }
  int BlendMode() const { return (flags >> 12) & 15; }
};

struct ColorSizeDefinition : FxDefinition {
  ValueOverTimeField Color = ValueOverTimeOfDimension(3);
  ValueOverTimeField Alpha = ValueOverTimeOfDimension(1);
  ValueOverTimeField Size = ValueOverTimeOfDimension(1);
  float minimumBrightness = 1.0f;
};

struct Rectangle2dDefinition : FxDefinition {
  ValueOverTimeField TopLeft = ValueOverTimeOfDimension(2);
  ValueOverTimeField BottomRight = ValueOverTimeOfDimension(2);
  float minimumScale = 1.0f;
};

struct RotationDefinition : FxDefinition {
  ValueOverTimeField RotationAngleDelta = ValueOverTimeOfDimension(1);
  uint8_t flags = 0;  // bit 0 random start angle
};

struct UVDefinition : FxDefinition {
  ValueOverTimeField TopLeft = ValueOverTimeOfDimension(2);
  ValueOverTimeField BottomLeft = ValueOverTimeOfDimension(2);
  ValueOverTimeField BottomRight = ValueOverTimeOfDimension(2);
  ValueOverTimeField TopRight = ValueOverTimeOfDimension(2);
  uint8_t animation = 0;  // bits 0-2 looping type, 3-6 frame count
  int LoopingType() const { return animation & 7; }
  int FrameCount() const { return (animation >> 3) & 15; }
};

struct AttractorDefinition : FxDefinition {
  ValueOverTimeField AttractorPoint = ValueOverTimeOfDimension(3);
  ValueOverTimeField AttractorStrength = ValueOverTimeOfDimension(1);
};

// Friction, jitter and gravity: one value each.
struct SingleValueMovementDefinition : FxDefinition {
  ValueOverTimeField value = ValueOverTimeOfDimension(1);
};

struct LightDefinition : PrimitiveDefinition {
  ValueOverTimeField colour = ValueOverTimeOfDimension(3);
  float radius = 1.0f;
  float minimumDetail = 0.0f;
  uint8_t flags = 0;  // bit 0 intensity only
};

struct SpawnEffectDefinition : PrimitiveDefinition {
  ValueOverTimeField offset = ValueOverTimeOfDimension(3);
  ValueOverTimeField direction = ValueOverTimeOfDimension(3);
  float respawnDelay = 0.0f;
  char effectName[33] = {};
};

struct HeatHazeDefinition : PrimitiveDefinition {
  ValueOverTimeField intensity = ValueOverTimeOfDimension(1);
  float sizeLimit = 1.0f;
  float minimumDetail = 0.0f;
  uint8_t followPlacement = 0;
};

struct MotionBlurDefinition : PrimitiveDefinition {
  ValueOverTimeField point = ValueOverTimeOfDimension(3);
  ValueOverTimeField width = ValueOverTimeOfDimension(1);
  ValueOverTimeField textureSpeed = ValueOverTimeOfDimension(1);
  ValueOverTimeField colour = ValueOverTimeOfDimension(3);
  ValueOverTimeField alpha = ValueOverTimeOfDimension(1);
  float thinning = 1.0f;
  float pointInterval = 0.03f;
  uint8_t subdivisions = 0;
  uint8_t capacity = 5;
  uint8_t flags = 0;  // bit 0 from keys
  HashID texture = 0;
  uint16_t textureReference = 0;  // 1 + 2 × its effect texture table index
};

struct PlaySoundDefinition : PrimitiveDefinition {
  char soundName[33] = {};
  char soundBank[51] = {};
  float period = 0.0f;
  int32_t value = 1;
};

// The record struct of each type, by type number.
template <int Type>
struct FxDefinitionRecord;
#define FX_RECORD(n, T)          \
  template <>                    \
  struct FxDefinitionRecord<n> { \
    using type = T;              \
  };
FX_RECORD(0, EffectDefinition)
FX_RECORD(1, InterpolatorDefinition)
FX_RECORD(2, ParticleSystemDefinition)
FX_RECORD(3, EmitterDefinition)
FX_RECORD(4, AngleEmitterDefinition)
FX_RECORD(5, ColorSizeDefinition)
FX_RECORD(6, Rectangle2dDefinition)
FX_RECORD(7, RotationDefinition)
FX_RECORD(8, AttractorDefinition)
FX_RECORD(9, SingleValueMovementDefinition)
FX_RECORD(10, SingleValueMovementDefinition)
FX_RECORD(11, SingleValueMovementDefinition)
FX_RECORD(12, UVDefinition)
FX_RECORD(13, LightDefinition)
FX_RECORD(14, SourceEmitterDefinition)
FX_RECORD(15, SpawnEffectDefinition)
FX_RECORD(16, HeatHazeDefinition)
FX_RECORD(17, MotionBlurDefinition)
FX_RECORD(18, PlaySoundDefinition)
#undef FX_RECORD

// The largest capacity the count file may give a type: the packed fields
// hold definition indices in 13 bits.
inline constexpr int32_t kMaxDefinitionCapacity = 8192;
// The largest key-time or key-value count: key indices are 16 bits.
inline constexpr int32_t kMaxKeyStoreCount = 65536;

class EffectDefinitionStore {
 public:
  EffectDefinitionStore() = default;
  ~EffectDefinitionStore();
  EffectDefinitionStore(const EffectDefinitionStore&) = delete;
  EffectDefinitionStore& operator=(const EffectDefinitionStore&) = delete;

  // Reads the count file, gives the Effect type one more record (the
  // effects file's closing read takes one) and creates the pools. False,
  // with one log line and no pools, when the file cannot be read or asks for
  // more than the packed fields can name.
  bool LoadCounts(const char* path);
  // The same from counts in hand: key times, key values, then 19 capacities.
  bool SetCounts(const int32_t counts[21]);
  void CreatePools();
  // The next free record of the type, type number written; null when full.
  FxDefinition* Allocate(int type);
  void Release(FxDefinition*) {}
  FxDefinition* RecordAt(int index, int type) const;
  int IndexOf(const FxDefinition* record) const;  // -1 outside every pool

  int32_t Capacity(int type) const { return capacity_[type]; }
  int32_t Used(int type) const { return used_[type]; }
  int32_t KeyTimeCount() const { return keyTimeCount_; }
  int32_t KeyValueCount() const { return keyValueCount_; }
  // Frees the pools and forgets the counts (program end and tests).
  void Destroy();

 private:
  int32_t keyTimeCount_ = 0;
  int32_t keyValueCount_ = 0;
  int32_t capacity_[kFxDefinitionTypeCount] = {};
  int32_t used_[kFxDefinitionTypeCount] = {};
  void* records_[kFxDefinitionTypeCount] = {};
  uint32_t recordSize_[kFxDefinitionTypeCount] = {};
};

class DefinitionCountLoader : public IArchivable {
 public:
  int32_t counts[21] = {};
  void Load(Archive& archive) override;
  void Save(Archive& archive) override;
};

uint8_t GetDefinitionType(const FxDefinition* record);
uint8_t GetDefinitionRuntimeKind(const FxDefinition* record);

// List links: members are appended at the end, so list order is file order.
void AppendDefinitionLink(FxDefinition** head, FxDefinition* member);
FxDefinition* PopDefinitionLink(FxDefinition** head);
// Unlinks every member and hands it back to the store.
void ReleaseDefinitionList(FxDefinition** head);

// The loaders' shared failure: the first reason a file could not be read.
// A failed read leaves the rest of its file unread.
void FxLoadFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool FxLoadFailed();
const char* FxLoadFailure();
void FxLoadFailClear();

class DefinitionBaseLoader : public IArchivable {
 public:
  void Save(Archive&) override {}
};

// Reads the named section into a list-member record by the record's type.
bool LoadDefinitionByType(FxDefinition* record, Archive& archive, const char* section);
// "LIST_COUNT", then pairs of "DefinitionTypeName" and "Definition".
bool ReadDefinitionList(Archive& archive, FxDefinition** head);
// A value over time section: its "UsingInterpolator" and what follows.
bool ReadValueOverTime(Archive& archive, const char* section, ValueOverTimeField* field);

class EffectDefinitionLoader : public DefinitionBaseLoader {
 public:
  explicit EffectDefinitionLoader(EffectDefinition* record) : record_(record) {}
  void Load(Archive& archive) override;

 private:
  EffectDefinition* record_;
};

class EffectPrimitiveDefinitionLoader : public DefinitionBaseLoader {
 public:
  explicit EffectPrimitiveDefinitionLoader(PrimitiveDefinition* record) : record_(record) {}
  void Load(Archive& archive) override;

 private:
  PrimitiveDefinition* record_;
};

using EffectId = int16_t;
inline constexpr EffectId kNoEffect = -1;

class EffectDefinitionManager {
 public:
  static constexpr int kMaxEffects = 400;
  virtual ~EffectDefinitionManager() = default;

  // Reads every "Effect" section; false (one log line) when a section could
  // not be read, the effects read before it kept.
  bool LoadFile(const char* path);
  bool LoadArchive(Archive& archive);
  EffectId FindDefinition(const char* name) const;
  EffectId FindByKey(HashID key) const;
  EffectDefinition* GetDefinition(EffectId id) const;  // null past the table
  int32_t Count() const { return count_; }
  void Clear();

 private:
  int32_t count_ = 0;
  EffectDefinition* table_[kMaxEffects] = {};
};

extern EffectDefinitionStore g_effectDefinitionStore;
extern EffectDefinitionManager g_effectDefinitionManager;

// Lower-cases a name in place (texture names are hashed lower-case).
void NameBufferToLower(char* name);
