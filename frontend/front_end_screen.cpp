/*
 * Keeps a table of menu screen objects by index and moves the front end from one to another.
 * Creators are installed by index first, CreateFrontEndScreens then builds the objects, and
 * LoadFrontEndLayouts fills them from the text file of the current language, so the calls are
 * needed in that order. The index of the open screen lives in CurrentFrontEnd(), not here;
 * switching and the description lookup both go through it.
 */
#include "frontend/front_end_screen.h"

#include <cstring>

#include "app/core/preferences.h"
#include "frontend/front_end.h"
#include "frontend/front_end_layout.h"

namespace {
struct ScreenState {
  FrontEndScreen* screens[kFrontEndScreenCount] = {};
};
ScreenState g_screens;
}  // namespace

void FrontEndScreen::Load(Archive& archive) {
  char text[64] = {};
  if (archive.ReadString(text, sizeof text, "Description")) {
    // A longer key keeps its first 31 characters.
    const size_t n = strnlen(text, sizeof descriptionName - 1);
    // The hash is taken from the shortened name, so a 40-character key hashes as its first 31
    // characters.
    std::memcpy(descriptionName, text, n);
    descriptionName[n] = 0;
    description = ComputeNameHash(descriptionName);
  }
  if (archive.ReadString(text, sizeof text, "Screen Type"))
    screenType = FrontEndMenuTypeIndex(text);
}

namespace {
FrontEndScreenCreator g_creators[kFrontEndScreenCount] = {};
}  // namespace

void SetFrontEndScreenCreator(int index, FrontEndScreenCreator creator) {
  if (index >= 0 && index < kFrontEndScreenCount) g_creators[index] = creator;
}

FrontEndScreen* CreateFrontEndScreen(int index) {
  if (index >= 0 && index < kFrontEndScreenCount && g_creators[index]) return g_creators[index]();
  return nullptr;
}

const char* GetFrontEndScreenName(int index) {
  // Factory order: the layout file's sections are read in it.
  static const char* const kNames[kFrontEndScreenCount] = {
      "Load",        "Inventory",  "Stats",       "Upgrades",       "Controls",
      "Options",     "PhotoAlbum", "Message",     "Save",           "Background",
      "Restart",     "Tasks",      "Map",         "Status",         "YearBook",
      "Story",       "FEBiology",  "FEGeography", "FESaveAmbrose",  "ExitGameToMenu",
      "AttractMode", "WarnReload", "QuitGame",    "DisplaySettings"};
  return index >= 0 && index < kFrontEndScreenCount ? kNames[index] : "INVALID";
}

void CreateFrontEndScreens() {
  // Slots already filled are skipped, so a second call keeps the existing screens and their loaded
  // layout.
  for (int i = 0; i < kFrontEndScreenCount; ++i)
    if (!g_screens.screens[i]) g_screens.screens[i] = CreateFrontEndScreen(i);
}

FrontEndScreen* GetFrontEndScreen(int index) {
  return index >= 0 && index < kFrontEndScreenCount ? g_screens.screens[index] : nullptr;
}

bool SwitchFrontEndScreen(int index) {
  if (index == -1) return false;
  // The old screen closes while currentScreen still names it, and the new one opens after the
  // change, so both hooks see their own index. An index without a screen is still stored and still
  // returns true.
  if (FrontEndScreen* s = GetFrontEndScreen(CurrentFrontEnd().currentScreen)) s->Close();
  CurrentFrontEnd().currentScreen = index;
  FrontEndScreen* next = GetFrontEndScreen(index);
  if (next) next->Open();
  return true;
}

int GetCurrentFrontEndScreen() { return CurrentFrontEnd().currentScreen; }

HashID GetCurrentScreenDescription() {
  const FrontEndScreen* s = GetFrontEndScreen(CurrentFrontEnd().currentScreen);
  return s ? s->description : 0;
}

void LoadFrontEndLayouts() {
  const int language = CPreferences::s_record.textLanguage;
  const char* name = language == kLanguageJapanese  ? "Config\\hdt\\Frontenj.HDT"
                     : language == kLanguageRussian ? "Config\\hdt\\Frontenr.HDT"
                                                    : "Config\\hdt\\Frontend.HDT";
  TextFileArchive* archive = OpenFileArchive(name, 0);
  if (!archive) return;
  archive->LoadObject(&g_FrontEndRecord, "FrontEnd");
  for (int i = 0; i < kFrontEndScreenCount; ++i)
    archive->LoadObject(g_screens.screens[i], GetFrontEndScreenName(i));
  CloseFileArchive(archive);
}

void ResetFrontEndScreens() {
  // The loop takes references so that the slots themselves become null. The creators stay
  // installed, so CreateFrontEndScreens can build the set again.
  for (FrontEndScreen*& s : g_screens.screens) {
    delete s;
    s = nullptr;
  }
  g_screens = ScreenState{};
  g_FrontEndRecord = FrontEnd{};
}
