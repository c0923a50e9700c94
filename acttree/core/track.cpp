#include "acttree/core/track.h"

#include <algorithm>

#include "acttree/core/condition_list.h"

namespace {
TypeIdSlot g_trackOrConditionType;
TypeIdSlot g_trackType;
TypeIdSlot g_conditionType;
}  // namespace

// --- TrackOrCondition -----------------------------------------------------------------

TypeId TrackOrCondition::GetTypeId() { return g_trackOrConditionType.Get(); }
bool TrackOrCondition::IsA(TypeId t) const { return t == GetTypeId(); }

// --- Track ----------------------------------------------------------------------------

Track::Track(uint32_t objectSize)
    : m_image(new uint8_t[std::max<uint32_t>(objectSize, sizeof(TrackBaseImage))](),
              std::max<uint32_t>(objectSize, sizeof(TrackBaseImage)), true) {
  m_image.Set(kTrackEndTimeOffset, -1.0f);
}

Track::~Track() = default;

TypeId Track::GetTypeId() { return g_trackType.Get(); }
bool Track::IsTypeOf(TypeId t) { return t == GetTypeId() || t == TrackOrCondition::GetTypeId(); }
bool Track::IsA(TypeId t) const {
  if (t == GetTypeId()) return true;
  return TrackOrCondition::IsA(t);
}

bool Track::Start(ActionContext*) { return false; }
bool Track::Update(float) { return false; }
bool Track::End() { return false; }

void Track::SetTemplate(const TrackTemplate& t) {
  m_template = t;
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

bool ConditionList::Evaluate(ActionContext* context) const {
  for (Condition* c : m_items)
    if (c && !c->Evaluate(context)) return false;
  return true;
}

// --- TreeBody -------------------------------------------------------------------------

const char* TreeBody::Text(uint32_t slot) const {
  if (slot == 0 || !m_data) return nullptr;
  const uint32_t offset = slot - 1;
  if (offset >= m_size) return nullptr;
  const void* end = std::memchr(m_data + offset, 0, m_size - offset);
  return end ? reinterpret_cast<const char*>(m_data + offset) : nullptr;
}

ConditionList* TreeBody::ConditionListAt(uint32_t slot) const {
  if (slot == 0 || slot > m_listCount || !m_lists) return nullptr;
  return &m_lists[slot - 1];
}
