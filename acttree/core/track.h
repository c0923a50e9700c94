#pragma once
// The common base of tracks, conditions and attribute sets, the track base
// with its 32-bit object image, and the condition base.
//
// A track's fields live in a byte image laid out as the tree files address
// it (templates patch it by byte offset), so every offset below is a file
// format. The C++ object around the image carries the dispatch and the list
// link; the image's own dispatch and link words are never read.
#include <cstdint>
#include <cstring>

#include "acttree/core/tree_body.h"
#include "acttree/core/type_id.h"

struct ActionContext;

struct TrackBaseImage {
  uint32_t dispatch;     // 0: dispatch slot, unused here
  uint32_t next;         // 4: list link slot, unused here
  uint8_t keepAlive;     // 8
  uint8_t pad[3];        // 9
  float startTime;       // 12: seconds of node time; negative = when the node finishes
  float endTime;         // 16: -1 = open
  uint32_t templateRef;  // 20: body offset + 1 of the template it was made from
};
static_assert(sizeof(TrackBaseImage) == 24, "the track part is 24 bytes");
constexpr uint32_t kTrackKeepAliveOffset = 8;
constexpr uint32_t kTrackStartTimeOffset = 12;
constexpr uint32_t kTrackEndTimeOffset = 16;
constexpr uint32_t kTrackTemplateOffset = 20;

struct ConditionBaseImage {
  uint32_t dispatch;
};
static_assert(sizeof(ConditionBaseImage) == 4, "a condition image starts with a 4-byte slot");

class TrackOrCondition {
 public:
  TrackOrCondition() = default;
  virtual ~TrackOrCondition() = default;
  TrackOrCondition(const TrackOrCondition&) = delete;
  TrackOrCondition& operator=(const TrackOrCondition&) = delete;
  virtual bool IsA(TypeId t) const;
  static TypeId GetTypeId();
};

// Reads and writes of a 32-bit image, refused (zero / false) outside it.
class ObjectImage {
 public:
  ObjectImage() = default;
  ObjectImage(uint8_t* data, uint32_t size, bool owned)
      : m_data(data), m_size(size), m_owned(owned) {}
  ~ObjectImage() {
    if (m_owned) delete[] m_data;
  }
  ObjectImage(const ObjectImage&) = delete;
  ObjectImage& operator=(const ObjectImage&) = delete;

  uint8_t* Data() const { return m_data; }
  uint32_t Size() const { return m_size; }
  bool Holds(uint32_t offset, uint32_t bytes) const {
    return m_data && offset <= m_size && bytes <= m_size - offset;
  }
  template <class T>
  T Get(uint32_t offset) const {
    T v{};
    if (Holds(offset, sizeof(T))) std::memcpy(&v, m_data + offset, sizeof(T));
    return v;
  }
  template <class T>
  bool Set(uint32_t offset, T v) {
    if (!Holds(offset, sizeof(T))) return false;
    std::memcpy(m_data + offset, &v, sizeof(T));
    return true;
  }

 private:
  uint8_t* m_data = nullptr;
  uint32_t m_size = 0;
  bool m_owned = false;
};

class Track : public TrackOrCondition {
 public:
  // A zero-filled image of the class's object size (at least 24 bytes) with
  // start time 0 and end time -1.
  explicit Track(uint32_t objectSize = sizeof(TrackBaseImage));
  ~Track() override;
  // Tracks and their images come and go every time a node plays: their
  // blocks are recycled (track_memory.h).
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  bool IsA(TypeId t) const override;
  static bool IsTypeOf(TypeId t);
  static TypeId GetTypeId();
  // IsA(t), the answer kept for the last kind asked: the node questions ask
  // every active track whether it spawns, on every ask, and a track's kind
  // never changes once it is made.
  bool IsKind(TypeId t) const {
    if (m_keptAnswer < 0 || m_keptKind != t) {
      m_keptKind = t;
      m_keptAnswer = IsA(t) ? 1 : 0;
    }
    return m_keptAnswer != 0;
  }

  virtual bool Start(ActionContext* context);
  virtual bool Update(float dt);
  virtual bool End();

  Track* next = nullptr;  // the controller's list link

  ObjectImage& Image() { return m_image; }
  const ObjectImage& Image() const { return m_image; }
  bool KeepAlive() const { return m_image.Get<uint8_t>(kTrackKeepAliveOffset) != 0; }
  float StartTime() const { return m_image.Get<float>(kTrackStartTimeOffset); }
  float EndTime() const { return m_image.Get<float>(kTrackEndTimeOffset); }
  void SetStartTime(float t) { m_image.Set(kTrackStartTimeOffset, t); }
  void SetEndTime(float t) { m_image.Set(kTrackEndTimeOffset, t); }

  // The most derived template the track was made from; null until one is applied.
  const TrackTemplate& Template() const { return m_template; }
  void SetTemplate(const TrackTemplate& t);
  // A text field: the slot at `offset` resolved through the template's tree.
  const char* TextField(uint32_t offset) const;

 private:
  ObjectImage m_image;
  TrackTemplate m_template;
  mutable TypeId m_keptKind = 0;
  mutable int8_t m_keptAnswer = -1;
};

// The base of every attribute set: one type number shared by all of them.
// An attribute set is never played: as a track it ends at once.
class Butes : public Track {
 public:
  explicit Butes(uint32_t objectSize = sizeof(TrackBaseImage)) : Track(objectSize) {}
  bool IsA(TypeId t) const override;
  static TypeId GetTypeId();
};

class Condition : public TrackOrCondition {
 public:
  // Over a stored image (placement) or a zero-filled owned one (heap).
  Condition(uint8_t* image, uint32_t objectSize, bool owned) : m_image(image, objectSize, owned) {}

  bool IsA(TypeId t) const override;
  static TypeId GetTypeId();

  virtual bool Evaluate(ActionContext* context) = 0;
  // 0: an ordinary member of an and-ed list; NOT and OR give other codes.
  virtual int GetOperator() const { return 0; }
  // Weighted-random choice among siblings: the weight when this condition
  // carries one, and the threshold it keeps.
  virtual bool GetRandomWeight(float* weight) const {
    (void)weight;
    return false;
  }
  virtual float SetThreshold(float running, float total) {
    (void)total;
    return running;
  }
  // The list a group evaluates in turn; loaders use it to refuse lists that
  // nest in a loop.
  virtual const ConditionList* NestedList() const { return nullptr; }

  ObjectImage& Image() { return m_image; }
  const ObjectImage& Image() const { return m_image; }
  // The tree whose body holds the image (texts and shared lists resolve through it).
  void SetTreeBody(const TreeBody* body) { m_body = body; }
  const TreeBody* Body() const { return m_body; }

 private:
  ObjectImage m_image;
  const TreeBody* m_body = nullptr;
};
