#pragma once
// The second renderer's problem reports: warnings, which only compose a
// message, and numbered errors, which keep their code in the error record
// and leave a readable message in the renderer's last-error string, where
// the application reads it after a failed creation. While no error record
// exists (before the library starts, after it stops), errors change nothing.
#include <cstdint>

enum NiD3D10Error : uint32_t {
  NID3D10ERROR_NONE = 0,
  NID3D10ERROR_ERROR_SYSTEM = 1,
  NID3D10ERROR_D3D10_LIB_MISSING = 2,
  NID3D10ERROR_DXGI_LIB_MISSING = 3,
  NID3D10ERROR_DEVICE_CREATION_FAILED = 4,
  NID3D10ERROR_FACTORY_CREATION_FAILED = 5,
  NID3D10ERROR_SWAP_CHAIN_CREATION_FAILED = 6,
  NID3D10ERROR_TEXTURE2D_CREATION_FAILED = 7,
  NID3D10ERROR_BUFFER_CREATION_FAILED = 8,
  NID3D10ERROR_RENDER_TARGET_VIEW_CREATION_FAILED = 9,
  NID3D10ERROR_DEPTH_STENCIL_VIEW_CREATION_FAILED = 10,
  NID3D10ERROR_BLEND_STATE_CREATION_FAILED = 11,
  NID3D10ERROR_DEPTH_STENCIL_STATE_CREATION_FAILED = 12,
  NID3D10ERROR_RASTERIZER_STATE_CREATION_FAILED = 13,
  NID3D10ERROR_SAMPLER_CREATION_FAILED = 14,
  NID3D10ERROR_INPUT_LAYOUT_CREATION_FAILED = 15,
  NID3D10ERROR_PRESENT_FAILED = 16,
  NID3D10ERROR_SWAP_CHAIN_GET_BUFFER_FAILED = 17,
};

// The detail most failures carry: the failing result as eight hex digits.
inline constexpr char kNiD3D10HResultFormat[] = "Error HRESULT = 0x%08X.";

void NiD3D10Warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NiD3D10ReportError(uint32_t code, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
const char* NiD3D10GetErrorText(uint32_t code);

void NiD3D10CreateErrorRecord();
void NiD3D10DestroyErrorRecord();
bool NiD3D10HasErrorRecord();

// The code of the last error recorded (0 without a record).
uint32_t NiD3D10GetLastErrorCode();
// The renderer's last-error string (256 bytes, at most 255 characters).
const char* NiD3D10GetLastErrorString();
// The last warning composed and how many have been; nothing shows them,
// a debugger or a test reads them.
const char* NiD3D10GetLastWarning();
uint32_t NiD3D10GetWarningCount();
