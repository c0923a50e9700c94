#pragma once
// Item placement (IPB) files: a 19-byte header, a section count and tagged
// sections of records. The reader walks them and hands every value to a
// loader through the interfaces below; it interprets nothing itself.
// Instance and projectile sections are read in slices of 8 ms of real time:
// the reader then returns with its place saved in the load context and is
// called again to go on.
//
// Every count, name length and record is bounded by the bytes given; a file
// that claims more is refused (logged) at that point. Without the world-data
// flag the reader stops at the first world-data section, whose records have
// no fixed size and cannot be passed over.
#include <cstddef>
#include <cstdint>

namespace IplFileFormat {

constexpr uint32_t kHeaderSize = 19;
constexpr uint32_t kSliceMs = 8;

enum class SectionKind : uint8_t {
  kInst,
  kSpec,
  kProj,
  kOccl,
  kPerm,
  kTrig,
  kPont,
  kPthx,
  kProp,
  kPois,
  kRail
};

struct Instance {  // the 120-byte "inst" record
  int32_t modelIndex;
  float area;
  float x, y, z;
  float qx, qy, qz, qw;
  float creation;
  uint32_t collectibleId;
};
struct Projectile {  // the 108-byte "proj" record
  int32_t modelIndex;
  float area;
  float x, y, z;
  float rotation[3];
};

class ObjectInstanceLoader {
 public:
  virtual ~ObjectInstanceLoader() = default;
  virtual void LoadInstance(const Instance&) {}
  virtual void LoadSpecialInstance(const Instance&, uint32_t, uint32_t) {}
};
class ProjectileInstanceLoader {
 public:
  virtual ~ProjectileInstanceLoader() = default;
  virtual void LoadInstance(const Projectile&) {}
};
class OcclusionVolumeLoader {
 public:
  virtual ~OcclusionVolumeLoader() = default;
  virtual void Begin() {}
  virtual void Position(const uint32_t (&)[3]) {}
  virtual void Volume(const uint32_t (&)[4]) {}
};
class PerimeterLoader {
 public:
  virtual ~PerimeterLoader() = default;
  virtual void Begin(const char*, uint32_t, uint32_t, float, float, uint32_t) {}
  virtual void PointCount(uint32_t) {}
  virtual void Point(uint32_t, float) {}
  virtual void End() {}
};
class TriggerLoader {
 public:
  virtual ~TriggerLoader() = default;
  virtual void Begin(const char*, uint32_t, uint32_t) {}
  virtual void Position(const float (&)[3]) {}
  virtual void SecondVector(const float (&)[3]) {}
  virtual void Heading(float) {}
  virtual void Value(float) {}
  virtual void Flag1(float) {}
  virtual void Flag2(float) {}
  virtual void ThreeValues(const uint32_t (&)[3]) {}
  virtual void FiveValues(const uint32_t (&)[5]) {}
};
struct PointData {  // what follows a point's two vectors
  uint32_t value1;
  const char* names[3];  // names 2-4
  uint32_t value2;
  uint32_t five[5];
  const char* names2[2];  // names 5 and 6
};
class PointLoader {
 public:
  virtual ~PointLoader() = default;
  virtual void Begin(const char*, uint32_t, uint32_t) {}
  virtual void Position(const float (&)[3]) {}
  virtual void SecondVector(const float (&)[3]) {}
  virtual void Data(const PointData&) {}
};
class PathPointsLoader {
 public:
  virtual ~PathPointsLoader() = default;
  virtual void Begin() {}
  virtual void First(const uint32_t (&)[3]) {}
  virtual void Second(const uint32_t (&)[3]) {}
  virtual void Third(const uint32_t (&)[3]) {}
};
class PathLoader {
 public:
  virtual ~PathLoader() = default;
  virtual void Begin(const char*, uint32_t, uint32_t, uint32_t, uint32_t) {}
  virtual void PointCount(uint32_t) {}
  virtual PathPointsLoader* GetPathPointsLoader(uint32_t) { return nullptr; }
  virtual void PointDone(uint32_t, PathPointsLoader*) {}
  virtual void End() {}
  virtual void Finish() {}
};
class PoiPointsLoader {
 public:
  virtual ~PoiPointsLoader() = default;
  virtual void NamesAndValue(const char* const (&)[4], uint32_t) {}
  virtual void Position(const float (&)[3]) {}
  virtual void SecondVector(const float (&)[3]) {}
  virtual void Values(const uint32_t (&)[14]) {}
};
class PoiLoader {
 public:
  virtual ~PoiLoader() = default;
  virtual void Begin(const char*, uint32_t, uint32_t, uint32_t) {}
  virtual void Count(uint32_t) {}
  virtual PoiPointsLoader* GetPoiPointsLoader(uint32_t) { return nullptr; }
  virtual void PoiDone(uint32_t, PoiPointsLoader*) {}
  virtual void End() {}
  virtual void Finish() {}
};
class PropLoader {
 public:
  virtual ~PropLoader() = default;
  virtual void Prop(const char*, uint32_t) {}
  virtual void End() {}
};
class RailLoader {
 public:
  virtual ~RailLoader() = default;
  virtual void Begin(const char*, uint32_t, uint32_t, uint32_t) {}
  virtual void PointCount(uint32_t) {}
  virtual void Point(uint32_t, float, float, float) {}
  virtual void End() {}
};

// One section: begin, then per record kind its count, a record loader per
// record and its done call, the kind's end; then end of section. A null
// record loader lets the record be read and dropped.
class SectionLoader {
 public:
  virtual ~SectionLoader() = default;
  virtual void BeginSection(uint32_t) {}
  virtual void Count(SectionKind, uint32_t) {}
  virtual void RecordDone(SectionKind, uint32_t) {}
  virtual void End(SectionKind) {}
  virtual void EndOfSection() {}
  virtual ObjectInstanceLoader* GetInstanceLoader(uint32_t) { return nullptr; }
  virtual ProjectileInstanceLoader* GetProjectileLoader(uint32_t) { return nullptr; }
  virtual OcclusionVolumeLoader* GetOcclusionLoader(uint32_t) { return nullptr; }
  virtual PerimeterLoader* GetPerimeterLoader(uint32_t) { return nullptr; }
  virtual TriggerLoader* GetTriggerLoader(uint32_t) { return nullptr; }
  virtual PointLoader* GetPointLoader(uint32_t) { return nullptr; }
  virtual PathLoader* GetPathLoader(uint32_t) { return nullptr; }
  virtual PropLoader* GetPropLoader(uint32_t) { return nullptr; }
  virtual PoiLoader* GetPoiLoader(uint32_t) { return nullptr; }
  virtual RailLoader* GetRailLoader(uint32_t) { return nullptr; }
};

class IplLoader {
 public:
  virtual ~IplLoader() = default;
  virtual void Begin() {}
  virtual void SectionCount(uint32_t) {}
  virtual SectionLoader* GetSectionLoader(uint32_t) { return nullptr; }
  virtual void SectionDone(uint32_t, SectionLoader*) {}
  virtual void EndOfSections() {}
  virtual void Finish() {}
};

}  // namespace IplFileFormat

// Where a sliced load goes on: kept by the slot being loaded.
struct IplLoadContext {
  size_t position = 0;    // byte at which reading continues
  uint32_t savedTag = 0;  // the sliced section's tag, 0 when not inside one
  uint32_t nextRecord = 0;
  uint32_t recordCount = 0;
  uint32_t nextSection = 0;
  uint32_t sectionCount = 0;
  bool started = false;
  bool worldData = false;  // the world-data (DAT) flag: read those sections
  bool wholeLoad = false;  // no time slices
};

enum class IplReadResult { kDone, kPaused, kRefused };

// Reads (or goes on reading) the file in `data`; kPaused leaves the context
// ready for the next call with the same bytes.
IplReadResult ReadBinaryIpl(IplFileFormat::IplLoader& loader, const uint8_t* data, size_t size,
                            IplLoadContext& context);
