#pragma once
// The controller settings: which gamepad mask each logical button reads, the
// key map (one input code per game action), the mouse sensitivity and the
// control options, kept in the "ControllerSettings" file in the save folder.
#include <cstddef>
#include <cstdint>

constexpr int kLogicalPadButtons = 16;
constexpr int kKeyMapActions = 25;
constexpr size_t kControllerSettingsFileSize = 236;
constexpr const char* kControllerSettingsFileName = "ControllerSettings";
// Input codes: keys below 256, then the mouse, then controller objects.
constexpr int32_t kFirstMouseCode = 256;
constexpr int32_t kFirstControllerCode = 266;
// Five controllers of at most 100 codes each.
constexpr int32_t kInputCodeLimit = kFirstControllerCode + 5 * 100;

extern const int32_t kDefaultPadMasks[kLogicalPadButtons];
extern const int32_t kDefaultKeyMap[kKeyMapActions];

// The file's fields, little-endian on disk.
struct ControllerSettingsFile {
  int32_t padMasks[kLogicalPadButtons];
  int32_t keyMap[kKeyMapActions];
  float sensitivity;
  uint8_t xinputPad;
  uint8_t camControlSteering;
  uint8_t lockMovementDir;
};

// False (and *out untouched) unless the bytes are exactly one file. Fields
// are taken as they are; CControllerSettings::Load checks them.
bool DecodeControllerSettingsFile(const uint8_t* data, size_t size, ControllerSettingsFile* out);
void EncodeControllerSettingsFile(const ControllerSettingsFile& in,
                                  uint8_t out[kControllerSettingsFileSize]);

class CControllerSettings {
 public:
  static void SetDefaultPadMasks();
  // Into the map in use: the saved map while a temporary one is installed.
  static void SetDefaultKeyMap();
  // A missing file, or one of another size, changes nothing. Bad masks, key
  // codes or sensitivity fall back to their defaults.
  static void Load();
  // The same from bytes in memory; false (nothing changed) unless exactly one file.
  static bool LoadFromBytes(const uint8_t* data, size_t size);
  // False when the file could not be written; the old file then stays.
  static bool Save();
  static const int32_t* GetActiveButtonMap(bool force);
  static void SetButtonMap(const int32_t codes[kKeyMapActions]);
  static void RestoreButtonMap();
  static void PushMinimumSensitivity(float x);
  static void PopMinimumSensitivity();

  static int32_t s_padMasks[kLogicalPadButtons];
  static int32_t s_keyMap[kKeyMapActions];
  static int32_t s_savedKeyMap[kKeyMapActions];
  static uint8_t s_tempMapInstalled;
  static float s_mouseSensitivity;
  static float s_savedSensitivity;  // -1 when none is saved
  static uint8_t s_xinputEnabled;
  static uint8_t s_camControlSteering;
  static uint8_t s_lockMovementDir;
};

// True when a sensitivity from outside can be used.
bool IsUsableSensitivity(float value);
void ResetControllerSettingsState();
