#include "render/shader_loading.h"

#include <cstring>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_shader_factory.h"
#include "render/display_settings.h"
#include "render/zelko_main.h"

namespace {
char g_errorText[256] = {};
bool g_reloading = false;
}  // namespace

void SetRendererErrorText(const char* text) {
  if (!text) {
    g_errorText[0] = 0;
    return;
  }
  const size_t n = strnlen(text, sizeof g_errorText - 1);
  std::memcpy(g_errorText, text, n);
  g_errorText[n] = 0;
}

const char* GetRendererErrorText() { return g_errorText; }

uint32_t GetShaderBinaryFolders(const char** list, uint32_t capacity) {
  if (!list || capacity < 4) return 0;
  DisplaySettings display;
  GetDisplaySettings(&display);
  const char* quality = nullptr;
  switch (display.SHA) {
    case 0:
      quality = "ShaderBinaries\\Off";
      break;
    case 1:
      quality = "ShaderBinaries\\Low";
      break;
    case 2:
      quality = "ShaderBinaries\\Med";
      break;
    case 3:
      quality = GetMaxPixelShaderSlots() > 1000 ? "ShaderBinaries\\High" : "ShaderBinaries\\Med";
      break;
    default:
      break;
  }
  list[0] = quality;
  list[1] = "ShaderBinaries\\Shaders";
  return 2;
}

void SetVendorShaderConstants() {
  if (GetGraphicsVendor() != 2 || !NiShaderFactory::GetInstance()) return;
  const float bias = 0.0078125f;
  NiShaderFactory::UpdateGlobalShaderConstant(NiFixedString("gFracBias"), sizeof bias, &bias);
}

bool ReloadShaders() {
  auto* app = dynamic_cast<ZelkoMain*>(NiApplication::GetApplication());
  g_reloading = true;
  const bool ok = app && app->CreateShaderSystem();
  g_reloading = false;
  return ok;
}

bool IsReloadingShaders() { return g_reloading; }
