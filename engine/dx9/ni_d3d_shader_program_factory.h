#pragma once
// Where programs come from: the search directories for program files, the
// registry of programs by name, the creators by file extension ("hlsl";
// "vsh" and "psh"; "vso" and "pso"), and the creators themselves, which
// compile HLSL through the device, take compiled code unchanged, or refuse
// shader assembly (the device contract has no assembler). Every failure goes
// through the shader factory's error report with the texts below.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/dx9/ni_d3d_shader_program.h"

class NiDX9Renderer;

class NiD3DProgramCreator {
 public:
  NiD3DProgramCreator() = default;
  virtual ~NiD3DProgramCreator() = default;
  NiD3DProgramCreator(const NiD3DProgramCreator&) = delete;
  NiD3DProgramCreator& operator=(const NiD3DProgramCreator&) = delete;

  uint32_t GetFlags() const { return m_uiFlags; }
  void SetFlags(uint32_t flags) { m_uiFlags = flags; }

  // `recoverable` goes to the error report as its second value.
  virtual NiD3DVertexShader* CreateVertexShaderFromFile(const char* file, const char* name,
                                                        const char* entry, const char* target,
                                                        plat::gpu::Handle declaration,
                                                        uint32_t usage, bool softwareVP,
                                                        bool recoverable) = 0;
  virtual NiD3DVertexShader* CreateVertexShaderFromBuffer(
      const void* code, uint32_t size, const char* name, const char* entry, const char* target,
      plat::gpu::Handle declaration, uint32_t usage, bool softwareVP, bool recoverable) = 0;
  virtual NiD3DPixelShader* CreatePixelShaderFromFile(const char* file, const char* name,
                                                      const char* entry, const char* target,
                                                      bool recoverable) = 0;
  virtual NiD3DPixelShader* CreatePixelShaderFromBuffer(const void* code, uint32_t size,
                                                        const char* name, const char* entry,
                                                        const char* target, bool recoverable) = 0;
  // The device program made again from the kept code.
  virtual bool RecreateVertexShader(NiD3DVertexShader* program);
  virtual bool RecreatePixelShader(NiD3DPixelShader* program);

  // The renderer (and its device) every program is made on; null drops them.
  static void SetRenderer(NiDX9Renderer* renderer);
  static NiDX9Renderer* GetRenderer() { return ms_pkRenderer; }
  static plat::gpu::Device* GetDevice();
  // The device's best profiles ("vs_3_0", "ps_2_0" ...); empty without one.
  static std::string GetVertexShaderProfile();
  static std::string GetPixelShaderProfile();

 protected:
  // The device program of bytes the device understands; 0 on failure, with
  // the result in `result`.
  static plat::gpu::Handle MakeDeviceProgram(const uint8_t* blob, uint32_t size,
                                             plat::gpu::Result* result);
  // A copy of the bytes from the engine allocator.
  static uint8_t* CopyCode(const void* code, uint32_t size);
  // Finds a program file along the search path; reports on failure.
  static bool LocateFile(const char* file, char* path, uint32_t pathSize, bool recoverable);

  uint32_t m_uiFlags = 0;

 private:
  static NiDX9Renderer* ms_pkRenderer;
};

class NiD3DHLSLProgramCreator : public NiD3DProgramCreator {
 public:
  NiD3DVertexShader* CreateVertexShaderFromFile(const char* file, const char* name,
                                                const char* entry, const char* target,
                                                plat::gpu::Handle declaration, uint32_t usage,
                                                bool softwareVP, bool recoverable) override;
  NiD3DVertexShader* CreateVertexShaderFromBuffer(const void* code, uint32_t size, const char* name,
                                                  const char* entry, const char* target,
                                                  plat::gpu::Handle declaration, uint32_t usage,
                                                  bool softwareVP, bool recoverable) override;
  NiD3DPixelShader* CreatePixelShaderFromFile(const char* file, const char* name, const char* entry,
                                              const char* target, bool recoverable) override;
  NiD3DPixelShader* CreatePixelShaderFromBuffer(const void* code, uint32_t size, const char* name,
                                                const char* entry, const char* target,
                                                bool recoverable) override;
  bool RecreateVertexShader(NiD3DVertexShader* program) override;
  bool RecreatePixelShader(NiD3DPixelShader* program) override;
  // From code a compile left (the program cache's): the code must carry its
  // constant table.
  NiD3DHLSLVertexShader* CreateVertexShaderFromCode(const uint8_t* code, uint32_t size,
                                                    const char* name, const char* entry,
                                                    const char* target);
  NiD3DHLSLPixelShader* CreatePixelShaderFromCode(const uint8_t* code, uint32_t size,
                                                  const char* name, const char* entry,
                                                  const char* target);

 private:
  // Compiles text; the code on success, reporting the compiler's text or
  // "NONE REPORTED" otherwise.
  bool Compile(const std::string& text, const char* entry, const char* target, std::string* errors,
               std::vector<uint8_t>* code);
  bool CompileFile(const char* file, const char* entry, const char* target, bool recoverable,
                   std::vector<uint8_t>* code);
  bool CompileBuffer(const void* buffer, uint32_t size, const char* entry, const char* target,
                     bool recoverable, std::vector<uint8_t>* code);
  // The device program of the code, and the program takes what it is;
  // deleted (null answered) when the device refuses the code.
  template <typename Program>
  Program* Finish(Program* program, const std::vector<uint8_t>& code, const char* name,
                  const char* fileName, const char* entry, const char* target, bool recoverable,
                  bool reportCreate = true, NiD3DXConstantTable* table = nullptr);
};

// The assembler's answer here.
inline constexpr const char* kNoAssembler = "shader assembly is not supported by this device";

// Shader assembly; the device has no assembler, so every assembly fails with
// the assembler's failure texts. Its creation steps serve the compiled-code
// creator too.
class NiD3DAsmProgramCreator : public NiD3DProgramCreator {
 public:
  NiD3DVertexShader* CreateVertexShaderFromFile(const char* file, const char* name,
                                                const char* entry, const char* target,
                                                plat::gpu::Handle declaration, uint32_t usage,
                                                bool softwareVP, bool recoverable) override;
  NiD3DVertexShader* CreateVertexShaderFromBuffer(const void* code, uint32_t size, const char* name,
                                                  const char* entry, const char* target,
                                                  plat::gpu::Handle declaration, uint32_t usage,
                                                  bool softwareVP, bool recoverable) override;
  NiD3DPixelShader* CreatePixelShaderFromFile(const char* file, const char* name, const char* entry,
                                              const char* target, bool recoverable) override;
  NiD3DPixelShader* CreatePixelShaderFromBuffer(const void* code, uint32_t size, const char* name,
                                                const char* entry, const char* target,
                                                bool recoverable) override;
  virtual bool LoadCodeFromFile(const char* file, uint8_t** code, uint32_t* size, bool recoverable);
  virtual bool LoadCodeFromBuffer(const void* buffer, uint32_t bufferSize, uint8_t** code,
                                  uint32_t* size, bool recoverable);

 private:
  template <typename Program>
  Program* Make(Program* program, uint8_t* code, uint32_t size, const char* name,
                const char* fileName, bool recoverable);
};

// Compiled code, used unchanged.
class NiD3DBinaryProgramCreator : public NiD3DAsmProgramCreator {
 public:
  bool LoadCodeFromFile(const char* file, uint8_t** code, uint32_t* size,
                        bool recoverable) override;
  bool LoadCodeFromBuffer(const void* buffer, uint32_t bufferSize, uint8_t** code, uint32_t* size,
                          bool recoverable) override;
};

class NiD3DShaderProgramFactory : public NiRefObject {
 public:
  NiD3DShaderProgramFactory();
  ~NiD3DShaderProgramFactory() override;

  // Made with the renderer, deleted when it goes.
  static NiD3DShaderProgramFactory* Create();
  static NiD3DShaderProgramFactory* GetInstance() { return ms_pkFactory; }
  static void Shutdown();

  // Directories, newest first; '/' becomes '\\' and a directory equal to a
  // listed one (in any case) is not added again.
  static void AddProgramDirectory(const char* path);
  static void RemoveProgramDirectory(const char* path);
  static void RemoveAllProgramDirectories();
  static uint32_t GetProgramDirectoryCount();
  // A walk over the directories; null at the end or without a factory.
  static const char* GetFirstProgramDirectory(uint32_t& position);
  static const char* GetNextProgramDirectory(uint32_t& position);

  static NiD3DVertexShader* FindVertexShader(const char* name);
  static NiD3DPixelShader* FindPixelShader(const char* name);
  static void RegisterVertexShader(NiD3DVertexShader* program);
  static void RegisterPixelShader(NiD3DPixelShader* program);
  static void UnregisterVertexShader(NiD3DVertexShader* program);
  static void UnregisterPixelShader(NiD3DPixelShader* program);

  // A program already registered under the name is answered unchanged.
  static NiD3DVertexShader* CreateVertexShaderFromBuffer(const void* code, uint32_t size,
                                                         const char* creatorKey, const char* name,
                                                         const char* entry, const char* target,
                                                         plat::gpu::Handle declaration,
                                                         uint32_t usage, bool softwareVP,
                                                         bool recoverable);
  static NiD3DPixelShader* CreatePixelShaderFromBuffer(const void* code, uint32_t size,
                                                       const char* creatorKey, const char* name,
                                                       const char* entry, const char* target,
                                                       bool recoverable);
  static bool FindProgramFile(const char* name, char* path, uint32_t pathSize);
  static bool RecreateVertexShader(NiD3DVertexShader* program);
  static bool RecreatePixelShader(NiD3DPixelShader* program);
  // Every registered program lets go of its device program (before a
  // reset), or makes it again from its kept code (after); the second
  // answers whether all were made.
  static void DestroyProgramRendererData();
  static bool RecreateProgramRendererData();

  // The creator table: lower-case extensions without the dot.
  static bool RegisterCreator(const char* extension, NiD3DProgramCreator* creator);
  static NiD3DProgramCreator* FindCreator(const char* name);
  static void UnregisterCreator(NiD3DProgramCreator* creator);
  static void CreateCreatorTable();
  static void DestroyCreatorTable();
  static bool HasCreatorTable() { return ms_pkCreators != nullptr; }

 private:
  std::vector<std::string> m_kDirectories;
  std::unordered_map<std::string, NiD3DVertexShader*> m_kVertexShaders;
  std::unordered_map<std::string, NiD3DPixelShader*> m_kPixelShaders;

  static NiD3DShaderProgramFactory* ms_pkFactory;
  static std::unordered_map<std::string, NiD3DProgramCreator*>* ms_pkCreators;
};
