#pragma once
// What an entity's visible set is gathered with: the renderer, the camera
// the scene is seen through and the culling process that fills its set.
#include "engine/core/ni_memory.h"

class NiRenderer;
class NiCamera;
class NiCullingProcess;

class NiEntityRenderingContext : public NiMemObject {
 public:
  NiRenderer* m_pkRenderer = nullptr;
  NiCamera* m_pkCamera = nullptr;
  NiCullingProcess* m_pkCullingProcess = nullptr;
};
