#pragma once
// The process-wide registry of shader libraries and of the global shader
// constants every shader shares. The renderer library makes the one
// instance; the headless renderer's factory keeps its libraries in order and
// loads none of its own.
#include <cstdint>

#include "engine/core/ni_containers.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_shader_description.h"
#include "engine/core/ni_tmap.h"

class NiRenderer;
class NiShader;

// The shaders one library offers, in the order the library added them.
class NiShaderLibraryDesc : public NiShaderDescriptionBase {
 public:
  // False for null; the list holds a reference.
  bool AddShaderDesc(NiShaderDescriptionBase* desc);
  uint32_t GetShaderDescCount() const { return m_kShaders.size(); }
  NiShaderDescriptionBase* GetShaderDesc(uint32_t i) const;
  // Null for an index past the end or an empty place.
  const char* GetShaderName(uint32_t i) const;

 private:
  NiVector<NiPointer<NiShaderDescriptionBase>> m_kShaders;
};

class NiShaderLibrary : public NiRefObject {
 public:
  explicit NiShaderLibrary(const char* name = nullptr);
  ~NiShaderLibrary() override;
  NiShaderLibrary(const NiShaderLibrary&) = delete;
  NiShaderLibrary& operator=(const NiShaderLibrary&) = delete;
  const char* GetName() const { return m_pcName; }
  virtual NiShader* GetShader(NiRenderer*, const char*, uint32_t) { return nullptr; }
  virtual bool ReleaseShader(NiShader*) { return false; }
  virtual bool ReleaseShader(const char*, uint32_t) { return false; }
  virtual NiShaderLibraryDesc* GetShaderLibraryDesc() { return m_spDesc; }
  virtual void SetShaderLibraryDesc(NiShaderLibraryDesc* desc) { m_spDesc = desc; }

 private:
  char* m_pcName = nullptr;
  NiPointer<NiShaderLibraryDesc> m_spDesc;
};
using NiShaderLibraryPtr = NiPointer<NiShaderLibrary>;

class NiGlobalShaderConstant : public NiRefObject {
 public:
  NiGlobalShaderConstant(const NiFixedString& name, uint32_t type, uint32_t size, const void* data);
  ~NiGlobalShaderConstant() override;
  const NiFixedString& GetName() const { return m_kName; }
  uint32_t GetType() const { return m_uiType; }
  uint32_t GetDataSize() const { return m_uiSize; }
  const void* GetData() const { return m_pvData; }
  uint32_t GetCapacity() const { return m_uiCapacity; }
  // The buffer grows to the size and never shrinks; null data only makes room.
  bool SetData(uint32_t size, const void* data);

 private:
  NiFixedString m_kName;
  uint32_t m_uiType;
  uint32_t m_uiSize = 0;
  uint32_t m_uiCapacity = 0;
  void* m_pvData = nullptr;
};

class NiShaderFactory : public NiRefObject {
 public:
  // (library name, renderer, directory count, directories, recurse, out library)
  using ClassCreateCallback = bool (*)(const char* name, NiRenderer* renderer, int count,
                                       char* directories[], bool recurse,
                                       NiShaderLibrary** library);
  // (name, renderer, directory, recurse) -> shaders parsed
  using RunParserCallback = uint32_t (*)(const char* name, NiRenderer* renderer,
                                         const char* directory, bool recurse);
  // (text, code, recoverable) -> the caller's answer
  using ErrorCallback = uint32_t (*)(const char* text, uint32_t code, bool recoverable);

  static constexpr uint32_t kErrorTextSize = 2048;

  NiShaderFactory();
  ~NiShaderFactory() override;
  static NiShaderFactory* GetInstance() { return ms_pkFactory; }

  // False when there is no instance.
  static bool SetClassCreateCallback(ClassCreateCallback callback);
  static bool SetRunParserCallback(RunParserCallback callback);
  static bool SetErrorCallback(ErrorCallback callback);

  static bool LoadAndRegisterShaderLibrary(const char* name, int count, char* directories[],
                                           bool recurse);
  static uint32_t RunShaderParser(const char* name, const char* directory, bool recurse);
  static void AddSearchDirectory(const char* path);
  static void RemoveAllShaders();
  static void RemoveAllLibraries();
  // The error callback's answer for the formatted text; 0 without one.
  static uint32_t ReportError(uint32_t code, bool recoverable, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  // Counted: the same name and type again adds a registration (true), another
  // type is refused (false); the last release removes the constant.
  static bool RegisterGlobalShaderConstant(const NiFixedString& name, uint32_t type, uint32_t size,
                                           const void* data);
  static bool ReleaseGlobalShaderConstant(const NiFixedString& name);
  static bool GetGlobalShaderConstant(const NiFixedString& name, uint32_t& size, const void*& data);
  static bool UpdateGlobalShaderConstant(const NiFixedString& name, uint32_t size,
                                         const void* data);
  static NiGlobalShaderConstant* RetrieveGlobalShaderConstant(const NiFixedString& name);
  // Registrations the constant holds (0 when it is not registered).
  static uint32_t GetGlobalShaderConstantRegistrations(const NiFixedString& name);

  // What a renderer's factory supplies; the base keeps registered libraries
  // in order and the search directories it is given.
  virtual void RemoveAllShadersImpl() {}
  virtual NiShaderLibrary* FindLibrary(const char* name);
  virtual bool InsertLibrary(NiShaderLibrary* library);
  virtual void RemoveAllLibrariesImpl();
  virtual void AddSearchDirectoryImpl(const char* path);

  uint32_t GetLibraryCount() const { return m_kLibraries.size(); }
  NiShaderLibrary* GetLibraryAt(uint32_t i) const;
  // A walk over the libraries in order; null when it is over.
  NiShaderLibrary* GetFirstLibrary();
  NiShaderLibrary* GetNextLibrary();

  // The first library's shader of that name and implementation (0xFFFFFFFF:
  // any); null for no name or when none has it. A renderer's factory adds
  // its own cache and reporting.
  virtual NiShader* RetrieveShader(const char* name, uint32_t implementation, bool report);
  // Whether the shader is its name's default implementation (number 0 here).
  virtual bool IsDefaultImplementation(NiShader* shader);
  // The callbacks this factory stores, as a renderer's factory copies them.
  ClassCreateCallback GetStoredClassCreateCallback() const { return m_pfnClassCreate; }
  RunParserCallback GetStoredRunParserCallback() const { return m_pfnRunParser; }
  ErrorCallback GetStoredErrorCallback() const { return m_pfnError; }
  uint32_t GetSearchDirectoryCount() const { return m_kDirectories.size(); }
  const NiFixedString& GetSearchDirectory(uint32_t i) const { return m_kDirectories[i]; }

 protected:
  // A renderer's factory taking over as the process-wide one.
  static void SetInstance(NiShaderFactory* factory) { ms_pkFactory = factory; }
  void StoreCallbacks(ClassCreateCallback create, RunParserCallback parser, ErrorCallback error) {
    m_pfnClassCreate = create;
    m_pfnRunParser = parser;
    m_pfnError = error;
  }

 private:
  struct Registered {
    NiPointer<NiGlobalShaderConstant> constant;
    uint32_t registrations = 0;
  };
  static NiShaderFactory* ms_pkFactory;
  NiTMap<const char*, Registered> m_kConstants{37};
  ClassCreateCallback m_pfnClassCreate = nullptr;
  RunParserCallback m_pfnRunParser = nullptr;
  ErrorCallback m_pfnError = nullptr;
  NiVector<NiShaderLibraryPtr> m_kLibraries;
  NiVector<NiFixedString> m_kDirectories;
  uint32_t m_uiLibraryCursor = 0;
};
