#pragma once
// The asset manager components load through, and the three handlers the
// entity library registers by asset type: "NIF" scene roots, "KF"
// controller sequences and "KFM" actors. A handler keeps one pristine copy
// per file path and hands out that copy while nobody else holds it, a clone
// otherwise; it keeps its clones and forgets paths nobody uses.
#include <cstdint>

#include "engine/animation/ni_actor_manager.h"
#include "engine/animation/ni_controller_sequence.h"
#include "engine/core/ni_containers.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_stream.h"
#include "engine/entity/ni_entity_interface.h"
#include "engine/entity/ni_external_asset_params.h"

class NiAssetHandler;

class NiAssetManager {
 public:
  virtual ~NiAssetManager() = default;
  // The asset the parameters name is loaded, through their handler.
  virtual bool LoadAsset(NiExternalAssetParams* params, NiEntityErrorReporter* errors) = 0;
  // The loaded asset, or a clone, is stored into the parameters.
  virtual bool RetrieveAsset(NiExternalAssetParams* params) = 0;
  virtual NiAssetHandler* GetHandler(NiExternalAssetParams* params) = 0;
  virtual bool IsLoadingEnabled() = 0;
};

class NiAssetHandler : public NiRefObject {
 public:
  virtual bool CanHandleParams(const NiExternalAssetParams* params) const = 0;
  virtual uint32_t GetRegisteredAssetCount(const NiExternalAssetParams* params) = 0;
  // The path is known, with nothing loaded yet.
  virtual bool RegisterAsset(const NiExternalAssetParams* params) = 0;
  // Every known path without an asset; true when every load succeeded.
  virtual bool LoadAllAssets(const NiExternalAssetParams* params, NiEntityErrorReporter* errors,
                             NiAssetManager* assets) = 0;
  virtual bool LoadAsset(const NiExternalAssetParams* params, NiEntityErrorReporter* errors,
                         NiAssetManager* assets) = 0;
  virtual bool UnregisterAsset(const NiExternalAssetParams* params) = 0;
  virtual bool UnregisterAllAssets(const NiExternalAssetParams* params) = 0;
  // Drops clones only their set holds, then paths with no clones whose
  // pristine asset nobody else holds.
  virtual bool UnloadUnusedAssets(const NiExternalAssetParams* params, NiAssetManager* assets) = 0;
  bool GetCloneFromPristine(const NiExternalAssetParams*) const { return m_bCloneFromPristine; }
  // Refused while any path is registered.
  bool SetCloneFromPristine(bool clone, const NiExternalAssetParams* params);
  virtual bool RetrieveAsset(NiExternalAssetParams* params) = 0;
  virtual NiFixedString GetAssetType() = 0;

  // Paths with an asset loaded, and clones kept, over every table.
  virtual void CountAssets(uint32_t& loaded, uint32_t& clones) const = 0;

 protected:
  virtual uint32_t GetTotalRegisteredCount() const = 0;
  // The message goes to the reporter (when there is one) with the path,
  // and to the log as one line.
  static void Report(NiEntityErrorReporter* errors, const NiFixedString& message,
                     const NiFixedString& path);

  bool m_bCloneFromPristine = false;
};

// Per path: the pristine asset (none until loaded) and the clones handed out.
template <typename Pristine, typename Clone>
class NiAssetTable {
 public:
  struct Entry : public NiMemObject {
    Pristine pristine{};
    bool loaded = false;
    NiVector<NiPointer<Clone>> clones;
    uint32_t cloneCapacity = 0;
    void AddClone(Clone* clone) {
      for (const NiPointer<Clone>& c : clones)
        if (c == clone) return;
      if (clones.size() == cloneCapacity) {
        const uint32_t grown = cloneCapacity ? cloneCapacity * 2 : 1;
        if (!clones.reserve(grown)) return;
        cloneCapacity = grown;
      }
      clones.push_back(NiPointer<Clone>(clone));
    }
  };
  NiAssetTable() = default;
  NiAssetTable(const NiAssetTable&) = delete;
  NiAssetTable& operator=(const NiAssetTable&) = delete;
  ~NiAssetTable() { RemoveAll(); }

  Entry* Find(const char* path) const {
    Entry* e = nullptr;
    return path && m_kMap.GetAt(path, e) ? e : nullptr;
  }
  Entry* Register(const char* path) {
    if (!path) return nullptr;
    if (Entry* e = Find(path)) return e;
    auto* e = new Entry;
    if (!m_kMap.SetAt(path, e)) {
      delete e;
      return nullptr;
    }
    return e;
  }
  void Forget(const char* path) {
    if (Entry* e = Find(path)) {
      m_kMap.RemoveAt(path);
      delete e;
    }
  }
  void RemoveAll() {
    for (auto pos = m_kMap.GetFirstPos(); pos;) {
      const char* path;
      Entry* e;
      m_kMap.GetNext(pos, path, e);
      delete e;
    }
    m_kMap.RemoveAll();
  }
  uint32_t GetCount() const { return m_kMap.GetCount(); }
  // The paths, copied: callers may forget entries while they walk them.
  void GetPaths(NiVector<NiFixedString>& paths) const {
    for (auto pos = m_kMap.GetFirstPos(); pos;) {
      const char* path;
      Entry* e;
      m_kMap.GetNext(pos, path, e);
      paths.push_back(NiFixedString(path));
    }
  }
  void Count(uint32_t& loaded, uint32_t& clones) const {
    for (auto pos = m_kMap.GetFirstPos(); pos;) {
      const char* path;
      Entry* e;
      m_kMap.GetNext(pos, path, e);
      if (e->loaded) ++loaded;
      clones += e->clones.size();
    }
  }

 private:
  NiTStringMap<Entry*> m_kMap{37};
};

class NiNIFAssetHandler : public NiAssetHandler {
 public:
  static void StaticInit();
  static void StaticShutdown();
  bool CanHandleParams(const NiExternalAssetParams* params) const override;
  uint32_t GetRegisteredAssetCount(const NiExternalAssetParams* params) override;
  bool RegisterAsset(const NiExternalAssetParams* params) override;
  bool LoadAllAssets(const NiExternalAssetParams* params, NiEntityErrorReporter* errors,
                     NiAssetManager* assets) override;
  bool LoadAsset(const NiExternalAssetParams* params, NiEntityErrorReporter* errors,
                 NiAssetManager* assets) override;
  bool UnregisterAsset(const NiExternalAssetParams* params) override;
  bool UnregisterAllAssets(const NiExternalAssetParams* params) override;
  bool UnloadUnusedAssets(const NiExternalAssetParams* params, NiAssetManager* assets) override;
  bool RetrieveAsset(NiExternalAssetParams* params) override;
  NiFixedString GetAssetType() override;
  void CountAssets(uint32_t& loaded, uint32_t& clones) const override {
    m_kTable.Count(loaded, clones);
  }

 protected:
  uint32_t GetTotalRegisteredCount() const override { return m_kTable.GetCount(); }

 private:
  bool LoadPath(const NiFixedString& path, NiEntityErrorReporter* errors);
  NiAssetTable<NiPointer<NiAVObject>, NiAVObject> m_kTable;
  NiStream m_kStream;
};

class NiKFAssetHandler : public NiAssetHandler {
 public:
  static void StaticInit();
  static void StaticShutdown();
  bool CanHandleParams(const NiExternalAssetParams* params) const override;
  uint32_t GetRegisteredAssetCount(const NiExternalAssetParams* params) override;
  bool RegisterAsset(const NiExternalAssetParams* params) override;
  bool LoadAllAssets(const NiExternalAssetParams* params, NiEntityErrorReporter* errors,
                     NiAssetManager* assets) override;
  bool LoadAsset(const NiExternalAssetParams* params, NiEntityErrorReporter* errors,
                 NiAssetManager* assets) override;
  bool UnregisterAsset(const NiExternalAssetParams* params) override;
  bool UnregisterAllAssets(const NiExternalAssetParams* params) override;
  bool UnloadUnusedAssets(const NiExternalAssetParams* params, NiAssetManager* assets) override;
  bool RetrieveAsset(NiExternalAssetParams* params) override;
  NiFixedString GetAssetType() override;
  void CountAssets(uint32_t& loaded, uint32_t& clones) const override {
    m_kTable.Count(loaded, clones);
  }

 protected:
  uint32_t GetTotalRegisteredCount() const override { return m_kTable.GetCount(); }

 private:
  bool LoadPath(const NiFixedString& path, NiEntityErrorReporter* errors);
  NiAssetTable<NiVector<NiPointer<NiControllerSequence>>, NiControllerSequence> m_kTable;
};

class NiKFMAssetHandler : public NiAssetHandler {
 public:
  static void StaticInit();
  static void StaticShutdown();
  bool CanHandleParams(const NiExternalAssetParams* params) const override;
  uint32_t GetRegisteredAssetCount(const NiExternalAssetParams* params) override;
  bool RegisterAsset(const NiExternalAssetParams* params) override;
  bool LoadAllAssets(const NiExternalAssetParams* params, NiEntityErrorReporter* errors,
                     NiAssetManager* assets) override;
  bool LoadAsset(const NiExternalAssetParams* params, NiEntityErrorReporter* errors,
                 NiAssetManager* assets) override;
  bool UnregisterAsset(const NiExternalAssetParams* params) override;
  bool UnregisterAllAssets(const NiExternalAssetParams* params) override;
  bool UnloadUnusedAssets(const NiExternalAssetParams* params, NiAssetManager* assets) override;
  bool RetrieveAsset(NiExternalAssetParams* params) override;
  NiFixedString GetAssetType() override;
  void CountAssets(uint32_t& loaded, uint32_t& clones) const override {
    m_kPlain.Count(loaded, clones);
    m_kAccumulated.Count(loaded, clones);
  }

 protected:
  uint32_t GetTotalRegisteredCount() const override {
    return m_kPlain.GetCount() + m_kAccumulated.GetCount();
  }

 private:
  using Table = NiAssetTable<NiPointer<NiActorManager>, NiActorManager>;
  Table& TableFor(bool accumulate) { return accumulate ? m_kAccumulated : m_kPlain; }
  bool LoadPath(const NiFixedString& path, bool accumulate, NiEntityErrorReporter* errors,
                NiAssetManager* assets);
  Table m_kPlain;
  Table m_kAccumulated;
};

// The asset manager of the engine's own programs: one handler of each type
// made through the library's handler registry, loading always enabled.
class NiDefaultAssetManager : public NiAssetManager {
 public:
  NiDefaultAssetManager();
  ~NiDefaultAssetManager() override;
  NiDefaultAssetManager(const NiDefaultAssetManager&) = delete;
  NiDefaultAssetManager& operator=(const NiDefaultAssetManager&) = delete;
  bool LoadAsset(NiExternalAssetParams* params, NiEntityErrorReporter* errors) override;
  bool RetrieveAsset(NiExternalAssetParams* params) override;
  NiAssetHandler* GetHandler(NiExternalAssetParams* params) override;
  bool IsLoadingEnabled() override { return true; }
  // Unused assets of every handler go.
  void UnloadUnusedAssets();
  void CountAssets(uint32_t& loaded, uint32_t& clones) const;

 private:
  NiPointer<NiAssetHandler> m_aspHandlers[3];
};
