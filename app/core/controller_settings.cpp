/*
 * Holds the controller settings in static members and moves them to and from a fixed-size file
 * image. Load reads the file and passes the bytes to LoadFromBytes, which decodes them into a
 * ControllerSettingsFile and checks masks, key map and sensitivity separately before taking them;
 * Save goes the other way through the encoder. SetButtonMap and RestoreButtonMap swap a temporary
 * key map in and out, and s_tempMapInstalled tells the other methods which array holds the
 * player's own map. The minimum sensitivity is pushed and popped in the same spirit, with a
 * negative saved value meaning that nothing is pushed.
 */
#include "app/core/controller_settings.h"

#include <cmath>
#include <cstring>
#include <string>

#include "services/hud_service.h"
#include "app/core/pad.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"

// The settings start as the defaults, before any code runs.
#define DEFAULT_PAD_MASKS \
  4, 8, 1, 2, 32, 16, 16384, 4096, 8192, 32768, 1024, 256, 2048, 512, 64, 128
#define DEFAULT_KEY_MAP                                                                            \
  203, 205, 200, 208, 15, 1, 42, 56, 57, 19, 257, 260, 256, 261, 45, 46, 30, 17, 264, 262, 32, 31, \
      265, 263, 258
const int32_t kDefaultPadMasks[kLogicalPadButtons] = {DEFAULT_PAD_MASKS};
const int32_t kDefaultKeyMap[kKeyMapActions] = {DEFAULT_KEY_MAP};

int32_t CControllerSettings::s_padMasks[kLogicalPadButtons] = {DEFAULT_PAD_MASKS};
int32_t CControllerSettings::s_keyMap[kKeyMapActions] = {DEFAULT_KEY_MAP};
int32_t CControllerSettings::s_savedKeyMap[kKeyMapActions] = {DEFAULT_KEY_MAP};
#undef DEFAULT_PAD_MASKS
#undef DEFAULT_KEY_MAP
// While this is 1, s_keyMap holds the temporary map and s_savedKeyMap the player's own; while it
// is 0, s_keyMap is the player's.
uint8_t CControllerSettings::s_tempMapInstalled = 0;
float CControllerSettings::s_mouseSensitivity = 1.0f;
float CControllerSettings::s_savedSensitivity = -1.0f;
uint8_t CControllerSettings::s_xinputEnabled = 1;
uint8_t CControllerSettings::s_camControlSteering = 0;
uint8_t CControllerSettings::s_lockMovementDir = 0;

namespace {
// The offsets follow from the fields before them: 16 masks of 4 bytes end at 64, 25 key codes more
// end at 164, and the 4-byte float ends at 168. A change to either count moves all that follows.
constexpr size_t kKeyMapOffset = 64;
constexpr size_t kSensitivityOffset = 164;
constexpr size_t kFlagsOffset = 168;
// Sensitivities beyond this make the mouse unusable; a file holding one is bad.
constexpr float kMaxSensitivity = 16.0f;

// The bytes are joined as unsigned values, so a top byte of 128 or more can be shifted into the
// sign bit without signed overflow. Bytes 0, 64, 0, 0 give 16384.
int32_t GetI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

void PutI32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

std::string FilePath() { return plat::SaveFolder() + "/" + kControllerSettingsFileName; }

// A mask must be non-zero and fit in 16 bits: 32768 and 65535 pass, 0 and 65536 do not. One bad
// entry fails the whole set.
bool MasksUsable(const int32_t* masks) {
  for (int i = 0; i < kLogicalPadButtons; ++i)
    if (masks[i] <= 0 || masks[i] > 0xFFFF) return false;
  return true;
}

// Code 0 passes. The limit is 266 + 500 = 766, so 765 is the last code taken.
bool KeyMapUsable(const int32_t* codes) {
  for (int i = 0; i < kKeyMapActions; ++i)
    if (codes[i] < 0 || codes[i] >= kInputCodeLimit) return false;
  return true;
}
}  // namespace

bool IsUsableSensitivity(float value) {
  return std::isfinite(value) && value > 0.0f && value <= kMaxSensitivity;
}

bool DecodeControllerSettingsFile(const uint8_t* data, size_t size, ControllerSettingsFile* out) {
  if (!data || !out || size != kControllerSettingsFileSize) return false;
  for (int i = 0; i < kLogicalPadButtons; ++i) out->padMasks[i] = GetI32(data + 4 * i);
  for (int i = 0; i < kKeyMapActions; ++i) out->keyMap[i] = GetI32(data + kKeyMapOffset + 4 * i);
  const uint32_t bits = static_cast<uint32_t>(GetI32(data + kSensitivityOffset));
  // The float travels as its 32-bit pattern; memcpy moves the bits without a value conversion or
  // an aliasing problem.
  std::memcpy(&out->sensitivity, &bits, 4);
  out->xinputPad = data[kFlagsOffset];
  out->camControlSteering = data[kFlagsOffset + 1];
  out->lockMovementDir = data[kFlagsOffset + 2];
  return true;
}

void EncodeControllerSettingsFile(const ControllerSettingsFile& in,
                                  uint8_t out[kControllerSettingsFileSize]) {
  // Clears the bytes after the three flags, 171 to 235, which no field fills, so equal settings
  // encode to equal files.
  std::memset(out, 0, kControllerSettingsFileSize);
  for (int i = 0; i < kLogicalPadButtons; ++i) PutI32(out + 4 * i, in.padMasks[i]);
  for (int i = 0; i < kKeyMapActions; ++i) PutI32(out + kKeyMapOffset + 4 * i, in.keyMap[i]);
  uint32_t bits = 0;
  std::memcpy(&bits, &in.sensitivity, 4);
  PutI32(out + kSensitivityOffset, static_cast<int32_t>(bits));
  out[kFlagsOffset] = in.xinputPad;
  out[kFlagsOffset + 1] = in.camControlSteering;
  out[kFlagsOffset + 2] = in.lockMovementDir;
}

void CControllerSettings::SetDefaultPadMasks() {
  std::memcpy(s_padMasks, kDefaultPadMasks, sizeof s_padMasks);
}

void CControllerSettings::SetDefaultKeyMap() {
  std::memcpy(s_tempMapInstalled ? s_savedKeyMap : s_keyMap, kDefaultKeyMap, sizeof s_keyMap);
}

void CControllerSettings::Load() {
  const std::string path = FilePath();
  plat::DiskFile file = plat::DiskFile::Open(path, plat::FileAccess::kRead);
  if (!file.IsOpen()) return;
  // One byte more than a file holds, to tell a long file from a good one.
  uint8_t bytes[kControllerSettingsFileSize + 1];
  // A 300-byte file yields at most 237 bytes here, which the decoder's exact size test refuses; a
  // 236-byte one passes.
  const int64_t got = file.Read(bytes, sizeof bytes);
  file.Close();
  if (got < 0 || !LoadFromBytes(bytes, static_cast<size_t>(got)))
    plat::Log("controller settings: '%s' is not %zu bytes; kept the settings in use",
              plat::PrintableName(path).c_str(), kControllerSettingsFileSize);
}

bool CControllerSettings::LoadFromBytes(const uint8_t* data, size_t size) {
  ControllerSettingsFile f;
  if (!DecodeControllerSettingsFile(data, size, &f)) return false;
  // Each group stands or falls alone: one bad mask brings back all 16 default masks but leaves the
  // file's key map and sensitivity in use.
  if (MasksUsable(f.padMasks)) {
    std::memcpy(s_padMasks, f.padMasks, sizeof s_padMasks);
  } else {
    plat::Log("controller settings: a pad button mask is out of range; using the default masks");
    SetDefaultPadMasks();
  }
  if (KeyMapUsable(f.keyMap)) {
    std::memcpy(s_keyMap, f.keyMap, sizeof s_keyMap);
  } else {
    plat::Log("controller settings: a key code is out of range; using the default key map");
    // Copied straight into s_keyMap, the same target as a good map; SetDefaultKeyMap would choose
    // the saved map while a temporary one is installed.
    std::memcpy(s_keyMap, kDefaultKeyMap, sizeof s_keyMap);
  }
  if (IsUsableSensitivity(f.sensitivity)) {
    s_mouseSensitivity = f.sensitivity;
  } else {
    plat::Log("controller settings: the mouse sensitivity is not a usable number; using 1.0");
    s_mouseSensitivity = 1.0f;
  }
  // Any non-zero byte counts as on, so the members hold only 0 or 1 after a load.
  s_xinputEnabled = f.xinputPad ? 1 : 0;
  s_camControlSteering = f.camControlSteering ? 1 : 0;
  s_lockMovementDir = f.lockMovementDir ? 1 : 0;
  return true;
}

bool CControllerSettings::Save() {
  ControllerSettingsFile f{};
  std::memcpy(f.padMasks, s_padMasks, sizeof f.padMasks);
  // The player's own map, never a minigame's.
  std::memcpy(f.keyMap, s_tempMapInstalled ? s_savedKeyMap : s_keyMap, sizeof f.keyMap);
  f.sensitivity = s_mouseSensitivity;
  f.xinputPad = IsPadXInput(kPrimaryPad) ? 1 : 0;
  f.camControlSteering = s_camControlSteering;
  f.lockMovementDir = s_lockMovementDir;
  uint8_t bytes[kControllerSettingsFileSize];
  EncodeControllerSettingsFile(f, bytes);
  const std::string folder = plat::SaveFolder();
  // The folder must exist before the file can be written, so a failure there skips the write.
  if (!plat::EnsureFolder(folder) || !plat::WriteFileAtomic(FilePath(), bytes, sizeof bytes)) {
    plat::Log("controller settings: could not write '%s'", plat::PrintableName(FilePath()).c_str());
    return false;
  }
  return true;
}

// Returns a pointer to the live array, not a copy, so later map changes show through it. With a
// temporary map installed, the player's own map is given when forced or while the front end is
// active, and the temporary one otherwise.
const int32_t* CControllerSettings::GetActiveButtonMap(bool force) {
  if (!s_tempMapInstalled) return s_keyMap;
  return (force || svc::Hud().IsFrontEndActive()) ? s_savedKeyMap : s_keyMap;
}

// `codes` must hold 25 entries and must not be s_keyMap itself, since memcpy does not allow
// overlap. The map in use is copied first because TransferKeyMapState needs both the old and the
// new one after s_keyMap has been overwritten.
void CControllerSettings::SetButtonMap(const int32_t codes[kKeyMapActions]) {
  int32_t old[kKeyMapActions];
  std::memcpy(old, s_keyMap, sizeof old);
  // A second temporary map must not overwrite the player's own.
  if (!s_tempMapInstalled) std::memcpy(s_savedKeyMap, s_keyMap, sizeof s_savedKeyMap);
  std::memcpy(s_keyMap, codes, sizeof s_keyMap);
  s_tempMapInstalled = 1;
  if (!IsPadXInput(kPrimaryPad)) TransferKeyMapState(old, s_keyMap);
}

void CControllerSettings::RestoreButtonMap() {
  if (!s_tempMapInstalled) return;
  // Must run before the copy below, while s_keyMap still holds the temporary map that is being
  // left.
  if (!IsPadXInput(kPrimaryPad)) TransferKeyMapState(s_keyMap, s_savedKeyMap);
  s_tempMapInstalled = 0;
  std::memcpy(s_keyMap, s_savedKeyMap, sizeof s_keyMap);
}

// Raises the sensitivity to at least x and keeps the former value: from 0.5, a push of 1.0 gives
// 1.0 and the pop returns 0.5. There is one saved slot, so pushes do not nest.
void CControllerSettings::PushMinimumSensitivity(float x) {
  s_savedSensitivity = s_mouseSensitivity;
  if (s_mouseSensitivity < x) s_mouseSensitivity = x;
}

void CControllerSettings::PopMinimumSensitivity() {
  // Nothing pushed: the sensitivity must not become the -1 marker.
  if (s_savedSensitivity < 0.0f) return;
  s_mouseSensitivity = s_savedSensitivity;
  // Back to the marker, so a second pop changes nothing.
  s_savedSensitivity = -1.0f;
}

// As the record is built at start. The masks start at their defaults too, so
// a gamepad works before any file or controls screen has set them.
void ResetControllerSettingsState() {
  CControllerSettings::SetDefaultPadMasks();
  // Both maps are written directly, because SetDefaultKeyMap would reach only one of them,
  // depending on the flag.
  std::memcpy(CControllerSettings::s_keyMap, kDefaultKeyMap, sizeof kDefaultKeyMap);
  std::memcpy(CControllerSettings::s_savedKeyMap, kDefaultKeyMap, sizeof kDefaultKeyMap);
  CControllerSettings::s_tempMapInstalled = 0;
  CControllerSettings::s_mouseSensitivity = 1.0f;
  CControllerSettings::s_savedSensitivity = -1.0f;
  CControllerSettings::s_xinputEnabled = 1;
  CControllerSettings::s_camControlSteering = 0;
  CControllerSettings::s_lockMovementDir = 0;
}
