/*
 * Decodes a binary placement file held in memory and pushes each record into loader objects the
 * caller supplies. ReadBinaryIpl checks the header and walks the sections, ReadSection picks the
 * record reader by tag, and SectionReader takes the fields off a shared cursor. Progress lives in
 * the load context, so a long instance or projectile section can pause and a later call with the
 * same data carries on. A failure refuses the file and resets that progress, but records already
 * handed to loaders are not taken back.
 */
#include "world/region/ipl_file.h"

#include "app/core/frame_timer.h"
#include "platform/log.h"
#include "app/core/byte_cursor.h"

using namespace IplFileFormat;

namespace {

// Reads records through loaders; a null loader gets a throwaway one.
class SectionReader {
 public:
  SectionReader(ByteCursor& in, IplLoadContext& ctx) : in(in), ctx(ctx) {}

  ByteCursor& in;
  IplLoadContext& ctx;
  const char* failure = nullptr;

  // Keeps the first reason, so a general message added further out does not hide the exact one. It
  // also fails the cursor, and returns false so callers can write it straight into a return or
  // after `||`.
  bool Fail(const char* why) {
    if (!failure) failure = why;
    in.Fail();
    return false;
  }
  // A count whose records, at `minBytes` each, must fit in what is left.
  bool Count(uint32_t* n, size_t minBytes) {
    *n = in.U32();
    if (!in.Ok()) return Fail("a count runs past the file");
    // Divides instead of multiplying, so a huge count cannot overflow. With 1000 bytes left and
    // records of 120, at most 8 are accepted. Loaders thus hear only counts the file has room for.
    if (minBytes && *n > in.Left() / minBytes)
      return Fail("a count claims more records than the file holds");
    return true;
  }
  // A byte length and that many characters.
  bool Name(char (&out)[256], uint32_t* length) {
    const uint8_t n = in.U8();
    if (!in.Bytes(out, n)) return Fail("a name runs past the file");
    // The length is one byte, at most 255, so the terminator fits in the 256 characters.
    out[n] = 0;
    *length = n;
    return true;
  }
  // Neither this nor Words checks for the end of the data; callers test the cursor after a group
  // of reads.
  void Floats(float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = in.F32();
  }
  void Words(uint32_t* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = in.U32();
  }

  // The fixed size is 4 + 64 + 4 + 12 + 12 + 16 + 4 + 4 = 120 bytes, skipped stretches included.
  // The position test catches a field added or dropped here without the rest being adjusted.
  bool ReadInstance(Instance* r) {
    const size_t start = in.Position();
    r->modelIndex = in.I32();
    in.Skip(64);
    r->area = in.F32();
    // The comma runs these reads from left to right. As arguments of one call their order would be
    // unspecified, and the fields could get mixed up.
    r->x = in.F32(), r->y = in.F32(), r->z = in.F32();
    in.Skip(12);
    r->qx = in.F32(), r->qy = in.F32(), r->qz = in.F32(), r->qw = in.F32();
    r->creation = in.F32();
    r->collectibleId = in.U32();
    return (in.Ok() && in.Position() - start == 120) || Fail("an instance runs past the file");
  }

  bool Perimeter(PerimeterLoader& l) {
    char name[256];
    uint32_t len;
    if (!Name(name, &len)) return false;
    const uint32_t a = in.U32();
    const float b = in.F32(), c = in.F32();
    uint32_t p;
    // Each point is one 4-byte float, so once the count passes, the loop below cannot run out of
    // data.
    if (!Count(&p, 4)) return false;
    l.Begin(name, len, a, b, c, p);
    l.PointCount(p);
    for (uint32_t i = 0; i < p; ++i) l.Point(i, in.F32());
    l.End();
    return in.Ok();
  }
  bool Trigger(TriggerLoader& l) {
    char name[256];
    uint32_t len;
    if (!Name(name, &len)) return false;
    const uint32_t value = in.U32();
    float pos[3], second[3];
    Floats(pos, 3);
    Floats(second, 3);
    const float heading = in.F32(), v = in.F32(), f1 = in.F32(), f2 = in.F32();
    uint32_t three[3], five[5];
    Words(three, 3);
    Words(five, 5);
    // Everything is read before the loader hears of the trigger, so a cut-off record never reaches
    // it in part.
    if (!in.Ok()) return Fail("a trigger runs past the file");
    l.Begin(name, len, value);
    l.Position(pos);
    l.SecondVector(second);
    l.Heading(heading);
    l.Value(v);
    l.Flag1(f1);
    l.Flag2(f2);
    l.ThreeValues(three);
    l.FiveValues(five);
    return true;
  }
  bool Point(PointLoader& l) {
    // Each name has its own buffer because `d` carries pointers to five of them into a single
    // call. They die with this method, so a loader must copy what it keeps.
    char name[256], n2[256], n3[256], n4[256], n5[256], n6[256];
    uint32_t len, ignored;
    if (!Name(name, &len)) return false;
    const uint32_t value = in.U32();
    float pos[3], second[3];
    Floats(pos, 3);
    Floats(second, 3);
    PointData d{};
    d.value1 = in.U32();
    if (!Name(n2, &ignored) || !Name(n3, &ignored) || !Name(n4, &ignored)) return false;
    d.value2 = in.U32();
    Words(d.five, 5);
    if (!Name(n5, &ignored) || !Name(n6, &ignored)) return false;
    if (!in.Ok()) return Fail("a point runs past the file");
    d.names[0] = n2, d.names[1] = n3, d.names[2] = n4, d.names2[0] = n5, d.names2[1] = n6;
    l.Begin(name, len, value);
    l.Position(pos);
    l.SecondVector(second);
    l.Data(d);
    return true;
  }
  bool Path(PathLoader& l) {
    char name[256];
    uint32_t len;
    if (!Name(name, &len)) return false;
    const uint32_t a = in.U32(), b = in.U32();
    uint32_t p;
    // A path point is three triples of 4-byte words, 36 bytes.
    if (!Count(&p, 36)) return false;
    l.Begin(name, len, a, b, p);
    l.PointCount(p);
    for (uint32_t i = 0; i < p; ++i) {
      // A new fallback for each point: the pointer PointDone gets is never null, but may be to
      // this object, which is gone after the iteration.
      PathPointsLoader fallback;
      PathPointsLoader* pl = l.GetPathPointsLoader(i);
      if (!pl) pl = &fallback;
      uint32_t v[3][3];
      for (auto& t : v) Words(t, 3);
      if (!in.Ok()) return Fail("a path runs past the file");
      pl->Begin();
      pl->First(v[0]);
      pl->Second(v[1]);
      pl->Third(v[2]);
      l.PointDone(i, pl);
    }
    l.End();
    l.Finish();
    return true;
  }
  bool Poi(PoiLoader& l) {
    char name[256];
    uint32_t len;
    if (!Name(name, &len)) return false;
    const uint32_t value = in.U32();
    uint32_t p;
    // The smallest point of interest: four name length bytes, a value word, six floats and 14
    // words, 88 bytes in all.
    if (!Count(&p, 4 + 4 + 24 + 56)) return false;
    l.Begin(name, len, value, p);
    l.Count(p);
    for (uint32_t i = 0; i < p; ++i) {
      PoiPointsLoader fallback;
      PoiPointsLoader* pl = l.GetPoiPointsLoader(i);
      if (!pl) pl = &fallback;
      char n[4][256];
      uint32_t ignored;
      for (auto& s : n)
        if (!Name(s, &ignored)) return false;
      const uint32_t v = in.U32();
      float pos[3], second[3];
      Floats(pos, 3);
      Floats(second, 3);
      uint32_t values[14];
      Words(values, 14);
      if (!in.Ok()) return Fail("a point of interest runs past the file");
      // Points into this iteration's buffers, so the names are good only during the call.
      const char* const names[4] = {n[0], n[1], n[2], n[3]};
      pl->NamesAndValue(names, v);
      pl->Position(pos);
      pl->SecondVector(second);
      pl->Values(values);
      l.PoiDone(i, pl);
    }
    l.End();
    l.Finish();
    return true;
  }
  bool Rail(RailLoader& l) {
    char name[256];
    uint32_t len;
    if (!Name(name, &len)) return false;
    const uint32_t value = in.U32();
    uint32_t p;
    // Three floats for each rail point, 12 bytes.
    if (!Count(&p, 12)) return false;
    l.Begin(name, len, value, p);
    l.PointCount(p);
    for (uint32_t i = 0; i < p; ++i) {
      const float x = in.F32(), y = in.F32(), z = in.F32();
      l.Point(i, x, y, z);
    }
    l.End();
    return in.Ok();
  }
};

// `minRecord` is the size of a record with empty names and no points; it bounds the section's
// count before reading. `worldData` marks kinds read only when the context asks for them.
struct TagKind {
  uint32_t tag;
  SectionKind kind;
  bool worldData;
  size_t minRecord;
};
// The sizes must follow the readers above: a trigger is 1 + 4 + 24 + 16 + 32 = 77, a special
// instance 120 + 8 = 128. A number too large would refuse good files.
constexpr TagKind kTags[] = {
    {FourCC("inst"), SectionKind::kInst, false, 120},
    {FourCC("spec"), SectionKind::kSpec, false, 128},
    {FourCC("proj"), SectionKind::kProj, false, 108},
    {FourCC("occl"), SectionKind::kOccl, false, 28},
    {FourCC("perm"), SectionKind::kPerm, true, 17},
    {FourCC("trig"), SectionKind::kTrig, true, 77},
    {FourCC("pont"), SectionKind::kPont, true, 62},
    {FourCC("pthx"), SectionKind::kPthx, true, 13},
    {FourCC("prop"), SectionKind::kProp, false, 1},
    {FourCC("pois"), SectionKind::kPois, true, 9},
    {FourCC("rail"), SectionKind::kRail, true, 9},
};

// kStop ends the file early but normally; kBad refuses it.
enum class SectionResult { kDone, kPaused, kStop, kBad };

SectionResult ReadSection(SectionReader& r, SectionLoader& sl) {
  IplLoadContext& ctx = r.ctx;
  ByteCursor& in = r.in;
  // A saved tag of 0 means no section is half done. When resuming, the cursor is already past the
  // tag and count, so neither is read or announced to the loader again.
  const bool resuming = ctx.savedTag != 0;
  uint32_t tag;
  if (resuming) {
    tag = ctx.savedTag;
  } else {
    tag = in.U32();
    if (!in.Ok()) return r.Fail("a section tag runs past the file"), SectionResult::kBad;
    sl.BeginSection(tag);
  }
  const TagKind* known = nullptr;
  for (const TagKind& t : kTags)
    if (t.tag == tag) known = &t;
  // An unknown tag closes the section with only the tag consumed.
  if (!known) {
    sl.EndOfSection();
    return SectionResult::kDone;
  }
  // Sections carry no byte length, so the only way past one is to read its records. Unwanted world
  // data therefore ends the reading here, and later sections are not looked at.
  if (known->worldData && !ctx.worldData) {
    sl.EndOfSection();
    return SectionResult::kStop;
  }
  const SectionKind kind = known->kind;
  uint32_t n = 0, first = 0;
  if (resuming) {
    n = ctx.recordCount;
    first = ctx.nextRecord;
  } else {
    if (!r.Count(&n, known->minRecord)) return SectionResult::kBad;
    sl.Count(kind, n);
  }
  // Only instances and projectiles may pause; other kinds are read to their end in one call.
  const bool sliced = (kind == SectionKind::kInst || kind == SectionKind::kProj) && !ctx.wholeLoad;
  // Taken anew for each section and each resumption, so the time limit is per section, not per
  // call of ReadBinaryIpl.
  const uint32_t startMs = CFrameTimer::GetRealTimeMs();
  for (uint32_t i = first; i < n; ++i) {
    bool ok = true;
    switch (kind) {
      case SectionKind::kInst:
      case SectionKind::kSpec: {
        // Stands in when the loader returns null: the bytes must still be consumed to reach the
        // next record.
        ObjectInstanceLoader fallback;
        ObjectInstanceLoader* l = sl.GetInstanceLoader(i);
        if (!l) l = &fallback;
        Instance rec;
        ok = r.ReadInstance(&rec);
        // A special instance is a plain one followed by two more words, and is delivered only once
        // both were read.
        if (ok && kind == SectionKind::kSpec) {
          const uint32_t c1 = in.U32(), c2 = in.U32();
          ok = in.Ok() || r.Fail("a special instance runs past the file");
          if (ok) l->LoadSpecialInstance(rec, c1, c2);
        } else if (ok) {
          l->LoadInstance(rec);
        }
        break;
      }
      case SectionKind::kProj: {
        ProjectileInstanceLoader fallback;
        ProjectileInstanceLoader* l = sl.GetProjectileLoader(i);
        if (!l) l = &fallback;
        Projectile rec;
        rec.modelIndex = in.I32();
        in.Skip(64);
        rec.area = in.F32();
        rec.x = in.F32(), rec.y = in.F32(), rec.z = in.F32();
        in.Skip(12);
        r.Floats(rec.rotation, 3);
        ok = in.Ok() || r.Fail("a projectile runs past the file");
        if (ok) l->LoadInstance(rec);
        break;
      }
      case SectionKind::kOccl: {
        OcclusionVolumeLoader fallback;
        OcclusionVolumeLoader* l = sl.GetOcclusionLoader(i);
        if (!l) l = &fallback;
        uint32_t pos[3], vol[4];
        r.Words(pos, 3);
        r.Words(vol, 4);
        ok = in.Ok() || r.Fail("an occlusion volume runs past the file");
        if (ok) {
          l->Begin();
          l->Position(pos);
          l->Volume(vol);
        }
        break;
      }
      case SectionKind::kPerm: {
        PerimeterLoader fallback;
        PerimeterLoader* l = sl.GetPerimeterLoader(i);
        ok = r.Perimeter(l ? *l : fallback);
        break;
      }
      case SectionKind::kTrig: {
        TriggerLoader fallback;
        TriggerLoader* l = sl.GetTriggerLoader(i);
        ok = r.Trigger(l ? *l : fallback);
        break;
      }
      case SectionKind::kPont: {
        PointLoader fallback;
        PointLoader* l = sl.GetPointLoader(i);
        ok = r.Point(l ? *l : fallback);
        break;
      }
      case SectionKind::kPthx: {
        PathLoader fallback;
        PathLoader* l = sl.GetPathLoader(i);
        ok = r.Path(l ? *l : fallback);
        break;
      }
      case SectionKind::kProp: {
        PropLoader fallback;
        PropLoader* l = sl.GetPropLoader(i);
        if (!l) l = &fallback;
        char name[256];
        uint32_t len;
        ok = r.Name(name, &len);
        // A prop is nothing but its name, which is valid only during the call.
        if (ok) {
          l->Prop(name, len);
          l->End();
        }
        break;
      }
      case SectionKind::kPois: {
        PoiLoader fallback;
        PoiLoader* l = sl.GetPoiLoader(i);
        ok = r.Poi(l ? *l : fallback);
        break;
      }
      case SectionKind::kRail: {
        RailLoader fallback;
        RailLoader* l = sl.GetRailLoader(i);
        ok = r.Rail(l ? *l : fallback);
        break;
      }
    }
    // The general message counts only if the record's reader gave no reason of its own.
    if (!ok || !in.Ok()) {
      r.Fail("a record runs past the file");
      return SectionResult::kBad;
    }
    sl.RecordDone(kind, i);
    // Tested after a record is finished, so each call gets at least one done. The last record
    // never pauses, so a resumed section has work left. Pausing after record 119 of 500 saves 120
    // as the next, and the following call starts there.
    if (sliced && i + 1 < n && CFrameTimer::GetRealTimeMs() - startMs > kSliceMs) {
      ctx.savedTag = tag;
      ctx.nextRecord = i + 1;
      ctx.recordCount = n;
      return SectionResult::kPaused;
    }
  }
  // Must be cleared, or the next section would be taken for a resumed one and its tag never read.
  ctx.savedTag = 0;
  ctx.nextRecord = 0;
  ctx.recordCount = 0;
  sl.End(kind);
  sl.EndOfSection();
  return SectionResult::kDone;
}

}  // namespace

// While the result is kPaused, call again with the same data and context. Begin and SectionCount
// reach the loader on the first call only.
IplReadResult ReadBinaryIpl(IplLoader& loader, const uint8_t* data, size_t size,
                            IplLoadContext& ctx) {
  ByteCursor in(data, size);
  SectionReader reader(in, ctx);
  auto refuse = [&](const char* why) {
    plat::Log("IPL: file refused at byte %zu: %s", in.Position(), why);
    // Keeps the caller's two options and drops all progress, so the next call starts again at the
    // header.
    ctx = IplLoadContext{.worldData = ctx.worldData, .wholeLoad = ctx.wholeLoad};
    return IplReadResult::kRefused;
  };
  if (!ctx.started) {
    if (!in.Skip(kHeaderSize)) return refuse("shorter than its header");
    const uint32_t sections = in.U32();
    if (!in.Ok()) return refuse("no section count");
    // Every section has at least its tag.
    if (sections > in.Left() / 4) return refuse("more sections than the file holds");
    ctx.started = true;
    ctx.sectionCount = sections;
    ctx.nextSection = 0;
    ctx.savedTag = 0;
    loader.Begin();
    loader.SectionCount(sections);
  } else if (!in.Skip(ctx.position)) {
    return refuse("resumed past the end");
  }
  for (; ctx.nextSection < ctx.sectionCount; ++ctx.nextSection) {
    SectionLoader fallback;
    // After a pause the loader is asked again for the same section index, but BeginSection is not
    // repeated, so it must be able to carry on from there.
    SectionLoader* sl = loader.GetSectionLoader(ctx.nextSection);
    if (!sl) sl = &fallback;
    const SectionResult result = ReadSection(reader, *sl);
    if (result == SectionResult::kBad)
      return refuse(reader.failure ? reader.failure : "bad section");
    if (result == SectionResult::kPaused) {
      // Returns without advancing `nextSection`, so the next call comes back to this section.
      ctx.position = in.Position();
      return IplReadResult::kPaused;
    }
    // Also told for the section that stops the file, before the loop is left.
    loader.SectionDone(ctx.nextSection, sl);
    if (result == SectionResult::kStop) break;
  }
  loader.EndOfSections();
  loader.Finish();
  // Leaves the context ready for another file with the same options.
  ctx.started = false;
  ctx.position = 0;
  ctx.nextSection = 0;
  ctx.sectionCount = 0;
  return IplReadResult::kDone;
}
