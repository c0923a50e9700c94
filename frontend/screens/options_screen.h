#pragma once
// The options screen: three pages of rows (audio, display, miscellaneous)
// chosen by a category bar; each row reads its value from the preferences
// or the audio manager, changes it live while edited and restores it when
// the edit is cancelled.
#include <cstdint>

#include "app/core/name_hash.h"
#include "frontend/front_end_screen.h"
#include "frontend/list_window.h"

enum COptionKind : uint8_t { kOptionStepped = 1, kOptionOwnInput = 2 };

class COption {
 public:
  COption(uint8_t kind, const char* label) : kind(kind), label(ComputeNameHash(label)) {}
  virtual ~COption() = default;
  virtual void Refresh() {}
  virtual void Draw(float x, float y, float dataOffset, bool selected, bool editing);
  virtual void Confirm() {}
  virtual void Apply() {}
  virtual void BeginEdit() {}
  virtual void CancelEdit() {}
  // Kind 1: left (false) or right (true); whether the value changed.
  virtual bool Change(bool /*right*/) { return false; }
  // Kind 2.
  virtual void HandleInput() {}
  // The value's text; empty for a row without one.
  virtual void ValueText(char16_t* out, int size) const;

  uint8_t kind;
  HashID label;
};

// Music 1, speech 2, effects 4 of the audio manager, 0..10.
class CVolumeOption : public COption {
 public:
  CVolumeOption(const char* label, int32_t level, int soundDown, int soundUp)
      : COption(kOptionOwnInput, label), levelKind(level), down(soundDown), up(soundUp) {}
  void BeginEdit() override;
  void CancelEdit() override;
  void Confirm() override;
  void HandleInput() override;
  void ValueText(char16_t* out, int size) const override;
  int32_t levelKind;
  int down, up;
  int32_t remembered = 0;
  uint8_t previewPlaying = 0;
};

class CAudioOutputOption : public COption {
 public:
  CAudioOutputOption() : COption(kOptionStepped, "AUDOP") {}
  void Refresh() override;
  void BeginEdit() override;
  void CancelEdit() override;
  bool Change(bool right) override;
  void ValueText(char16_t* out, int size) const override;
  uint8_t value = 1, remembered = 1;

 private:
  void Store();
};

class CBrightnessOption : public COption {
 public:
  CBrightnessOption() : COption(kOptionOwnInput, "DISPB") {}
  void Refresh() override;
  void BeginEdit() override;
  void CancelEdit() override;
  void HandleInput() override;
  void ValueText(char16_t* out, int size) const override;
  static int16_t LevelOf(int32_t brightness);
  static int32_t BrightnessOf(int16_t level);
  int16_t level = 0, remembered = 0;
  uint8_t changing = 0;
};

// Subtitles, invert camera, vibration: right on, left off.
class COnOffOption : public COption {
 public:
  COnOffOption(const char* label, uint8_t* flag) : COption(kOptionStepped, label), flag(flag) {}
  void Refresh() override { value = *flag; }
  void BeginEdit() override { remembered = value; }
  void CancelEdit() override;
  bool Change(bool right) override;
  void ValueText(char16_t* out, int size) const override;
  uint8_t* flag;
  uint8_t value = 0, remembered = 0;
};

class CVibrationOption final : public COnOffOption {
 public:
  CVibrationOption();
  void Apply() override;
  bool Change(bool right) override;
};

class CResetToDefaultsOption final : public COption {
 public:
  CResetToDefaultsOption() : COption(kOptionOwnInput, "DISDEF") {}
  void BeginEdit() override { choice = 1; }
  void HandleInput() override;
  void Confirm() override;
  void Draw(float x, float y, float dataOffset, bool selected, bool editing) override;
  int32_t choice = 1;  // 0 "FEM_YES", 1 "FEM_NO"
};

class FEOptions final : public FrontEndScreen {
 public:
  FEOptions();
  ~FEOptions() override;
  void Load(Archive& archive) override;
  void Open() override;
  void Close() override;
  bool Update() override;
  void Render() override;
  void RefreshAll();
  void ApplyAll();
  int Page() const { return categories.GetSelected(); }
  COption* Row(int page, int row) const;

  CVolumeOption music{"VOLMSC", 1, 9, 10};
  CVolumeOption effects{"VOLSFX", 4, 5, 6};
  CVolumeOption speech{"VOLSPEECH", 2, 7, 8};
  CAudioOutputOption audioOutput;
  CBrightnessOption brightness;
  COnOffOption subtitles;
  COnOffOption invertCamera;
  CVibrationOption vibration;
  CResetToDefaultsOption reset;
  COption* pages[3][10] = {};
  uint8_t rowCounts[3] = {};
  int32_t row = 0;
  uint8_t editing = 0;
  float textX = 0.0f, textY = 0.0f, dataOffset = 0.0f, spacing = 0.0f;
  FESelectionListWindowT<3> categories;
};
// The volumes and preferences the screen edits go to the settings store
// ("user/Options/..."), written once; false when the store cannot be written.
bool WriteOptionsToSettings();
// At start, after the defaults: what an earlier session wrote there. A value
// out of its row's range is logged and the default kept.
void ReadOptionsFromSettings();
// The open options screen, which the rows and the loaded save block ask.
FEOptions* GetOptionsScreen();
