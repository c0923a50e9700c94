/*
 * Implements the base behaviour of tracks, conditions and attribute sets, the evaluation of
 * condition lists, two comparison helpers and slot lookup in a tree body. Type queries climb from
 * a class to its base until a number matches. A track keeps its fields in a byte image, and its
 * template supplies the body through which text slots resolve. Append classifies a list as it
 * grows, which lets Evaluate choose a shorter loop over the general marker walk.
 */
#include "acttree/core/track.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "acttree/core/condition_list.h"
#include "acttree/core/track_memory.h"

namespace {
TypeIdSlot g_trackOrConditionType;
TypeIdSlot g_trackType;
TypeIdSlot g_conditionType;
TypeIdSlot g_butesType;
}  // namespace

// --- TrackOrCondition -----------------------------------------------------------------

TypeId TrackOrCondition::GetTypeId() { return g_trackOrConditionType.Get(); }
bool TrackOrCondition::IsA(TypeId t) const { return t == GetTypeId(); }

// --- Track ----------------------------------------------------------------------------

Track::Track(uint32_t objectSize)
    : m_image(static_cast<uint8_t*>(
                  AllocateTrackMemory(std::max<uint32_t>(objectSize, sizeof(TrackBaseImage)))),
              std::max<uint32_t>(objectSize, sizeof(TrackBaseImage)), false) {
  // The image arrives zero-filled, so the start time is already 0; the end time must be written
  // because open is -1, not 0.
  m_image.Set(kTrackEndTimeOffset, -1.0f);
}

// The image object was built as not owning its bytes, so they go back here, with the size they
// were allocated with, since that size picks the cache class.
Track::~Track() { ReleaseTrackMemory(m_image.Data(), m_image.Size()); }

void* Track::operator new(size_t size) { return AllocateTrackMemory(size); }
void Track::operator delete(void* p, size_t size) { ReleaseTrackMemory(p, size); }

TypeId Track::GetTypeId() { return g_trackType.Get(); }
bool Track::IsTypeOf(TypeId t) { return t == GetTypeId() || t == TrackOrCondition::GetTypeId(); }
bool Track::IsA(TypeId t) const {
  if (t == GetTypeId()) return true;
  return TrackOrCondition::IsA(t);
}

TypeId Butes::GetTypeId() { return g_butesType.Get(); }
bool Butes::IsA(TypeId t) const { return t == GetTypeId() || Track::IsA(t); }

bool Track::Start(ActionContext*) { return false; }
bool Track::Update(float) { return false; }
bool Track::End() { return false; }

void Track::SetTemplate(const TrackTemplate& t) {
  m_template = t;
  // Stored as offset + 1 so that 0 can mean no template: one at offset 0 stores 1.
  m_image.Set<uint32_t>(kTrackTemplateOffset, t.body ? t.offset + 1 : 0);
}

const char* Track::TextField(uint32_t offset) const {
  if (!m_template.body) return nullptr;
  return m_template.body->Text(m_image.Get<uint32_t>(offset));
}

// --- Condition ------------------------------------------------------------------------

TypeId Condition::GetTypeId() { return g_conditionType.Get(); }
bool Condition::IsA(TypeId t) const {
  if (t == GetTypeId()) return true;
  return TrackOrCondition::IsA(t);
}

// --- ConditionList --------------------------------------------------------------------

Condition* ConditionList::Get(int32_t i) const {
  if (i < 0 || static_cast<uint32_t>(i) >= m_count) return nullptr;
  return i == 0 ? m_first : m_rest[i - 1];
}

// Growth runs 0, 2, 4, 6, 12, 35, 70, counting only the members after the first.
uint32_t ConditionList::NextCapacity(uint32_t capacity) {
  if (capacity < 2) return 2;
  if (capacity < 4) return 4;
  if (capacity < 6) return 6;
  if (capacity < 12) return 12;
  if (capacity < 35) return 35;
  return capacity * 2;
}

void ConditionList::ReserveRest(uint32_t entries) {
  if (entries <= m_capacity) return;
  auto** rest = new Condition*[entries]();
  // Only m_count - 1 members live in this array; writing the bound as i + 1 < m_count keeps an
  // empty list from wrapping below zero.
  for (uint32_t i = 0; i + 1 < m_count; ++i) rest[i] = m_rest[i];
  delete[] m_rest;
  m_rest = rest;
  m_capacity = entries;
}

void ConditionList::Grow() { ReserveRest(NextCapacity(m_capacity)); }

void ConditionList::Reserve(int32_t n) {
  if (n > 1) ReserveRest(static_cast<uint32_t>(n - 1));
}

namespace {
ConditionFlagTestOf g_flagTestOf = nullptr;
std::atomic<uint64_t> g_shapeStamp{0};
}  // namespace

uint64_t ActionTreeShapeStamp() { return g_shapeStamp.load(std::memory_order_relaxed); }
void ActionTreeShapeChanged() { g_shapeStamp.fetch_add(1, std::memory_order_relaxed); }

void SetConditionFlagTestOf(ConditionFlagTestOf fn) { g_flagTestOf = fn; }

void ConditionList::Append(Condition* c) {
  ActionTreeShapeChanged();
  if (c && c->GetOperator() != 0) m_plain = false;
  if (c && m_onlyFlagTests) {
    // One member failing these checks disqualifies the list until Clear. m_flagTest may stay set
    // after that, so Evaluate looks at both.
    const ConditionFlagTest* test = g_flagTestOf ? g_flagTestOf(c) : nullptr;
    // The image's size never changes, so a kind whose image holds the index
    // is read without a bounds check.
    if (!test || (m_flagTest && m_flagTest != test) || !c->Image().Holds(test->indexOffset, 4))
      m_onlyFlagTests = false;
    else
      m_flagTest = test;
  }
  if (m_count == 0) {
    m_first = c;
  } else {
    // Capacity leaves out m_first: with capacity 2 the list holds three members, and the fourth
    // grows it to 4.
    if (m_count == m_capacity + 1) Grow();
    m_rest[m_count - 1] = c;
  }
  ++m_count;
}

void ConditionList::Clear() {
  ActionTreeShapeChanged();
  // Frees just the pointer array; the conditions themselves are not deleted.
  delete[] m_rest;
  m_rest = nullptr;
  m_capacity = 0;
  m_count = 0;
  m_first = nullptr;
  m_plain = true;
  m_onlyFlagTests = true;
  m_flagTest = nullptr;
}

bool ConditionList::Evaluate(ActionContext* context) const {
  if (m_count == 0) return true;
  // A lone member's answer stands as it is, without its operator being consulted.
  if (m_count == 1) return m_first ? m_first->Evaluate(context) : true;
  if (m_flagTest && m_onlyFlagTests && m_plain) {
    // What each member's own test gives, with the table asked for once.
    const ConditionFlagTest& t = *m_flagTest;
    const int32_t* flags = t.table(context);
    if (!flags) return false;
    const uint32_t offset = t.indexOffset;
    const uint32_t count = static_cast<uint32_t>(t.count);
    auto set = [&](const Condition* c) {
      if (!c) return true;
      int32_t i;
      std::memcpy(&i, c->Image().Data() + offset, sizeof i);
      // A negative index becomes a huge unsigned value, so one comparison rejects both ends: -1
      // turns into 4294967295.
      return static_cast<uint32_t>(i) < count && flags[i] != 0;
    };
    if (!set(m_first)) return false;
    for (uint32_t i = 0; i + 1 < m_count; ++i)
      if (!set(m_rest[i])) return false;
    return true;
  }
  if (m_plain) {
    // What the marker walk below does when no member is a marker.
    if (m_first && !m_first->Evaluate(context)) return false;
    for (uint32_t i = 0; i + 1 < m_count; ++i)
      if (m_rest[i] && !m_rest[i]->Evaluate(context)) return false;
    return true;
  }
  // The operator of the member before (1 negates, 2 is OR) decides how each answer counts. For A,
  // OR, B with A false, the walk jumps over the marker with previous still 0, so B's answer
  // becomes the result. Members met while skipping are still evaluated, but their answers are
  // ignored.
  bool result = true;
  int previous = 0;
  bool skipping = false;
  for (uint32_t i = 0; i < m_count; ++i) {
    Condition* c = Get(static_cast<int32_t>(i));
    // A hole (a kind left out at load) reads as a passing ordinary member.
    const bool b = c ? c->Evaluate(context) : true;
    if (!skipping) {
      if (previous == 0)
        result = b;
      else if (previous == 1)
        result = !b;
      else if (previous == 2)
        skipping = true;
    }
    previous = c ? c->GetOperator() : 0;
    // A marker ends the skip, and previous already holds its code, so the member after it is
    // judged by that marker.
    if (skipping && previous != 0) {
      skipping = false;
      continue;
    }
    if (result) continue;
    if (i + 1 >= m_count) break;
    Condition* next = Get(static_cast<int32_t>(i + 1));
    if (next && next->GetOperator() == 2) {
      ++i;  // jump over the OR marker
      continue;
    }
    break;
  }
  return result;
}

bool CompareFloatsByOperator(float a, float b, int32_t op) {
  const float diff = std::fabs(a - b);
  // The tolerance overlaps the strict tests: 0 against 0.000005 is both equal (op 0) and less (op
  // 2).
  const bool equal = diff <= 0.00001f;
  switch (static_cast<uint32_t>(op)) {
    case 0:
      return equal;
    case 1:
      return !equal;
    case 2:
      return a < b;
    case 3:
      return a > b;
    case 4:
      return a < b || equal;
    case 5:
      return a > b || equal;
    default:
      return false;
  }
}

bool CompareIntsByOperator(int32_t a, int32_t b, int32_t op) {
  switch (static_cast<uint32_t>(op)) {
    case 0:
      return a == b;
    case 1:
      return a != b;
    case 2:
      return a < b;
    case 3:
      return a > b;
    case 4:
      return a <= b;
    case 5:
      return a >= b;
    default:
      return false;
  }
}

// --- TreeBody -------------------------------------------------------------------------

const char* TreeBody::Text(uint32_t slot) const {
  if (slot == 0 || !m_data) return nullptr;
  const uint32_t offset = slot - 1;
  if (offset >= m_size) return nullptr;
  // The search stops at the body's end, so a text with no terminator gives null instead of a
  // pointer that would be read past it.
  const void* end = std::memchr(m_data + offset, 0, m_size - offset);
  return end ? reinterpret_cast<const char*>(m_data + offset) : nullptr;
}

ConditionList* TreeBody::ConditionListAt(uint32_t slot) const {
  if (slot == 0 || slot > m_listCount || !m_lists) return nullptr;
  return &m_lists[slot - 1];
}
