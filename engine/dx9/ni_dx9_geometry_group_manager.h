#pragma once
// The renderer's geometry group manager: it makes the groups (a new shared
// one each time, the one private and the one dynamic group), keeps them,
// and routes a geometry, or each skin partition of a skinned geometry, to
// a group. One per renderer, made with the device; the live one is the
// process's.
#include <cstdint>
#include <vector>

#include "engine/dx9/ni_dx9_geometry_group.h"
#include "platform/gpu.h"

class NiDX9VertexBufferManager;
class NiSkinInstance;

class NiDX9GeometryGroupManager {
 public:
  NiDX9GeometryGroupManager(plat::gpu::Device* device, NiDX9VertexBufferManager* vertexBuffers);
  virtual ~NiDX9GeometryGroupManager();
  NiDX9GeometryGroupManager(const NiDX9GeometryGroupManager&) = delete;
  NiDX9GeometryGroupManager& operator=(const NiDX9GeometryGroupManager&) = delete;

  static NiDX9GeometryGroupManager* GetManager() { return ms_pkManager; }

  // Set: skinned geometry is handled one skin partition at a time.
  void SetPartitionFlag(bool on) { m_bPartitions = on; }
  bool GetPartitionFlag() const { return m_bPartitions; }

  // Kind 0 a new shared group, 1 and 2 the private and dynamic ones; null
  // for any other kind.
  virtual NiDX9GeometryGroup* CreateGroup(uint32_t kind);
  // False for null or a group with members.
  virtual bool DestroyGroup(NiDX9GeometryGroup* group);
  virtual bool IsGroupEmpty(const NiDX9GeometryGroup* group) const;
  // False when the object already has renderer data.
  virtual bool AddObjectToGroup(NiDX9GeometryGroup* group, NiObject* object);
  // False when the geometry data (or the first skin partition) already has
  // renderer data.
  virtual bool PackGeometry(NiDX9GeometryGroup* group, NiGeometryData* data, NiSkinInstance* skin);
  virtual bool RemoveObjectFromGroup(NiObject* object);
  virtual bool RemoveGeometry(NiGeometryData* data, NiSkinInstance* skin);

  uint32_t GetGroupCount() const { return uint32_t(m_kGroups.size()); }
  NiDX9GeometryGroup* GetGroupAt(uint32_t i) const {
    return i < m_kGroups.size() ? m_kGroups[i] : nullptr;
  }
  NiDX9VertexBufferManager* GetVertexBufferManager() const { return m_pkVertexBuffers; }

 private:
  std::vector<NiDX9GeometryGroup*> m_kGroups;
  plat::gpu::Device* m_pkDevice;
  NiDX9VertexBufferManager* m_pkVertexBuffers;
  bool m_bPartitions = false;
  static NiDX9GeometryGroupManager* ms_pkManager;
};
