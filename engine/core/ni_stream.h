#pragma once
// Scene files: a header, a table of class names, the object records in order
// and a footer naming the top-level objects. NiStream reads them (creating
// each object by class name and linking the objects by index) and writes them
// at version 20.3.0.9.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_containers.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_object.h"
#include "engine/core/ni_path.h"
#include "engine/core/ni_search_path.h"
#include "engine/core/ni_system.h"
#include "engine/core/ni_texture_palette.h"

class NiStream : public NiMemObject {
 public:
  using CreateFunction = NiObject* (*)();
  using PostProcessFunction = void (*)(NiStream& stream, NiObject* object);

  enum ErrorCode : uint32_t {
    STREAM_OKAY = 0,
    FILE_NOT_LOADED = 1,
    NOT_NIF_FILE = 2,
    OLDER_VERSION = 3,
    LATER_VERSION = 4,
    NO_CREATE_FUNCTION = 5,
    // Counts, indices or sizes that the file's bytes cannot hold.
    CORRUPT_FILE = 6,
  };

  static constexpr uint32_t GetVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
  }
  static constexpr uint32_t ms_uiNifMinVersion = 0x0A010000;  // 10.1.0.0
  static constexpr uint32_t ms_uiNifVersion = 0x14030009;     // 20.3.0.9
  static constexpr uint32_t ms_uiNifMinUserDefinedVersion = 0;
  static constexpr uint32_t ms_uiNifUserDefinedVersion = 0;
  static constexpr uint32_t NULL_LINKID = 0xFFFFFFFFu;
  static constexpr const char* ms_pcHeaderLine = "Zuridoze File Format, Version 20.3.0.9\n";

  NiStream();
  ~NiStream();
  NiStream(const NiStream&) = delete;
  NiStream& operator=(const NiStream&) = delete;

  static uint32_t ParseVersion(const char* text);

  // --- Loading ---
  bool Load(const char* path);
  bool Load(NiBinaryStream* input);
  bool LoadFromBuffer(const void* buffer, uint32_t size);
  uint32_t GetObjectCount() const { return m_topObjects.size(); }
  NiObject* GetObjectAt(uint32_t i) const {
    return i < m_topObjects.size() ? m_topObjects[i].Get() : nullptr;
  }
  // The class of every object the last load made, in file order: kept after
  // the load lets go of the objects, for callers that tally what a file held.
  uint32_t GetLoadedClassCount() const { return uint32_t(m_loadedClasses.size()); }
  const NiClassRecord* GetLoadedClass(uint32_t i) const {
    return i < m_loadedClasses.size() ? m_loadedClasses[i] : nullptr;
  }
  uint32_t GetErrorCode() const { return m_errorCode; }
  // A record found the data broken; later reads give zeros.
  bool IsCorrupt() const { return m_corrupt; }
  const char* GetErrorMessage() const { return m_errorMessage; }
  void RemoveAllObjects();
  void SetTexturePalette(NiTexturePalette* palette);
  NiTexturePalette* GetTexturePalette() const { return m_palette; }
  const char* GetFileName() const { return m_fileName; }
  const NiSearchPath& GetSearchPath() const { return m_searchPath; }
  NiSearchPath& GetSearchPath() { return m_searchPath; }

  // Process-wide loader registry and post-process list.
  static void CreateLoaderRegistry();
  static void DestroyLoaderRegistry();
  static void RegisterLoader(const char* className, CreateFunction function);
  static void UnregisterLoader(const char* className);
  static CreateFunction GetLoader(const char* className);
  static uint32_t GetLoaderCount();
  static void AddPostProcessFunction(PostProcessFunction function);
  static void RemovePostProcessFunction(PostProcessFunction function);
  static NiCriticalSection ms_kCleanupCriticalSection;

  // --- Primitives for the classes' LoadFromStream / LinkFromStream ---
  uint32_t GetFileVersion() const { return m_fileVersion; }
  uint32_t GetUserVersion() const { return m_userVersion; }
  template <typename T>
  void LoadValue(T& value) {
    const uint32_t size = sizeof(T);
    if (!m_input || m_input->Read(&value, size, &size, 1) != size) {
      std::memset(static_cast<void*>(&value), 0, sizeof(T));
      MarkTruncated();
    }
  }
  // An array of count values of one size, each swapped as one component.
  template <typename T>
  void LoadValues(T* values, uint32_t count) {
    if (!count) return;
    const uint32_t size = sizeof(T);
    if (!CheckCount(count, size) || m_input->Read(values, count * size, &size, 1) != count * size) {
      std::memset(static_cast<void*>(values), 0, size_t(count) * size);
      MarkTruncated();
    }
  }
  bool LoadBool() {
    uint8_t b = 0;
    LoadValue(b);
    return b != 0;
  }
  // A new NiMemAlloc'd text, null for a length below 1.
  char* LoadCString();
  void LoadFixedString(NiFixedString& out);
  void ReadLinkID();
  void ReadLinkIDList();
  void PushLinkIDCount(uint32_t count);
  NiObject* ReadLinkedObject();
  uint32_t GetLinkIDCount();
  NiObject* GetObjectFromLinkID();
  NiObjectGroup* GetGroup(uint32_t index) const;
  void ReplaceCurrentObject(NiObject* object);
  NiObject* GetTexture(const char* name, NiObject* requester) const;
  void SetTexture(const char* name, NiObject* texture);
  // A link the holder keeps without a reference. When the load lets go of
  // its objects, one that nothing else keeps alive is forgotten by its
  // holders first, so no holder is left pointing at a freed object.
  void NoteUncountedLink(NiObject* holder, NiObject* target);
  // Whether count items of this many bytes each can still be in the input;
  // false marks the file corrupt.
  bool CheckCount(uint32_t count, uint32_t bytesEach);
  // Marks the load as failed with code 6 and the message (first one kept).
  void MarkCorrupt(const char* what);

  // --- Saving ---
  void InsertObject(NiObject* object);
  bool Save(const char* path);
  bool Save(NiBinaryStream* output);
  // The caller frees the block with NiMemFree.
  bool SaveToBuffer(uint8_t*& buffer, uint32_t& size);
  bool RegisterSaveObject(NiObject* object);
  void RegisterFixedString(const NiFixedString& string);
  template <typename T>
  void SaveValue(const T& value) {
    const uint32_t size = sizeof(T);
    if (!m_output || m_output->Write(&value, size, &size, 1) != size) m_writeFailed = true;
  }
  template <typename T>
  void SaveValues(const T* values, uint32_t count) {
    if (!count) return;
    const uint32_t size = sizeof(T);
    if (!m_output || m_output->Write(values, count * size, &size, 1) != count * size)
      m_writeFailed = true;
  }
  void SaveBool(bool value) { SaveValue(static_cast<uint8_t>(value ? 1 : 0)); }
  void SaveCString(const char* text);
  void SaveFixedString(const NiFixedString& string);
  void SaveLinkID(const NiObject* object);
  // Whether the object will be in the file being saved.
  bool IsRegisteredForSave(const NiObject* object) {
    uint32_t index = 0;
    return object && m_saveMap.GetAt(object, index);
  }
  uint32_t GetGroupIndex(const NiObjectGroup* group) const;

 private:
  bool LoadHeader();
  bool LoadStream();
  bool SaveStream();
  void ReleaseObjectTable();
  void SettleUncountedLinks();
  void SetError(uint32_t code, const char* message);
  void MarkTruncated() { MarkCorrupt("the data ends inside a record"); }
  bool ReadCount(uint32_t& count, uint32_t bytesEach, const char* what);
  int32_t FindSaveString(const char* handle) const;
  void ClearGroups();

  uint32_t m_fileVersion = ms_uiNifVersion;
  uint32_t m_userVersion = 0;
  uint8_t m_endian = 1;
  char m_fileName[NI_MAX_PATH] = {};
  NiSearchPath m_searchPath;
  NiPointer<NiTexturePalette> m_palette;

  NiVector<NiObjectPtr> m_objects;
  std::vector<const NiClassRecord*> m_loadedClasses;
  NiVector<uint32_t> m_objectSizes;
  NiVector<NiObjectPtr> m_topObjects;
  NiVector<NiFixedString> m_strings;            // the loaded file's string table
  NiVector<NiFixedString> m_saveStrings;        // the table the next save writes
  NiVector<NiObjectGroup*> m_groups;            // loading; entry 0 is none
  NiVector<const NiObjectGroup*> m_saveGroups;  // saving; entry 0 is none
  struct UncountedLink {
    NiObject* holder;
    NiObject* target;
  };
  std::vector<UncountedLink> m_uncountedLinks;
  NiVector<uint32_t> m_linkIDs;
  NiVector<uint32_t> m_linkIDCounts;
  uint32_t m_linkIDCursor = 0;
  uint32_t m_linkIDCountCursor = 0;
  uint32_t m_currentObject = 0;

  NiTPointerMap<const NiObject*, uint32_t> m_saveMap{37};
  NiTPointerMap<const char*, uint32_t> m_saveStringMap{37};

  NiBinaryStream* m_input = nullptr;
  NiBinaryStream* m_output = nullptr;
  bool m_corrupt = false;
  bool m_writeFailed = false;

  uint32_t m_errorCode = STREAM_OKAY;
  char m_errorMessage[NI_MAX_PATH] = {};
};
