#pragma once
// The tutorial hint box (kind 40): one text key in the tutorial style over a
// translucent dark box, for a time or until replaced. It also owns the hint
// keys the loading screen draws from.
#include <cstdint>

#include "hud/hud_component.h"

constexpr int kTutorialKeyCount = 72;
// The hint keys, in table order.
extern const char* const kTutorialKeys[kTutorialKeyCount];
// A random hint key: the last one only when the random value is at its top.
const char* GetRandomTutorialKey();

class HUDTutorial final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 24;
  static constexpr int kKeySize = 16;

  HUDTutorial() { HUDTutorial::Reset(); }
  void LoadBinary(HtbArchive& archive) override;
  void Reset() override;
  void Render() override;
  void Close() override { showInLetterbox = false; }

  // A key longer than 15 characters is cut; an empty or null key clears
  // the hint without a sound.
  void ShowMessage(const char* key);
  // A negative time shows the hint until it is replaced or cleared.
  void SetDuration(int32_t ms);
  bool ShowsInLetterbox() const { return showInLetterbox; }

  char key[kKeySize] = {};
  int32_t elapsed = 0;
  int32_t duration = -1;
  float box[4] = {};
  bool showInLetterbox = false;
  // Both halve, once, the first time a hint is drawn in Russian or Japanese.
  float textScale[2] = {1.0f, 1.0f};
  // What the last draw laid down: the box (left, top, right, bottom).
  float lastBox[4] = {};
};
