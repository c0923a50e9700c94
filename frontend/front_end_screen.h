#pragma once
// The base of the 24 menu screens, their factory in index order, and the
// front end's screen switching and layout loading.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/text_archive.h"

constexpr int kFrontEndScreenCount = 24;
constexpr int kBackgroundScreen = 9;

enum FrontEndScreenType : int32_t {
  kScreenStartMenu = 0,
  kScreenSelectMenu = 1,
  kScreenBackgroundMenu = 2,
  kScreenGameTitleMenu = 3,
  kScreenOtherMenu = 4,
};

class FrontEndScreen : public IArchivable {
 public:
  ~FrontEndScreen() override = default;
  // Reads "Description" (the title's text key, at most 31 characters) and
  // "Screen Type".
  void Load(Archive& archive) override;
  void Save(Archive&) override {}
  virtual void Open() {}
  virtual void Close() {}
  virtual bool Update() { return false; }
  virtual void Render() {}

  char descriptionName[32] = {};
  HashID description = 0;
  int32_t screenType = -1;
};

// The screens' makers, which frontend/screens installs; a screen without one
// is not made.
using FrontEndScreenCreator = FrontEndScreen* (*)();
void SetFrontEndScreenCreator(int index, FrontEndScreenCreator creator);
FrontEndScreen* CreateFrontEndScreen(int index);
// The screen's section name, "INVALID" above 23.
const char* GetFrontEndScreenName(int index);

// The 24 screens, made once; then the layouts read.
void CreateFrontEndScreens();
FrontEndScreen* GetFrontEndScreen(int index);
// Closes the current screen, opens `index`; -1 changes nothing.
bool SwitchFrontEndScreen(int index);
int GetCurrentFrontEndScreen();
HashID GetCurrentScreenDescription();
// The language's layout file: the `FrontEnd` record, then each screen's
// section. A missing file leaves everything as it was.
void LoadFrontEndLayouts();
void ResetFrontEndScreens();
