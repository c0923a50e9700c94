#pragma once
// The renderer library's start-up and shutdown: the process-wide objects the
// renderer needs before its first instance (the vertex-packer table, the
// shader factory, the program-creator table and its three creators, the
// constant-manager factory, the display formats) made in a fixed order and
// released in a fixed order. A second start-up or a shutdown before any is
// a no-op.
#include <cstdint>

inline constexpr const char* kNiDX9VersionText = "NiDX9 Zuridoze Version 2.3.0.0";

void NiDX9LibraryInit();
void NiDX9LibraryShutdown();
bool NiDX9LibraryIsInitialised();

// What a renderer does with the shader system when it starts and when it
// goes: the program factory made, the creators, texture units and shader
// factory given the renderer (the factory made current), and the renderer's
// error shader made; null undoes it.
void NiDX9AttachShaderSystem(class NiDX9Renderer* renderer);
// Around a device reset (the renderer's reset-notification form): before
// it, programs and shaders let go of their device objects; after it, they
// are made again from their kept code. True when all were made.
bool NiDX9ShaderSystemResetNotify(bool beforeReset, void* data);

// The library's registration with the engine's start-up: the first one
// registers the start-up and shutdown pair, later ones only count. Made by
// whoever links the renderer in, never by a static object.
class NiDX9LibraryRegistrar {
 public:
  NiDX9LibraryRegistrar();
  static uint32_t GetCount();
};
