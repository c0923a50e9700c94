#pragma once
// The HUD's one-frame text board (kind 42): eight lines that callers fill
// every frame with a key and up to three arguments; each filled line prints
// in its fixed text style and is emptied again. And the tattoo parlour's
// host component (kind 19), whose screen the clothing code owns.
#include <cstdint>

#include "hud/hud_component.h"

constexpr int kHudTextLineCount = 8;
constexpr int kHudTextArgCount = 3;
constexpr int kHudTextKeySize = 128;

enum HUDScriptTextArgType : int32_t {
  kHudArgInteger = 1,
  kHudArgNumber = 2,
  kHudArgKey = 3,
  kHudArgString = 4,
};

struct HUDScriptTextArg {
  int32_t type = 0;
  union Value {
    int32_t integer;
    float number;
    char key[kHudTextKeySize];
    char16_t text[kHudTextKeySize];
    uint8_t bytes[256];
  } value{};
};
static_assert(sizeof(HUDScriptTextArg) == 260);

// Copies at most 127 characters (units) and terminates.
void CopyHudKey(char* dest, const char* key);
void CopyHudString(char16_t* dest, const char16_t* text);

struct HUDTextLine {
  int32_t argCount = 0;
  HUDScriptTextArg args[kHudTextArgCount];
  char key[kHudTextKeySize] = {};
};
static_assert(sizeof(HUDTextLine) == 912);

class HUDText final : public HUDComponent {
 public:
  // An empty or null key empties the line; else the key is kept only while
  // the line is free (the first caller in a frame wins). Returns the key.
  const char* SetLine(int line, const char* key);
  void AddNumberArg(int line, float value);
  void AddKeyArg(int line, const char* key);
  void AddStringArg(int line, const char16_t* text);
  void ClearAll();
  void Reset() override;
  void Render() override;

  const HUDTextLine& Line(int line) const { return lines_[line]; }

 private:
  HUDScriptTextArg* NewArg(int line);
  void PrintLine(int line);
  HUDTextLine lines_[kHudTextLineCount];
};

// A shop screen (barber, clothing store, tattoo parlour); the clothing
// catalogue makes them, the HUD components own them.
class HUDShopScreen {
 public:
  virtual ~HUDShopScreen() = default;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Render() = 0;
  virtual bool IsOpen() const = 0;
};

class HUDTattoo final : public HUDComponent {
 public:
  ~HUDTattoo() override;
  void Open() override;
  void Close() override;
  void Render() override;
  HUDShopScreen* GetImpl() const { return impl_; }
  // Deletes the screen held before.
  void SetImpl(HUDShopScreen* screen);

 private:
  HUDShopScreen* impl_ = nullptr;
};
