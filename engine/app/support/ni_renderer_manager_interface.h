#pragma once
// The renderer-independent base of the process-wide manager a renderer
// makes at its start: default answers only, and the pointer to the newest
// instance. Not reference counted.
#include <cstdint>

class NiObject;

class NiRendererManagerInterface {
 public:
  // The new object becomes the process's instance.
  NiRendererManagerInterface();
  NiRendererManagerInterface(const NiRendererManagerInterface&) = delete;
  NiRendererManagerInterface& operator=(const NiRendererManagerInterface&) = delete;
  // Leaves the process without an instance.
  virtual ~NiRendererManagerInterface();

  // None.
  virtual NiObject* CreateObject(uint32_t kind);
  // False.
  virtual bool ReleaseObject(NiObject* object);
  // True.
  virtual bool QueryObject(NiObject* object);
  // False.
  virtual bool RegisterObject(NiObject* object, NiObject* owner);
  // False.
  virtual bool Prepare(NiObject* first, NiObject* second, NiObject* third, bool flag);
  // False.
  virtual bool ReleaseRendererData(NiObject* object);
  // False.
  virtual bool ReleaseScreenRendererData(NiObject* object, NiObject* owner);

  // The most recently made instance, or null.
  static NiRendererManagerInterface* GetInstance() { return ms_pkInstance; }

 private:
  static NiRendererManagerInterface* ms_pkInstance;
};
