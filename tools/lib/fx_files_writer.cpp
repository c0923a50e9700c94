/*
 * Turns effect descriptions into three texts that must agree with one another: the effects, a
 * store of key times and values, and the counts. A Writer walks the effects once, printing each
 * one while it appends its numbers to two shared pools and tallies the definitions it meets. The
 * indexes printed in the effects text are positions in those pools, so the store and the counts
 * are built only after the walk. DemoEffects supplies the demo's own set, and WriteDemoEffectFiles
 * puts the three texts on disk.
 */
#include "tools/lib/fx_files_writer.h"

#include <cstdarg>
#include <cstdio>

#include "fx/effect_kinds.h"
#include "platform/disk_file.h"

namespace tools {
namespace {

// Text in the archive's own layout: a block's name, "BEGIN" a tab deeper,
// its lines two tabs deeper, "END" a tab deeper.
class Text {
 public:
  // The format attribute counts the implicit this as argument 1, hence 2 and 3. The formatted part
  // is cut at 511 characters; the tabs and the newline are added outside the buffer, so even a cut
  // line keeps its indent and its end.
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    out_.append(static_cast<size_t>(depth_), '\t');
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out_ += buffer;
    out_ += '\n';
  }
  // Goes two levels deeper: from depth 0 the name has no tab, BEGIN has one and the contents have
  // two. Each Begin needs its End, or everything after it is indented wrongly.
  void Begin(const char* name) {
    Line("%s", name);
    ++depth_;
    Line("BEGIN");
    ++depth_;
  }
  // Steps back once before END, so that it lines up with its BEGIN, and once more after it to
  // return to the depth of the block's name.
  void End() {
    --depth_;
    Line("END");
    --depth_;
  }
  void Int(const char* key, int v) { Line("%s %d", key, v); }
  // Six decimals, both here and in the store, so a value reads the same in the two texts.
  void Float(const char* key, float v) { Line("%s %f", key, static_cast<double>(v)); }
  void Bool(const char* key, bool v) { Line("%s %s", key, v ? "TRUE" : "FALSE"); }
  void String(const char* key, const std::string& v) { Line("%s \"%s\"", key, v.c_str()); }
  std::string& Out() { return out_; }

 private:
  std::string out_;
  int depth_ = 0;
};

// One Writer must serve a whole set of effects: the pools and tallies run on from effect to
// effect, and a fresh Writer would start its indexes at 0 again.
class Writer {
 public:
  Text text;
  std::vector<float> times, values;
  int32_t typeCounts[kFxDefinitionTypeCount] = {};

  void Count(FxDefType type) { ++typeCounts[static_cast<int>(type)]; }

  // Writes a value in one of two forms, a plain constant or a keyed curve, and appends its numbers
  // to the pools. An empty key list is what marks a constant.
  void Value(const char* section, const FxValue& v) {
    text.Begin(section);
    text.Bool("UsingInterpolator", !v.keys.empty());
    if (v.keys.empty()) {
      // The index is the pool's size before the pushes below, so it must be printed first. With 10
      // values in the pool, a constant of three floats prints 10 and the next value starts at 13.
      text.Int("IndexValues", static_cast<int>(values.size()));
      for (float f : v.constant) {
        text.Float("FloatValue", f);
        values.push_back(f);
      }
    } else {
      // Only curves count as a definition; a constant adds to the values pool alone.
      Count(FxDefType::Interpolator);
      text.Begin("Definition");
      text.Int("KeyCount", static_cast<int>(v.keys.size()));
      // Both starting points are taken before the loop appends any key. A key adds one time but as
      // many values as it holds, so the two indexes drift apart.
      text.Int("IndexTs", static_cast<int>(times.size()));
      text.Int("IndexValues", static_cast<int>(values.size()));
      for (const FxValue::Key& k : v.keys) {
        text.Float("FloatT", k.time);
        times.push_back(k.time);
        for (float f : k.values) {
          text.Float("FloatValue", f);
          values.push_back(f);
        }
      }
      text.Int("LoopCount", v.loopCount);
      text.Bool("LoopForever", v.loopForever);
      text.Int("StartLoopIndexOffset", v.loopStart);
      text.Int("LoopingIndexCount", v.loopLength);
      text.Bool("UseValuesAtKeyTsOnly", v.valuesAtKeysOnly);
      text.End();
    }
    text.End();
  }

  // Writes one typed entry of a list. The type's name picks the sections and their order; a name
  // that matches no branch still gets its name line and an empty Definition block.
  void Info(const FxInfo& info) {
    const int type = ParseDefinitionTypeName(info.type.c_str());
    // A name the parser does not know gives a negative index and is left out of the tally, which
    // also keeps the array access in range.
    if (type >= 0) ++typeCounts[type];
    text.String("DefinitionTypeName", info.type);
    text.Begin("Definition");
    // A missing value is written as a constant 0, so the section is present however short
    // info.values is. It takes room in the pool like any other constant.
    const auto value = [&](size_t i, const char* key) {
      Value(key, i < info.values.size() ? info.values[i] : FxValue::Const(0.0f));
    };
    if (info.type == "ColorSize") {
      value(0, "Color");
      value(1, "Alpha");
      value(2, "Size");
      text.Float("FloatValue", info.floatValue);
    } else if (info.type == "Rectangle2d") {
      value(0, "TopLeft");
      value(1, "BottomRight");
      text.Float("FloatValue", info.floatValue);
    } else if (info.type == "Rotation") {
      value(0, "RotationAngleDelta");
      text.Bool("RotationRandomAngleStart", info.flag);
    } else if (info.type == "UV") {
      text.Int("UVAnimationLoopingType", info.uvLooping);
      // A looping type other than 0 needs only the frame count; the four corners are written, and
      // added to the pool, just for type 0.
      if (info.uvLooping != 0) {
        text.Int("AnimationFrameCount", info.uvFrames);
      } else {
        value(0, "TopLeft");
        value(1, "BottomLeft");
        value(2, "BottomRight");
        value(3, "TopRight");
      }
    } else if (info.type == "Attractor") {
      value(0, "AttractorPoint");
      value(1, "AttractorStrength");
    } else if (info.type == "Friction") {
      value(0, "FrictionMultiply");
    } else if (info.type == "Jitter") {
      value(0, "JitterStrength");
    } else if (info.type == "Gravity") {
      value(0, "GravityStrength");
    }
    text.End();
  }

  // The count comes first, so an empty list is still a line, "LIST_COUNT 0". System relies on
  // this, since its four lists carry no names.
  void List(const std::vector<FxInfo>& infos) {
    text.Int("LIST_COUNT", static_cast<int>(infos.size()));
    for (const FxInfo& info : infos) Info(info);
  }

  // Several blocks and values here share the name "Definition", so order alone tells them apart:
  // the system's own block, the rate, the emitter's wrapper, the angle emitter and, if used, the
  // source emitter. Moving a line changes what it stands for.
  void System(const FxParticleSystem& ps) {
    Count(FxDefType::ParticleSystem);
    text.String("DefinitionTypeName", "ParticleSystem");
    text.Begin("Definition");
    text.Float("StartTime", ps.startTime);
    text.Float("Duration", ps.duration);
    text.String("PrimitiveDescription", ps.description);
    text.Float("LowDetailParticleRateMultiply", ps.lowDetailRate);
    text.Int("HightDetailSpawnCountDown", ps.spawnCountDown);
    text.Int("LowDetailSpawnCountDownDifference", ps.lowDetailDifference);
    text.Bool("UseWorldCoordinates", ps.worldCoordinates);
    text.Bool("PseudoBillboard", ps.pseudoBillboard);
    text.Bool("FaceEffect", ps.faceEffect);
    text.Bool("Bool", ps.spreadAlongMovement);
    text.Int("InitialParticleCount", ps.initialParticles);
    Value("Definition", ps.rate);
    text.Float("ExpirationTime", ps.expiration);
    text.Begin("Definition");  // the emitter
    // Counted for every system, as the angle emitter is written whether or not a source emitter
    // follows.
    Count(FxDefType::AngleEmitter);
    text.Begin("Definition");
    Value("Target", ps.target);
    Value("MaxAngle", ps.maxAngle);
    Value("MinAngle", ps.minAngle);
    Value("Velocity", ps.velocity);
    Value("VelocityInaccuracy", ps.velocityInaccuracy);
    Value("PositionInaccuracy", ps.positionInaccuracy);
    text.Bool("POSITION_CENTER_BIAS", ps.centerBias);
    text.End();
    text.Bool("UseParticleSourceEmitter", ps.useSource);
    // Without a source only the FALSE flag is written, and the SourceEmitter tally stays as it
    // was.
    if (ps.useSource) {
      Count(FxDefType::SourceEmitter);
      text.Begin("Definition");
      text.Int("IndexSource", ps.sourceIndex);
      text.Bool("UseVelocitis", ps.sourceVelocity);
      text.End();
    }
    text.End();
    // The order of the four lists is their only label: render before movement, and system before
    // batch within each.
    List(ps.systemRender);
    List(ps.batchRender);
    List(ps.systemMovement);
    List(ps.batchMovement);
    text.String("TextureName", ps.texture);
    text.Int("BlendMode", ps.blendMode);
    text.Int("UpdatesAtStart", ps.updatesAtStart);
    text.Float("DistanceSizeMultiply", ps.distanceSizeMultiply);
    text.End();
  }

  void Light(const FxLight& l) {
    Count(FxDefType::Light);
    text.String("DefinitionTypeName", "Light");
    text.Begin("Definition");
    text.Float("StartTime", l.startTime);
    text.Float("Duration", l.duration);
    text.String("PrimitiveDescription", l.description);
    Value("Definition", l.colour);
    // Two lines with the same key: the radius first, then the minimum detail.
    text.Float("FloatValue", l.radius);
    text.Float("FloatValue", l.minimumDetail);
    text.Bool("Bool", l.intensityOnly);
    text.End();
  }

  void Spawn(const FxSpawn& sp) {
    Count(FxDefType::SpawnEffect);
    text.String("DefinitionTypeName", "SpawnEffectPrimitive");
    text.Begin("Definition");
    text.Float("StartTime", sp.startTime);
    text.Float("Duration", sp.duration);
    text.String("PrimitiveDescription", sp.description);
    // Again two sections with one name: the offset comes first, then the direction.
    Value("Definition", sp.offset);
    Value("Definition", sp.direction);
    text.Float("FloatValue", sp.respawnDelay);
    text.String("EffectName", sp.effectName);
    text.End();
  }

  void Effect(const FxEffect& e) {
    Count(FxDefType::Effect);
    text.Begin("Effect");
    text.String("EffectName", e.name);
    text.Bool("Lit", e.lit);
    text.Bool("IgnoreInMirrors", e.ignoreInMirrors);
    text.Bool("UpdateWhenFaded", e.updateWhenFaded);
    text.Bool("KillWhenFaded", e.killWhenFaded);
    text.Int("EffectImportance", e.importance);
    text.Float("HightDetailDistance", e.highDetailDistance);
    text.Float("LowDetailDistance", e.lowDetailDistance);
    text.Float("MaxRadius", e.maxRadius);
    text.Float("FadeDistance", e.fadeDistance);
    // One count covers all three kinds, which follow as a single list: the lamp effect, with one
    // system and one light, gives 2. Each entry opens with its type name, which tells the kinds
    // apart.
    text.Int("LIST_COUNT", static_cast<int>(e.systems.size() + e.lights.size() + e.spawns.size()));
    for (const FxParticleSystem& ps : e.systems) System(ps);
    for (const FxLight& l : e.lights) Light(l);
    for (const FxSpawn& sp : e.spawns) Spawn(sp);
    text.End();
  }
};

}  // namespace

// The array parameter is really a pointer, so the caller must supply 21 readable counts. Every
// line has the key "Int", and position alone says which count it is.
std::string WriteDefinitionCounts(const int32_t counts[21]) {
  Text text;
  text.Begin("DEFINITIONS_COUNTS");
  for (int i = 0; i < 21; ++i) text.Int("Int", counts[i]);
  text.End();
  return text.Out();
}

// With no effects the effects text is empty, while the counts and the store are still written in
// full form with zeros.
FxFiles WriteEffectFiles(const std::vector<FxEffect>& effects) {
  Writer w;
  for (const FxEffect& e : effects) w.Effect(e);
  FxFiles files;
  files.effects = w.text.Out();
  // The first two counts are the pool sizes; the tallies follow from slot 2 in the order of
  // FxDefType.
  files.countValues[0] = static_cast<int32_t>(w.times.size());
  files.countValues[1] = static_cast<int32_t>(w.values.size());
  for (int t = 0; t < kFxDefinitionTypeCount; ++t) files.countValues[2 + t] = w.typeCounts[t];
  files.counts = WriteDefinitionCounts(files.countValues);
  // Times first, then values, each in the order the Writer appended them, so an index printed in
  // the effects text finds its number here.
  Text store;
  store.Begin("Store");
  store.Int("LIST_COUNT", static_cast<int>(w.times.size()));
  for (float f : w.times) store.Float("FloatT", f);
  store.Int("LIST_COUNT", static_cast<int>(w.values.size()));
  for (float f : w.values) store.Float("FloatValue", f);
  store.End();
  files.store = store.Out();
  return files;
}

// Builds the effects in memory only. Fields not set here keep the defaults of their types.
std::vector<FxEffect> DemoEffects() {
  using Key = FxValue::Key;
  std::vector<FxEffect> effects;

  // Smoke from the shed's chimney: endless, rising and widening, put to
  // sleep when the camera is far.
  FxEffect smoke;
  smoke.name = "ChimneySmoke";
  smoke.importance = 1;
  smoke.highDetailDistance = 15.0f;
  smoke.lowDetailDistance = 40.0f;
  smoke.maxRadius = 4.0f;
  smoke.fadeDistance = 45.0f;
  FxParticleSystem puffs;
  // About 5.8 days in seconds, which stands in for endless.
  puffs.duration = 500000.0f;
  puffs.description = "chimney smoke";
  puffs.rate = FxValue::Const(12.0f);
  puffs.expiration = 2.5f;
  puffs.spawnCountDown = 3;
  puffs.lowDetailDifference = 6;
  puffs.maxAngle = FxValue::Const(12.0f);
  puffs.velocity = FxValue::Const(0.9f);
  puffs.velocityInaccuracy = FxValue::Const(0.3f);
  puffs.positionInaccuracy = FxValue::Const(0.3f);
  // The alpha and size curves end at 2.5, the same as the expiration, so a puff has faded to 0
  // when its life runs out. Change these numbers together.
  puffs.batchRender = {FxInfo{
      "ColorSize",
      {FxValue::Const(0.6f, 0.6f, 0.62f), FxValue::Curve({Key{0.0f, {0.7f}}, Key{2.5f, {0.0f}}}),
       FxValue::Curve({Key{0.0f, {0.3f}}, Key{2.5f, {1.4f}}})},
      0.8f}};
  puffs.systemMovement = {FxInfo{"Jitter", {FxValue::Const(0.15f)}},
                          FxInfo{"Friction", {FxValue::Const(0.98f)}}};
  puffs.texture = "Smoke";
  smoke.systems.push_back(puffs);
  effects.push_back(smoke);

  // A dust puff where the player lands: one burst, spreading and settling.
  FxEffect dust;
  dust.name = "LandingDust";
  dust.importance = 3;
  dust.maxRadius = 2.0f;
  dust.fadeDistance = 60.0f;
  FxParticleSystem ring;
  ring.duration = 1.2f;
  ring.description = "landing dust";
  // The burst comes from the initial particles. Their life of 1.0 fits inside the duration of 1.2.
  ring.initialParticles = 24;
  ring.updatesAtStart = 1;
  ring.expiration = 1.0f;
  ring.minAngle = FxValue::Const(80.0f);
  ring.maxAngle = FxValue::Const(90.0f);
  ring.velocity = FxValue::Const(2.5f);
  ring.velocityInaccuracy = FxValue::Const(1.0f);
  ring.positionInaccuracy = FxValue::Const(0.4f);
  ring.batchRender = {
      FxInfo{"ColorSize",
             {FxValue::Const(0.55f, 0.48f, 0.38f),
              FxValue::Curve({Key{0.0f, {0.8f}}, Key{1.0f, {0.0f}}}), FxValue::Const(0.5f)},
             0.7f},
      FxInfo{"Rotation", {FxValue::Const(20.0f)}, 1.0f, true}};
  ring.systemMovement = {FxInfo{"Friction", {FxValue::Const(0.9f)}}};
  ring.texture = "Dust";
  dust.systems.push_back(ring);
  effects.push_back(dust);

  // Sparks when the crate breaks: a fast burst that falls, and embers that
  // start where the sparks are.
  FxEffect sparks;
  sparks.name = "CrateSparks";
  sparks.importance = 4;
  sparks.maxRadius = 3.0f;
  sparks.fadeDistance = 80.0f;
  sparks.killWhenFaded = true;
  FxParticleSystem burst;
  burst.duration = 1.5f;
  burst.description = "sparks";
  burst.initialParticles = 40;
  burst.expiration = 0.8f;
  burst.target = FxValue::Const(0.0f, 0.0f, 1.0f);
  burst.maxAngle = FxValue::Const(70.0f);
  burst.velocity = FxValue::Const(6.0f);
  burst.velocityInaccuracy = FxValue::Const(3.0f);
  burst.positionInaccuracy = FxValue::Const(0.5f);
  // Each colour key holds three floats, so this curve adds two times but six values to the pools.
  burst.batchRender = {
      FxInfo{"ColorSize",
             {FxValue::Curve({Key{0.0f, {1.0f, 0.9f, 0.5f}}, Key{0.8f, {1.0f, 0.3f, 0.0f}}}),
              FxValue::Const(1.0f), FxValue::Const(0.12f)},
             1.0f}};
  burst.batchMovement = {FxInfo{"Gravity", {FxValue::Const(4.0f)}}};
  burst.texture = "Spark";
  burst.blendMode = 1;
  FxParticleSystem embers;
  // Runs from 0.2 to 1.2, inside the burst's duration of 1.5, so the system it draws on has not
  // ended before it.
  embers.startTime = 0.2f;
  embers.duration = 1.0f;
  embers.description = "embers";
  embers.rate = FxValue::Curve({Key{0.0f, {30.0f}}, Key{1.0f, {0.0f}}});
  embers.expiration = 0.5f;
  embers.useSource = true;
  // Index 0 is the burst, which is pushed first below; swapping the two pushes would point the
  // embers at themselves.
  embers.sourceIndex = 0;
  embers.velocity = FxValue::Const(0.3f);
  embers.systemRender = {FxInfo{"UV", {}, 1.0f, false, 1, 4}};
  embers.batchRender = {
      FxInfo{"ColorSize",
             {FxValue::Const(1.0f, 0.5f, 0.1f), FxValue::Const(0.8f), FxValue::Const(0.08f)},
             1.0f}};
  embers.batchMovement = {FxInfo{"Gravity", {FxValue::Const(1.0f)}}};
  embers.texture = "Ember";
  embers.blendMode = 1;
  sparks.systems.push_back(burst);
  sparks.systems.push_back(embers);
  effects.push_back(sparks);

  // The broken lamp's sparks: cyan spits falling under gravity, and a cyan
  // light while they fly. Under three seconds, so they end with their show.
  FxEffect lamp;
  lamp.name = "LampSparks";
  lamp.importance = 4;
  lamp.maxRadius = 3.0f;
  lamp.fadeDistance = 60.0f;
  FxParticleSystem spits;
  spits.duration = 2.6f;
  spits.description = "lamp sparks";
  // The rate peaks at 0, 0.9 and 1.8 and drops to 0 after each peak, which makes the lamp spit in
  // three spurts. The last drop is at 2.2, so with a life of 0.6 the last sparks are gone by about
  // 2.8.
  spits.rate = FxValue::Curve({Key{0.0f, {40.0f}}, Key{0.4f, {0.0f}}, Key{0.9f, {35.0f}},
                               Key{1.3f, {0.0f}}, Key{1.8f, {45.0f}}, Key{2.2f, {0.0f}}});
  spits.expiration = 0.6f;
  spits.target = FxValue::Const(0.0f, -1.0f, 0.3f);
  spits.maxAngle = FxValue::Const(50.0f);
  spits.velocity = FxValue::Const(3.0f);
  spits.velocityInaccuracy = FxValue::Const(1.5f);
  spits.positionInaccuracy = FxValue::Const(0.05f);
  spits.pseudoBillboard = true;
  spits.batchRender = {
      FxInfo{"ColorSize",
             {FxValue::Const(0.4f, 1.0f, 1.0f),
              FxValue::Curve({Key{0.0f, {1.0f}}, Key{0.6f, {0.0f}}}), FxValue::Const(0.35f)},
             1.0f}};
  spits.batchMovement = {FxInfo{"Gravity", {FxValue::Const(6.0f)}}};
  spits.texture = "Spark";
  spits.blendMode = 2;
  lamp.systems.push_back(spits);
  FxLight glow;
  // The same duration as the spits; change both together to keep the light with the sparks.
  glow.duration = 2.6f;
  glow.description = "lamp glow";
  glow.colour = FxValue::Const(0.3f, 0.9f, 1.0f);
  glow.radius = 4.0f;
  lamp.lights.push_back(glow);
  effects.push_back(lamp);
  return effects;
}

// Stops at the first file that cannot be written and returns false; files written before it stay
// in place.
bool WriteDemoEffectFiles(const std::string& root) {
  const FxFiles files = WriteEffectFiles(DemoEffects());
  // The table holds references into files, not copies, so files must outlive the loop.
  const struct {
    const char* name;
    const std::string& text;
  } out[] = {{"/Config/FxDefCnt.ct", files.counts},
             {"/Config/FxStore.st", files.store},
             {"/Config/Effects.bft", files.effects}};
  for (const auto& f : out) {
    const std::string path = root + f.name;
    if (!plat::WriteFileAtomic(path, f.text.data(), f.text.size())) return false;
  }
  return true;
}

}  // namespace tools
