/*
 * Declares an abstract program creator, its HLSL implementation and a factory that stands between
 * callers and creators. A request enters through the factory's static create calls, which share
 * one private template that is given the map of the right stage. Programs and creators are both
 * held there by plain pointer, so an entry keeps nothing alive: a dying program has to be taken
 * out with ForgetProgram, and a creator with UnregisterCreator. Folders and maps belong to the
 * single instance and need Create first, while the compile flags are static and need no instance.
 */
#pragma once
// The one maker of the second renderer's programs: a program asked for twice
// under one name (per stage) is made once; creators are chosen by the
// program file's extension; program folders and the compile flags every
// compilation takes are kept here. The HLSL creator compiles shader-model 4
// text with the run-time library's compiler and makes the device objects.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_tmap.h"
#include "engine/d3d10/ni_d3d10_shader_program.h"

// Defines handed to the compiler, as name and value.
using NiD3D10Defines = std::vector<std::pair<std::string, std::string>>;
using NiD3D10StreamOutput = plat::gpu::rt::StreamOutputEntry;
using NiD3D10BlobPtr = std::shared_ptr<plat::gpu::rt::Blob>;

// Every operation is pure virtual, so support for another kind of program file means deriving a
// class, implementing all of them and registering it under an extension. Each stage has one call
// for text and one for ready byte code, with the same parameters, so the two can be swapped
// without touching the other arguments.
class NiD3D10ShaderProgramCreator : public NiMemObject {
 public:
  // Lets a creator be destroyed through this base type, which is the only type the factory's
  // creator slots know.
  virtual ~NiD3D10ShaderProgramCreator() = default;
  virtual uint32_t GetCreatorFlags() const = 0;
  virtual void SetCreatorFlags(uint32_t flags) = 0;
  virtual bool CreateVertexShaderFromSource(const NiD3D10BlobPtr& source, const char* fileName,
                                            const NiD3D10Defines* defines, const char* entry,
                                            const char* profile, uint32_t flags,
                                            const char* programName,
                                            NiD3D10VertexShaderPtr& out) = 0;
  virtual bool CreateVertexShaderFromByteCode(const NiD3D10BlobPtr& code, const char* fileName,
                                              const NiD3D10Defines* defines, const char* entry,
                                              const char* profile, uint32_t flags,
                                              const char* programName,
                                              NiD3D10VertexShaderPtr& out) = 0;
  // The entries array carries no length of its own, so count must match it. The factory's geometry
  // calls take no entries, count or stride, so a caller with its own stream-output layout has to
  // hand it to a creator directly.
  virtual bool CreateGeometryShaderFromSource(const NiD3D10BlobPtr& source, const char* fileName,
                                              const NiD3D10Defines* defines, const char* entry,
                                              const char* profile, uint32_t flags,
                                              const char* programName,
                                              const NiD3D10StreamOutput* entries, uint32_t count,
                                              uint32_t stride, NiD3D10GeometryShaderPtr& out) = 0;
  virtual bool CreateGeometryShaderFromByteCode(const NiD3D10BlobPtr& code, const char* fileName,
                                                const NiD3D10Defines* defines, const char* entry,
                                                const char* profile, uint32_t flags,
                                                const char* programName,
                                                const NiD3D10StreamOutput* entries, uint32_t count,
                                                uint32_t stride, NiD3D10GeometryShaderPtr& out) = 0;
  virtual bool CreatePixelShaderFromSource(const NiD3D10BlobPtr& source, const char* fileName,
                                           const NiD3D10Defines* defines, const char* entry,
                                           const char* profile, uint32_t flags,
                                           const char* programName, NiD3D10PixelShaderPtr& out) = 0;
  virtual bool CreatePixelShaderFromByteCode(const NiD3D10BlobPtr& code, const char* fileName,
                                             const NiD3D10Defines* defines, const char* entry,
                                             const char* profile, uint32_t flags,
                                             const char* programName,
                                             NiD3D10PixelShaderPtr& out) = 0;
  // The remake calls take the existing object instead of filling an out pointer, so whoever
  // already holds the program keeps the same address across a remake.
  virtual bool RemakeVertexShader(NiD3D10ShaderProgram* program) = 0;
  virtual bool RemakeGeometryShader(NiD3D10ShaderProgram* program) = 0;
  virtual bool RemakePixelShader(NiD3D10ShaderProgram* program) = 0;
};

class NiD3D10HLSLProgramCreator : public NiD3D10ShaderProgramCreator {
 public:
  uint32_t GetCreatorFlags() const override { return m_uiFlags; }
  // Replaces the whole value and does not merge. With 0x1 stored, a call with 0x2 leaves 0x2, not
  // 0x3; to add a bit, read GetCreatorFlags first and pass the combined value.
  void SetCreatorFlags(uint32_t flags) override { m_uiFlags = flags; }
  bool CreateVertexShaderFromSource(const NiD3D10BlobPtr& source, const char* fileName,
                                    const NiD3D10Defines* defines, const char* entry,
                                    const char* profile, uint32_t flags, const char* programName,
                                    NiD3D10VertexShaderPtr& out) override;
  bool CreateVertexShaderFromByteCode(const NiD3D10BlobPtr& code, const char* fileName,
                                      const NiD3D10Defines* defines, const char* entry,
                                      const char* profile, uint32_t flags, const char* programName,
                                      NiD3D10VertexShaderPtr& out) override;
  bool CreateGeometryShaderFromSource(const NiD3D10BlobPtr& source, const char* fileName,
                                      const NiD3D10Defines* defines, const char* entry,
                                      const char* profile, uint32_t flags, const char* programName,
                                      const NiD3D10StreamOutput* entries, uint32_t count,
                                      uint32_t stride, NiD3D10GeometryShaderPtr& out) override;
  bool CreateGeometryShaderFromByteCode(const NiD3D10BlobPtr& code, const char* fileName,
                                        const NiD3D10Defines* defines, const char* entry,
                                        const char* profile, uint32_t flags,
                                        const char* programName, const NiD3D10StreamOutput* entries,
                                        uint32_t count, uint32_t stride,
                                        NiD3D10GeometryShaderPtr& out) override;
  bool CreatePixelShaderFromSource(const NiD3D10BlobPtr& source, const char* fileName,
                                   const NiD3D10Defines* defines, const char* entry,
                                   const char* profile, uint32_t flags, const char* programName,
                                   NiD3D10PixelShaderPtr& out) override;
  bool CreatePixelShaderFromByteCode(const NiD3D10BlobPtr& code, const char* fileName,
                                     const NiD3D10Defines* defines, const char* entry,
                                     const char* profile, uint32_t flags, const char* programName,
                                     NiD3D10PixelShaderPtr& out) override;
  bool RemakeVertexShader(NiD3D10ShaderProgram* program) override;
  bool RemakeGeometryShader(NiD3D10ShaderProgram* program) override;
  bool RemakePixelShader(NiD3D10ShaderProgram* program) override;

 private:
  // Text to code with every flag; null when it does not compile.
  NiD3D10BlobPtr Compile(const NiD3D10BlobPtr& source, const char* fileName,
                         const NiD3D10Defines* defines, const char* entry, const char* profile,
                         uint32_t flags, plat::gpu::rt::ShaderStage stage) const;
  // Reflection and name for a new program.
  void Finish(NiD3D10ShaderProgram* program, const char* programName);

  // Belongs to this creator object, unlike the factory's static compile flags and the flags
  // argument of a single call. It is zero until SetCreatorFlags, so a new creator adds nothing of
  // its own.
  uint32_t m_uiFlags = 0;
};

// The public interface is almost wholly static, so callers need not carry the instance around, yet
// the folders and maps live in that instance and go when it goes.
class NiD3D10ShaderProgramFactory : public NiMemObject {
 public:
  static constexpr uint32_t MAX_PATH_LENGTH = 260;
  static constexpr uint32_t MAX_EXTENSION = 256;

  static NiD3D10ShaderProgramFactory* Create();
  static void Destroy();
  // Returns the pointer as it stands and never creates a factory, so the result can be null and
  // must be tested before it is used.
  static NiD3D10ShaderProgramFactory* GetInstance() { return ms_pkFactory; }
  virtual ~NiD3D10ShaderProgramFactory();

  static uint32_t GetCompileFlags() { return ms_uiCompileFlags; }
  // Overwrites the flags for later compilations as a whole, so adding one means combining it with
  // GetCompileFlags first. The value is a plain static with no locking here; set it before other
  // threads start to compile.
  static void SetCompileFlags(uint32_t flags) { ms_uiCompileFlags = flags; }

  static void AddProgramDirectory(const char* path);
  static void RemoveProgramDirectory(const char* path);
  static void RemoveAllProgramDirectories();
  // Each returns a folder or null (also without a factory) and advances.
  static const char* GetFirstProgramDirectory(uint32_t& iterator);
  // Carries on from the iterator that GetFirstProgramDirectory left, so one variable has to be
  // passed through the whole walk. Null marks the end.
  static const char* GetNextProgramDirectory(uint32_t& iterator);

  // Registration goes by extension but UnregisterCreator goes by the creator itself, so removal
  // has to match the pointer stored in the slots, not look up a key.
  static bool RegisterCreator(const char* extension, NiD3D10ShaderProgramCreator* creator);
  static void UnregisterCreator(NiD3D10ShaderProgramCreator* creator);
  static NiD3D10ShaderProgramCreator* FindCreatorForFile(const char* fileName);

  // Registering stores a plain pointer and takes no reference, so it does not prolong the
  // program's life. The caller still needs a counted pointer of its own.
  static void RegisterVertexShader(NiD3D10VertexShader* program);
  static void RegisterGeometryShader(NiD3D10GeometryShader* program);
  static void RegisterPixelShader(NiD3D10PixelShader* program);
  // Takes a fixed string because the map's key is that string's handle. Each stage has its own
  // lookup: a vertex and a pixel program may both be called "Skin", and each call finds the one of
  // its own stage.
  static NiD3D10VertexShader* FindVertexShader(const NiFixedString& name);
  static NiD3D10GeometryShader* FindGeometryShader(const NiFixedString& name);
  static NiD3D10PixelShader* FindPixelShader(const NiFixedString& name);
  // A program that goes leaves every map that holds it.
  static void ForgetProgram(const NiD3D10ShaderProgram* program);

  // No creator is passed in, so fileName matters even though the text is already loaded: its
  // extension decides which creator gets the request. The program's identity is programName, not
  // fileName, so two variants of one file with different defines need different program names.
  static bool CreateVertexShaderFromSource(const NiD3D10BlobPtr& source, const char* fileName,
                                           const NiD3D10Defines* defines, const char* entry,
                                           const char* profile, uint32_t flags,
                                           const char* programName, NiD3D10VertexShaderPtr& out);
  // Already compiled code takes the same route as text, and shares the same name space: a name
  // used for a program made from source is also taken for one made from byte code in that stage.
  static bool CreateVertexShaderFromByteCode(const NiD3D10BlobPtr& code, const char* fileName,
                                             const NiD3D10Defines* defines, const char* entry,
                                             const char* profile, uint32_t flags,
                                             const char* programName, NiD3D10VertexShaderPtr& out);
  static bool CreateGeometryShaderFromSource(const NiD3D10BlobPtr& source, const char* fileName,
                                             const NiD3D10Defines* defines, const char* entry,
                                             const char* profile, uint32_t flags,
                                             const char* programName,
                                             NiD3D10GeometryShaderPtr& out);
  static bool CreateGeometryShaderFromByteCode(const NiD3D10BlobPtr& code, const char* fileName,
                                               const NiD3D10Defines* defines, const char* entry,
                                               const char* profile, uint32_t flags,
                                               const char* programName,
                                               NiD3D10GeometryShaderPtr& out);
  static bool CreatePixelShaderFromSource(const NiD3D10BlobPtr& source, const char* fileName,
                                          const NiD3D10Defines* defines, const char* entry,
                                          const char* profile, uint32_t flags,
                                          const char* programName, NiD3D10PixelShaderPtr& out);
  static bool CreatePixelShaderFromByteCode(const NiD3D10BlobPtr& code, const char* fileName,
                                            const NiD3D10Defines* defines, const char* entry,
                                            const char* profile, uint32_t flags,
                                            const char* programName, NiD3D10PixelShaderPtr& out);

 private:
  // Private, so outside code cannot make a second factory beside the one that ms_pkFactory points
  // to.
  NiD3D10ShaderProgramFactory() = default;
  // Name kept beside the plain pointer: the key is its handle.
  template <typename P>
  struct Slot {
    // The key is a bare const char* that owns nothing. This member stays with the entry so that
    // the handle used as key has an owner for as long as the entry stands.
    NiFixedString name;
    // Not a counted pointer: a counted one would keep every program alive as long as the factory.
    // The price is that it dangles if a program dies without ForgetProgram.
    P* program = nullptr;
  };
  // Arranged like the program slots, with the extension kept beside the handle that serves as key.
  // The pointer is plain, so dropping a slot does not by itself destroy the creator.
  struct CreatorSlot {
    NiFixedString extension;
    NiD3D10ShaderProgramCreator* creator = nullptr;
  };
  template <typename P>
  using ProgramMap = NiTMap<const char*, Slot<P>>;
  // One body serves all three stages. The map comes as a pointer to member because a static
  // function has no object; it is applied to the instance, so for vertex programs P is
  // NiD3D10VertexShader and map is the address of m_kVertexShaders. The blob is untyped, so it can
  // be tested for null but not read here, and make carries the creator call that differs between
  // callers.
  template <typename P, typename Make>
  static bool CreateProgram(ProgramMap<P> NiD3D10ShaderProgramFactory::*map, const void* blob,
                            const char* fileName, const char* programName, NiPointer<P>& out,
                            const Make& make);
  template <typename P>
  static void Register(ProgramMap<P> NiD3D10ShaderProgramFactory::*map, P* program);
  template <typename P>
  static P* Find(ProgramMap<P> NiD3D10ShaderProgramFactory::*map, const NiFixedString& name);
  static std::string Normalised(const char* path);

  std::vector<std::string> m_kDirectories;  // newest first
  // Three maps instead of one keep the stages apart, so equal names in different stages do not
  // collide and a lookup needs no cast to the stage's type.
  ProgramMap<NiD3D10VertexShader> m_kVertexShaders{59};
  ProgramMap<NiD3D10GeometryShader> m_kGeometryShaders{59};
  ProgramMap<NiD3D10PixelShader> m_kPixelShaders{59};
  NiTMap<const char*, CreatorSlot> m_kCreators{13};

  // Plain and uncounted: the instance's life is ruled by Create and Destroy, not by how many
  // callers hold the pointer.
  static NiD3D10ShaderProgramFactory* ms_pkFactory;
  static uint32_t ms_uiCompileFlags;
};
