// The loaders of every definition type: each reads one section's keys in
// their fixed order (a key left out reads as its default; keys are never
// reordered).
#include <cstring>

#include "fx/effect_definition.h"
#include "fx/effect_texture_table.h"
#include "fx/interpolator.h"

namespace {

// Type masks of the three kinds of list.
constexpr uint32_t Bit(FxDefType t) { return 1u << static_cast<int>(t); }
// One bit per type number, so a list check is a single AND. ParticleSystem is type 2 and sets 1 <<
// 2 = 4. The type numbers end at 18, which leaves room in 32 bits.
constexpr uint32_t kPrimitiveTypes = Bit(FxDefType::ParticleSystem) | Bit(FxDefType::Light) |
                                     Bit(FxDefType::SpawnEffect) | Bit(FxDefType::HeatHaze) |
                                     Bit(FxDefType::MotionBlur) | Bit(FxDefType::PlaySound);
// The system and batch render lists of a particle system share this mask. A new render-info type
// needs its bit here as well as a case in LoadDefinitionByType, or ReadList rejects it by name.
constexpr uint32_t kRenderInfoTypes = Bit(FxDefType::ColorSize) | Bit(FxDefType::Rectangle2d) |
                                      Bit(FxDefType::Rotation) | Bit(FxDefType::UV);
constexpr uint32_t kMovementInfoTypes = Bit(FxDefType::Attractor) | Bit(FxDefType::Friction) |
                                        Bit(FxDefType::Jitter) | Bit(FxDefType::Gravity);

// Declared ahead because EffectDefinitionLoader::Load and ReadDefinitionList call it before its
// body, which stands in the second unnamed namespace below.
bool ReadList(Archive& archive, FxDefinition** head, uint32_t allowed, const char* what);

// Keys with a stated default keep it when left out.
void ReadFloatOr(Archive& a, const char* key, float* field) {
  // Reading into a local leaves the record's initialiser standing when ReadFloat reports no key.
  float v;
  if (a.ReadFloat(&v, key)) *field = v;
}
// Returns the value instead of storing it, since callers mask or narrow it to fit a smaller field
// first.
int32_t ReadIntOr(Archive& a, const char* key, int32_t fallback) {
  int32_t v;
  return a.ReadInt(&v, key) ? v : fallback;
}
bool ReadBoolOr(Archive& a, const char* key, bool fallback) {
  bool v;
  return a.ReadBool(&v, key) ? v : fallback;
}

// T must be the record struct of the given type number, because the store's pointer is cast
// without a check. On a full pool the failure is already recorded when null comes back, so callers
// only have to return.
template <class T>
T* TakeDefinition(FxDefType type) {
  auto* record = static_cast<T*>(g_effectDefinitionStore.Allocate(static_cast<int>(type)));
  if (!record)
    FxLoadFail("more \"%s\" definitions than the count file allows (%d)",
               GetDefinitionTypeName(static_cast<int>(type)),
               g_effectDefinitionStore.Capacity(static_cast<int>(type)));
  return record;
}

// Runs a body as the loader of one named section.
template <class F>
class SectionLoader : public DefinitionBaseLoader {
 public:
  // The body is held by value, but the lambdas passed in capture record pointers, so what they
  // read lands in the caller's record.
  explicit SectionLoader(F body) : body_(body) {}
  void Load(Archive& archive) override { body_(archive); }

 private:
  F body_;
};
// Returns whether LoadObject found the section, not whether its contents were good. A body that
// fails reports through FxLoadFail, so callers that must stop early also ask FxLoadFailed.
template <class F>
bool LoadSection(Archive& archive, const char* section, F body) {
  SectionLoader<F> loader(body);
  return archive.LoadObject(&loader, section);
}

}  // namespace

// Fills a curve record whose keys live in the shared interpolator store. The record keeps only
// where its times and values start and how many keys there are.
class InterpolatorDefinitionLoader : public DefinitionBaseLoader {
 public:
  explicit InterpolatorDefinitionLoader(InterpolatorDefinition* record) : record_(record) {}
  void Load(Archive& a) override {
    // The dimension comes from the record's own flags, so the owner has to write bits 3-5 before
    // this loader runs. ValueOverTimeDefinitionLoader does so just before its LoadObject call.
    const int dim = record_->Dimension();
    int32_t keyCount = 0, indexTs = 0, indexValues = 0;
    a.ReadInt(&keyCount, "KeyCount");
    a.ReadInt(&indexTs, "IndexTs");
    a.ReadInt(&indexValues, "IndexValues");
    // The count is kept in a uint8_t, so 255 is the most it can name. Checking before the loop
    // also keeps a bad count from driving the reads below.
    if (keyCount < 1 || keyCount > 255) {
      FxLoadFail("an interpolator with %d keys", keyCount);
      return;
    }
    // The keys written in the section are read and dropped, which keeps the reads in file order.
    // The record refers to the store's copies by index instead.
    for (int i = 0; i < keyCount; ++i) {
      a.ReadFloat(nullptr, "FloatT");
      for (int c = 0; c < dim; ++c) a.ReadFloat(nullptr, "FloatValue");
    }
    // Each key takes one time and dim values: 4 keys of dimension 3 need 4 times from indexTs and
    // 12 values from indexValues. The indices are narrowed to 16 bits only once both ranges have
    // passed.
    if (indexTs < 0 || indexValues < 0 || !g_interpolatorStore.TimesInside(indexTs, keyCount) ||
        !g_interpolatorStore.ValuesInside(indexValues, keyCount * dim)) {
      FxLoadFail(
          "an interpolator's keys (times from %d, values from %d, %d keys) lie past the "
          "float store (%d times, %d values)",
          indexTs, indexValues, keyCount, g_interpolatorStore.KeyTimeCount(),
          g_interpolatorStore.KeyValueCount());
      return;
    }
    record_->keyCount = static_cast<uint8_t>(keyCount);
    record_->IndexTs = static_cast<uint16_t>(indexTs);
    record_->IndexValues = static_cast<uint16_t>(indexValues);
    int32_t loopCount = 0;
    a.ReadInt(&loopCount, "LoopCount");
    record_->loopCount = static_cast<uint8_t>(loopCount);
    const bool forever = ReadBoolOr(a, "LoopForever", false);
    // Clears only the three mode bits, as bits 3-5 hold the dimension that the owner put there.
    // Bit 0 is set further down, when its key is reached.
    record_->flags = static_cast<uint8_t>(record_->flags & ~0x07);
    if (forever) record_->flags |= 4;
    // Looping is derived, not read: a loop count above zero or the forever flag turns it on.
    if (record_->loopCount > 0 || forever) record_->flags |= 2;
    int32_t start = 0, length = 0;
    a.ReadInt(&start, "StartLoopIndexOffset");
    a.ReadInt(&length, "LoopingIndexCount");
    record_->loopStart = static_cast<uint8_t>(start & 0x7F);
    record_->loopLength = static_cast<uint8_t>(length & 0x7F);
    if (ReadBoolOr(a, "UseValuesAtKeyTsOnly", false)) record_->flags |= 1;
    // Start plus length is the last key the loop touches and must exist. With 4 keys, start 1 and
    // length 2 reach key 3 and pass, while length 3 reaches key 4 and fails. Curves that don't
    // loop skip the test, whatever their offsets.
    if (record_->Looping() && record_->loopStart + record_->loopLength >= keyCount) {
      FxLoadFail("an interpolator loops over keys %d to %d of its %d", record_->loopStart,
                 record_->loopStart + record_->loopLength, keyCount);
    }
  }

 private:
  InterpolatorDefinition* record_;
};

// Reads one value over time into its packed 16-bit field, either as a curve with its own
// interpolator record or as a constant in the key-value array.
class ValueOverTimeDefinitionLoader : public DefinitionBaseLoader {
 public:
  explicit ValueOverTimeDefinitionLoader(ValueOverTimeField* field) : field_(field) {}
  void Load(Archive& a) override {
    // The field must arrive with its dimension set, which the record's initialisers do through
    // ValueOverTimeOfDimension. The section doesn't state it, and both branches below carry these
    // two bits over into the new value.
    const int dim = (*field_ >> 1) & 3;
    const ValueOverTimeField dimBits = static_cast<ValueOverTimeField>(*field_ & 0x6);
    if (ReadBoolOr(a, "UsingInterpolator", false)) {
      auto* curve = TakeDefinition<InterpolatorDefinition>(FxDefType::Interpolator);
      if (!curve) return;
      // The curve's place in its pool goes into bits 3-15, which is why a pool is limited to 8192
      // records. Index 5 with dimension 3 packs as 1 | 6 | 40 = 47.
      const int index = g_effectDefinitionStore.IndexOf(curve);
      *field_ = static_cast<ValueOverTimeField>(1 | dimBits | (index << 3));
      // Hands the dimension on to the curve in bits 3-5. It has to happen before the load, which
      // uses it to count the components of each key.
      curve->flags = static_cast<uint8_t>((curve->flags & ~0x38) | (dim << 3));
      InterpolatorDefinitionLoader loader(curve);
      if (!a.LoadObject(&loader, "Definition"))
        FxLoadFail("a value over time names an interpolator but holds no \"Definition\"");
      return;
    }
    // A constant names the first of its dim values in the store; the floats written beside it are
    // read and dropped. Index 5 with dimension 3 packs as 6 | 40 = 46, bit 0 clear. A negative
    // index skips the range test, and -1 is stored as 0x1FFF.
    const int32_t index = ReadIntOr(a, "IndexValues", -1);
    for (int c = 0; c < dim; ++c) a.ReadFloat(nullptr, "FloatValue");
    if (index >= 0 && (index > 0x1FFF || !g_interpolatorStore.ValuesInside(index, dim))) {
      FxLoadFail("a constant value's index %d lies past the float store's %d values", index,
                 g_interpolatorStore.KeyValueCount());
      return;
    }
    *field_ = static_cast<ValueOverTimeField>(dimBits | ((index & 0x1FFF) << 3));
  }

 private:
  ValueOverTimeField* field_;
};

// A missing section is no failure: the field keeps its initial value. The result reflects the
// shared failure state, so it is also false when something earlier in the file has failed.
bool ReadValueOverTime(Archive& archive, const char* section, ValueOverTimeField* field) {
  ValueOverTimeDefinitionLoader loader(field);
  archive.LoadObject(&loader, section);
  return !FxLoadFailed();
}

// The primitive loaders call this directly on their open section instead of through LoadObject,
// because these keys stand at the start of the primitive's own section. The description is read
// past and not kept.
void EffectPrimitiveDefinitionLoader::Load(Archive& a) {
  a.ReadFloat(&record_->StartTime, "StartTime");
  a.ReadFloat(&record_->Duration, "Duration");
  a.ReadString(nullptr, 0, "PrimitiveDescription");
}

void EffectDefinitionLoader::Load(Archive& a) {
  char name[33];
  a.ReadString(name, sizeof name, "EffectName");
  // Only the hash of the name is kept, so later lookups must hash the name the same way. The case
  // is left as written, unlike texture names.
  record_->nameKey = ComputeNameHash(name);
  bool lit, mirrors, whenFaded, killFaded;
  a.ReadBool(&lit, "Lit");
  a.ReadBool(&mirrors, "IgnoreInMirrors");
  a.ReadBool(&whenFaded, "UpdateWhenFaded");
  a.ReadBool(&killFaded, "KillWhenFaded");
  int32_t importance = 0;
  a.ReadInt(&importance, "EffectImportance");
  // Replaces the whole flag byte, its initial value included. Lit, UpdateWhenFaded and importance
  // 3 give 0x01 | 0x04 | 0x30 = 0x35.
  record_->flags =
      static_cast<uint8_t>((lit ? kEffectFlagLit : 0) | (mirrors ? kEffectFlagIgnoreInMirrors : 0) |
                           (whenFaded ? kEffectFlagUpdateWhenFaded : 0) |
                           (killFaded ? kEffectFlagKillWhenFaded : 0) | ((importance & 7) << 4));
  a.ReadFloat(&record_->HightDetailDistance, "HightDetailDistance");
  a.ReadFloat(&record_->LowDetailDistance, "LowDetailDistance");
  a.ReadFloat(&record_->MaxRadius, "MaxRadius");
  a.ReadFloat(&record_->FadeDistance, "FadeDistance");
  // ReadList appends to whatever the head already holds, so the list has to start empty.
  record_->primitives = nullptr;
  ReadList(a, &record_->primitives, kPrimitiveTypes, "an effect's");
}

// Accepts members of all three kinds, for callers that don't restrict the list to one of them.
bool ReadDefinitionList(Archive& archive, FxDefinition** head) {
  return ReadList(archive, head, kPrimitiveTypes | kRenderInfoTypes | kMovementInfoTypes, "a");
}

namespace {

// Reads the count, then for each member a type name and a section. The text in what completes the
// messages, as in "an effect's list". A count of zero or less gives an empty list and succeeds
// unless a failure was already recorded.
bool ReadList(Archive& a, FxDefinition** head, uint32_t allowed, const char* what) {
  int32_t count = 0;
  a.ReadInt(&count, "LIST_COUNT");
  for (int32_t i = 0; i < count && !FxLoadFailed(); ++i) {
    char typeName[65];
    if (!a.ReadString(typeName, sizeof typeName, "DefinitionTypeName")) {
      FxLoadFail("%s list counts %d members and holds %d", what, count, i);
      return false;
    }
    const int type = ParseDefinitionTypeName(typeName);
    // This test must come before the mask test, since shifting by a negative type is undefined.
    if (type < 0) {
      FxLoadFail("unknown definition type name \"%s\"", typeName);
      return false;
    }
    if (!(allowed & (1u << type))) {
      FxLoadFail("a \"%s\" cannot stand in %s list", typeName, what);
      return false;
    }
    // A record is taken only after its type is accepted, because Release gives nothing back and a
    // rejected member would use up a place in the pool.
    FxDefinition* record = g_effectDefinitionStore.Allocate(type);
    if (!record) {
      FxLoadFail("more \"%s\" definitions than the count file allows (%d)", typeName,
                 g_effectDefinitionStore.Capacity(type));
      return false;
    }
    // False here means the section is absent. If the section was found but its contents failed,
    // the member is still linked, then the loop condition ends the list and the function returns
    // false.
    if (!LoadDefinitionByType(record, a, "Definition")) {
      FxLoadFail("a \"%s\" member holds no \"Definition\"", typeName);
      return false;
    }
    AppendDefinitionLink(head, record);
  }
  return !FxLoadFailed();
}

void ReadEmitter(Archive& a, EmitterDefinition* emitter) {
  // The emitter is embedded in the particle system record and never passes through Allocate, so
  // its type number is written here.
  emitter->type = static_cast<uint8_t>(FxDefType::Emitter);
  auto* angle = TakeDefinition<AngleEmitterDefinition>(FxDefType::AngleEmitter);
  if (!angle) return;
  emitter->angle = angle;
  const bool found = LoadSection(a, "Definition", [angle](Archive& s) {
    ReadValueOverTime(s, "Target", &angle->Target);
    ReadValueOverTime(s, "MaxAngle", &angle->MaxAngle);
    ReadValueOverTime(s, "MinAngle", &angle->MinAngle);
    ReadValueOverTime(s, "Velocity", &angle->Velocity);
    ReadValueOverTime(s, "VelocityInaccuracy", &angle->VelocityInaccuracy);
    ReadValueOverTime(s, "PositionInaccuracy", &angle->PositionInaccuracy);
    angle->flags = ReadBoolOr(s, "POSITION_CENTER_BIAS", true) ? 1 : 0;
  });
  if (!found) {
    FxLoadFail("an emitter holds no angle emitter \"Definition\"");
    return;
  }
  // Without this key the source pointer stays null and the emitter has its angle part alone.
  if (!ReadBoolOr(a, "UseParticleSourceEmitter", false)) return;
  auto* source = TakeDefinition<SourceEmitterDefinition>(FxDefType::SourceEmitter);
  if (!source) return;
  emitter->source = source;
  // This section has the same name as the angle emitter's, so only the order of the reads tells
  // the two apart.
  if (!LoadSection(a, "Definition", [source](Archive& s) {
        source->IndexSource = static_cast<uint8_t>(ReadIntOr(s, "IndexSource", 0) & 7);
        source->UseVelocitis = ReadBoolOr(s, "UseVelocitis", false);
      }))
    FxLoadFail("an emitter uses a source emitter but holds no \"Definition\" for it");
}

HashID ReadTextureName(Archive& a, uint16_t* reference = nullptr) {
  char texture[33];
  a.ReadString(texture, sizeof texture, "TextureName");
  // Lower-casing comes before both the registration and the hash, so spellings that differ only in
  // case share one key. An empty name gives key 0.
  NameBufferToLower(texture);
  if (reference) *reference = g_effectTextureTable.Register(texture);
  return texture[0] ? ComputeNameHash(texture) : 0;
}

void LoadParticleSystem(Archive& a, ParticleSystemDefinition* ps) {
  EffectPrimitiveDefinitionLoader(ps).Load(a);
  ReadFloatOr(a, "LowDetailParticleRateMultiply", &ps->LowDetailParticleRateMultiply);
  int32_t high = 0, low = 0;
  a.ReadInt(&high, "HightDetailSpawnCountDown");
  a.ReadInt(&low, "LowDetailSpawnCountDownDifference");
  bool world, billboard, face, spread;
  a.ReadBool(&world, "UseWorldCoordinates");
  a.ReadBool(&billboard, "PseudoBillboard");
  a.ReadBool(&face, "FaceEffect");
  a.ReadBool(&spread, "Bool");
  int32_t initial = 0;
  a.ReadInt(&initial, "InitialParticleCount");
  ps->InitialParticleCount = static_cast<uint8_t>(initial);
  // The first "Definition" is the spawn rate and the next one the emitter, so these two reads
  // can't change places.
  if (!ReadValueOverTime(a, "Definition", &ps->rate)) return;
  a.ReadFloat(&ps->ExpirationTime, "ExpirationTime");
  const bool emitter =
      LoadSection(a, "Definition", [ps](Archive& s) { ReadEmitter(s, &ps->emitter); });
  // A section that was found but failed inside still returns true, so the failure state is tested
  // first. Otherwise reading would go on into the lists.
  if (FxLoadFailed()) return;
  if (!emitter) {
    FxLoadFail("a particle system holds no emitter \"Definition\"");
    return;
  }
  // The || chain reads the four lists in file order and stops at the first that fails. The texture
  // is registered only after all four have been read.
  if (!ReadList(a, &ps->systemRenderInfos, kRenderInfoTypes, "a render-info") ||
      !ReadList(a, &ps->batchRenderInfos, kRenderInfoTypes, "a render-info") ||
      !ReadList(a, &ps->systemMovementInfos, kMovementInfoTypes, "a movement-info") ||
      !ReadList(a, &ps->batchMovementInfos, kMovementInfoTypes, "a movement-info"))
    return;
  ps->texture = ReadTextureName(a, &ps->textureReference);
  // The blend mode comes late in the section, so the flags are packed last from locals. World
  // coordinates with countdown 7, difference 14 and blend 0 give 0x0001 | 0x0070 | 0x0E00 =
  // 0x0E71.
  const int32_t blend = ReadIntOr(a, "BlendMode", 0);
  ps->UpdatesAtStart = static_cast<uint16_t>(ReadIntOr(a, "UpdatesAtStart", 0));
  ReadFloatOr(a, "DistanceSizeMultiply", &ps->DistanceSizeMultiply);
  ps->flags = static_cast<uint16_t>(
      (world ? kPsUseWorldCoordinates : 0) | (billboard ? kPsPseudoBillboard : 0) |
      (face ? kPsFaceEffect : 0) | (spread ? kPsSpreadAlongMovement : 0) | ((high & 15) << 4) |
      ((low & 15) << 8) | ((blend & 15) << 12));
}

}  // namespace

// The record's type number selects the cast, so the record must come from the pool of that type.
// The result says whether the section was found; failures inside it show only in FxLoadFailed.
bool LoadDefinitionByType(FxDefinition* record, Archive& a, const char* section) {
  switch (static_cast<FxDefType>(record->type)) {
    case FxDefType::ParticleSystem: {
      auto* ps = static_cast<ParticleSystemDefinition*>(record);
      return LoadSection(a, section, [ps](Archive& s) { LoadParticleSystem(s, ps); });
    }
    case FxDefType::ColorSize: {
      auto* d = static_cast<ColorSizeDefinition*>(record);
      return LoadSection(a, section, [d](Archive& s) {
        ReadValueOverTime(s, "Color", &d->Color);
        ReadValueOverTime(s, "Alpha", &d->Alpha);
        ReadValueOverTime(s, "Size", &d->Size);
        ReadFloatOr(s, "FloatValue", &d->minimumBrightness);
      });
    }
    case FxDefType::Rectangle2d: {
      auto* d = static_cast<Rectangle2dDefinition*>(record);
      return LoadSection(a, section, [d](Archive& s) {
        ReadValueOverTime(s, "TopLeft", &d->TopLeft);
        ReadValueOverTime(s, "BottomRight", &d->BottomRight);
        ReadFloatOr(s, "FloatValue", &d->minimumScale);
      });
    }
    case FxDefType::Rotation: {
      auto* d = static_cast<RotationDefinition*>(record);
      return LoadSection(a, section, [d](Archive& s) {
        ReadValueOverTime(s, "RotationAngleDelta", &d->RotationAngleDelta);
        d->flags = ReadBoolOr(s, "RotationRandomAngleStart", false) ? 1 : 0;
      });
    }
    case FxDefType::UV: {
      auto* d = static_cast<UVDefinition*>(record);
      return LoadSection(a, section, [d](Archive& s) {
        // An animated UV stores a frame count and leaves the corner fields at their initial
        // values; type 0 reads the four corners and keeps a count of 0. Type 2 with 8 frames packs
        // as 2 | 64 = 66.
        const int32_t looping = ReadIntOr(s, "UVAnimationLoopingType", 0) & 7;
        int32_t frames = 0;
        if (looping != 0) {
          frames = ReadIntOr(s, "AnimationFrameCount", 0) & 15;
        } else {
          ReadValueOverTime(s, "TopLeft", &d->TopLeft);
          ReadValueOverTime(s, "BottomLeft", &d->BottomLeft);
          ReadValueOverTime(s, "BottomRight", &d->BottomRight);
          ReadValueOverTime(s, "TopRight", &d->TopRight);
        }
        d->animation = static_cast<uint8_t>(looping | (frames << 3));
      });
    }
    case FxDefType::Attractor: {
      auto* d = static_cast<AttractorDefinition*>(record);
      return LoadSection(a, section, [d](Archive& s) {
        ReadValueOverTime(s, "AttractorPoint", &d->AttractorPoint);
        ReadValueOverTime(s, "AttractorStrength", &d->AttractorStrength);
      });
    }
    case FxDefType::Friction:
    case FxDefType::Jitter:
    case FxDefType::Gravity: {
      // The three movements share one record struct and differ only in the key that holds their
      // value.
      auto* d = static_cast<SingleValueMovementDefinition*>(record);
      const char* key =
          record->type == static_cast<uint8_t>(FxDefType::Friction) ? "FrictionMultiply"
          : record->type == static_cast<uint8_t>(FxDefType::Jitter) ? "JitterStrength"
                                                                    : "GravityStrength";
      return LoadSection(a, section,
                         [d, key](Archive& s) { ReadValueOverTime(s, key, &d->value); });
    }
    case FxDefType::Light: {
      auto* d = static_cast<LightDefinition*>(record);
      return LoadSection(a, section, [d](Archive& s) {
        EffectPrimitiveDefinitionLoader(d).Load(s);
        ReadValueOverTime(s, "Definition", &d->colour);
        // Both floats use the same key name, so their order decides which is the radius and which
        // the minimum detail.
        ReadFloatOr(s, "FloatValue", &d->radius);
        ReadFloatOr(s, "FloatValue", &d->minimumDetail);
        d->flags = ReadBoolOr(s, "Bool", false) ? 1 : 0;
      });
    }
    case FxDefType::SpawnEffect: {
      auto* d = static_cast<SpawnEffectDefinition*>(record);
      return LoadSection(a, section, [d](Archive& s) {
        EffectPrimitiveDefinitionLoader(d).Load(s);
        ReadValueOverTime(s, "Definition", &d->offset);
        ReadValueOverTime(s, "Definition", &d->direction);
        ReadFloatOr(s, "FloatValue", &d->respawnDelay);
        s.ReadString(d->effectName, sizeof d->effectName, "EffectName");
      });
    }
    case FxDefType::HeatHaze: {
      auto* d = static_cast<HeatHazeDefinition*>(record);
      return LoadSection(a, section, [d](Archive& s) {
        EffectPrimitiveDefinitionLoader(d).Load(s);
        ReadValueOverTime(s, "Definition", &d->intensity);
        ReadFloatOr(s, "FloatValue", &d->sizeLimit);
        ReadFloatOr(s, "FloatValue", &d->minimumDetail);
        d->followPlacement = ReadBoolOr(s, "Bool", false) ? 1 : 0;
      });
    }
    case FxDefType::MotionBlur: {
      auto* d = static_cast<MotionBlurDefinition*>(record);
      return LoadSection(a, section, [d](Archive& s) {
        EffectPrimitiveDefinitionLoader(d).Load(s);
        // Five sections share one name, and each field brings its own dimension (3, 1, 1, 3, 1).
        // Swapping two reads would misassign values and could change how many components are read.
        ReadValueOverTime(s, "Definition", &d->point);
        ReadValueOverTime(s, "Definition", &d->width);
        ReadValueOverTime(s, "Definition", &d->textureSpeed);
        ReadValueOverTime(s, "Definition", &d->colour);
        ReadValueOverTime(s, "Definition", &d->alpha);
        ReadFloatOr(s, "FloatValue", &d->thinning);
        ReadFloatOr(s, "FloatValue", &d->pointInterval);
        // The first "Int" is the subdivisions and the second the capacity, each with its own
        // fallback.
        d->subdivisions = static_cast<uint8_t>(ReadIntOr(s, "Int", 0));
        d->capacity = static_cast<uint8_t>(ReadIntOr(s, "Int", 5));
        d->flags = ReadBoolOr(s, "Bool", false) ? 1 : 0;
        d->texture = ReadTextureName(s, &d->textureReference);
      });
    }
    case FxDefType::PlaySound: {
      auto* d = static_cast<PlaySoundDefinition*>(record);
      return LoadSection(a, section, [d](Archive& s) {
        EffectPrimitiveDefinitionLoader(d).Load(s);
        s.ReadString(d->soundName, sizeof d->soundName, "SoundName");
        s.ReadString(d->soundBank, sizeof d->soundBank, "SoundBank");
        ReadFloatOr(s, "FloatValue", &d->period);
        d->value = ReadIntOr(s, "Int", 1);
      });
    }
    // The masks in ReadList already keep these types out of lists, so this is reached only by a
    // direct call.
    default:
      // Interpolators, emitters and effects are read by their owners only.
      return false;
  }
}
