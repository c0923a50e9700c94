// The renderer's creation error text, the shader-binary folders the shader
// detail chooses, the vendor's shader constants and the shader reload after
// a change of detail.
#pragma once
#include <cstdint>

// At most 255 characters are kept; null empties it.
void SetRendererErrorText(const char* text);
const char* GetRendererErrorText();

// The quality folder of the current shader detail, then
// "ShaderBinaries\Shaders". A capacity below 4 gives 0 and leaves the list
// alone; otherwise 2 (the first null for a detail out of range).
uint32_t GetShaderBinaryFolders(const char** list, uint32_t capacity);

// On AMD/ATI adapters, "gFracBias" becomes 1/128 where an effect made it.
void SetVendorShaderConstants();

// Runs the application's shader-system creation again with the reload flag
// set; false without an application or when it fails.
bool ReloadShaders();
bool IsReloadingShaders();

// Shaders the start-up loading retrieved since the process began.
uint32_t GetStartUpShadersLoaded();
void ResetShaderLoadingState();
