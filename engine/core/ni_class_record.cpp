/*
 * Chains each class record into one list as it is constructed and later turns the parent links
 * into bit sets, so most kind-of tests need one bit instead of a walk. BuildAncestorSets has to
 * run once the records and their parents are settled: a record constructed after it has an empty
 * set until it runs again.
 */
#include "engine/core/ni_class_record.h"

#include <cstring>

#include "engine/core/ni_object.h"
#include "platform/log.h"

NiClassRecord* NiClassRecord::ms_first;
uint32_t NiClassRecord::ms_count;
bool NiClassRecord::ms_built;

NiClassRecord::NiClassRecord(const char* name, const NiClassRecord* parent)
    : m_name(name), m_parent(parent), m_index(ms_count++), m_ancestors{}, m_next(ms_first) {
  ms_first = this;
}

void NiClassRecord::BuildAncestorSets() {
  ms_built = true;
  uint32_t unindexed = 0;
  for (NiClassRecord* r = ms_first; r; r = r->m_next) {
    for (uint32_t& w : r->m_ancestors) w = 0;
    // The walk starts at r itself, so a class is in its own set. Index 37 sets bit 5 (37 & 31) of
    // word 1 (37 >> 5).
    for (const NiClassRecord* q = r; q; q = q->m_parent)
      if (q->m_index < kMaxClasses) r->m_ancestors[q->m_index >> 5] |= 1u << (q->m_index & 31);
    if (r->m_index >= kMaxClasses) ++unindexed;
  }
  if (unindexed)
    plat::Log("class records: %u classes past %u use the parent walk", unindexed, kMaxClasses);
}

const NiClassRecord* NiClassRecord::FindByName(const char* name) {
  if (!name) return nullptr;
  for (const NiClassRecord* r = ms_first; r; r = r->m_next)
    if (std::strcmp(r->m_name, name) == 0) return r;
  return nullptr;
}

bool NiClassRecord::IsKindOfByParents(const NiClassRecord* other) const {
  if (!other || !ms_built) return false;
  for (const NiClassRecord* q = this; q; q = q->m_parent)
    if (q == other) return true;
  return false;
}

NiObject* NiClassCast(NiObject* object, const NiClassRecord* target) {
  return NiClassCastInline(object, target);
}

bool NiIsExactKindOf(const NiClassRecord* record, const NiObject* object) {
  return object && object->GetClassRecord() == record;
}
