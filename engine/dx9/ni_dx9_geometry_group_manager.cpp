/*
 * Owns the list of geometry groups one renderer draws from, and routes geometries, skin partitions
 * and other objects into and out of them. Placement goes through the group given by the caller,
 * while removal finds the group through the renderer data attached to the object. The private and
 * dynamic groups can stand in several managers' lists at once, so destruction searches the other
 * live managers before it deletes a group.
 */
#include "engine/dx9/ni_dx9_geometry_group_manager.h"

#include <algorithm>

#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"

// The manager made last; when it goes, the newest one still alive takes its place.
NiDX9GeometryGroupManager* NiDX9GeometryGroupManager::ms_pkManager = nullptr;

namespace {
// Every live manager: the private and dynamic groups are the process's, so
// a second renderer's manager holds them too, and the last to go ends them.
// Never destroyed: a renderer still alive at program exit would otherwise
// read the list after its destructor ran.
std::vector<NiDX9GeometryGroupManager*>& LiveManagers() {
  static auto* live = new std::vector<NiDX9GeometryGroupManager*>;
  return *live;
}
}  // namespace

NiDX9GeometryGroupManager::NiDX9GeometryGroupManager(plat::gpu::Device* device,
                                                     NiDX9VertexBufferManager* vertexBuffers)
    : m_pkDevice(device), m_pkVertexBuffers(vertexBuffers) {
  m_kGroups.reserve(1);
  ms_pkManager = this;
  LiveManagers().push_back(this);
}

NiDX9GeometryGroupManager::~NiDX9GeometryGroupManager() {
  // This manager leaves the list first, so the search below meets other managers alone.
  std::erase(LiveManagers(), this);
  for (NiDX9GeometryGroup* group : m_kGroups) {
    NiDX9GeometryGroupManager* other = nullptr;
    for (NiDX9GeometryGroupManager* live : LiveManagers())
      if (std::find(live->m_kGroups.begin(), live->m_kGroups.end(), group) != live->m_kGroups.end())
        other = live;
    // A group another manager still lists is handed that manager's device and kept; deleting it
    // would leave a dangling pointer in the other list.
    if (other)
      group->SetDevice(other->m_pkDevice);
    else
      delete group;
  }
  m_kGroups.clear();
  if (LiveManagers().empty()) NiDX9GeometryGroup::DestroySpareLists();
  if (ms_pkManager == this) ms_pkManager = LiveManagers().empty() ? nullptr : LiveManagers().back();
}

NiDX9GeometryGroup* NiDX9GeometryGroupManager::CreateGroup(uint32_t kind) {
  NiDX9GeometryGroup* group = nullptr;
  switch (kind) {
    case NiDX9GeometryGroup::KIND_SHARED:
      group = new NiDX9SharedGeometryGroup(m_pkDevice);
      break;
    case NiDX9GeometryGroup::KIND_PRIVATE:
      group = NiDX9PrivateGeometryGroup::Get(m_pkDevice);
      break;
    case NiDX9GeometryGroup::KIND_DYNAMIC:
      group = NiDX9DynamicGeometryGroup::Get(m_pkDevice);
      break;
    default:
      return nullptr;
  }
  // The private and dynamic groups may be listed already, so a repeated request adds no second
  // entry, which the destructor would otherwise delete twice.
  if (std::find(m_kGroups.begin(), m_kGroups.end(), group) == m_kGroups.end()) {
    m_kGroups.push_back(group);
    group->SetDevice(m_pkDevice);
  }
  return group;
}

bool NiDX9GeometryGroupManager::DestroyGroup(NiDX9GeometryGroup* group) {
  if (!group || !IsGroupEmpty(group)) return false;
  const auto it = std::find(m_kGroups.begin(), m_kGroups.end(), group);
  // The last group fills the freed place, so the order is not kept: destroying A out of A, B, C
  // leaves C, B, and indices given to GetGroupAt may now mean another group.
  if (it != m_kGroups.end()) {
    *it = m_kGroups.back();
    m_kGroups.pop_back();
  }
  delete group;
  return true;
}

// Null counts as not empty.
bool NiDX9GeometryGroupManager::IsGroupEmpty(const NiDX9GeometryGroup* group) const {
  return group && group->GetMemberCount() == 0;
}

bool NiDX9GeometryGroupManager::AddObjectToGroup(NiDX9GeometryGroup* group, NiObject* object) {
  if (!group || !object || NiDX9GeometryGroup::GetRendererData(object)) return false;
  group->AddObject(object);
  return true;
}

bool NiDX9GeometryGroupManager::PackGeometry(NiDX9GeometryGroup* group, NiGeometryData* data,
                                             NiSkinInstance* skin) {
  if (!group || !data) return false;
  // With the partition flag off, or without a skin partition, the whole geometry data becomes a
  // single member of the group.
  NiSkinPartition* partitions = skin ? skin->GetSkinPartition() : nullptr;
  if (partitions && m_bPartitions) {
    NiSkinPartition::Partition* first = partitions->GetPartitions();
    if (!partitions->GetPartitionCount() || NiDX9GeometryGroup::GetRendererData(first))
      return false;
    for (uint32_t i = 0; i < partitions->GetPartitionCount(); ++i)
      group->CreateRendererData(data, &first[i]);
    return true;
  }
  if (NiDX9GeometryGroup::GetRendererData(data)) return false;
  group->CreateRendererData(data, nullptr);
  return true;
}

bool NiDX9GeometryGroupManager::RemoveObjectFromGroup(NiObject* object) {
  NiDX9GroupRendererData* data = NiDX9GeometryGroup::GetRendererData(object);
  if (!data) return false;
  NiDX9GeometryGroup* group = data->GetGroup();
  if (!group) return false;
  // The group pointer was read beforehand because the member's renderer data, which holds it,
  // belongs to what is being removed.
  group->RemoveObject(object);
  if (IsGroupEmpty(group)) group->Purge();
  return true;
}

bool NiDX9GeometryGroupManager::RemoveGeometry(NiGeometryData* data, NiSkinInstance* skin) {
  NiSkinPartition* partitions = skin ? skin->GetSkinPartition() : nullptr;
  if (partitions) {
    bool removed = false;
    NiDX9GeometryGroup* owner = nullptr;
    for (uint32_t i = 0; i < partitions->GetPartitionCount(); ++i) {
      NiSkinPartition::Partition* partition = &partitions->GetPartitions()[i];
      NiDX9GroupRendererData* rendererData = NiDX9GeometryGroup::GetRendererData(partition);
      // Partitions without a group are passed over; the result is true once at least one was
      // removed.
      if (!rendererData || !rendererData->GetGroup()) continue;
      owner = rendererData->GetGroup();
      owner->RemovePartitionData(partition);
      removed = true;
    }
    // PackGeometry puts the partitions of one skin into one group, so the emptiness test waits
    // until the loop has removed them and looks at that group once.
    if (removed && IsGroupEmpty(owner)) owner->Purge();
    return removed;
  }
  NiDX9GroupRendererData* rendererData = NiDX9GeometryGroup::GetRendererData(data);
  if (!rendererData || !rendererData->GetGroup()) return false;
  NiDX9GeometryGroup* group = rendererData->GetGroup();
  group->RemoveGeometryData(data);
  if (IsGroupEmpty(group)) group->Purge();
  return true;
}
