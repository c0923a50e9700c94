#pragma once
// The answers the HUD and the front end give the rest of the game.
#include "frontend/front_end.h"
#include "hud/hud_state.h"
#include "services/hud_service.h"

class HudProvider : public HudService {
 public:
  // The renderer asks:
  const char16_t* LookupText(const char* key) override;
  void PostTextLine(int line, const char* key) override;
  void SetMessageLine(const char* key, uint32_t ms) override;
  void LoadConversationTable(const char* name) override;
  void UnloadConversationTable() override;
  void ShowPromptText(const char* key) override;
  // The player's balance meter: its angle and its full width (the maximum angle).
  bool BalanceMeter(float* offset, float* width) override;
  bool IsFrontEndActive() override;
  // The front-end conditions ask:
  bool FrontEndActive(bool* active, uint32_t* lastChangeMs) override;

  const char* LookupPlainText(const char* key) override;
  // The HUD conditions ask:
  bool HudComponentVisible(int32_t kind) override;
  // The physical-state tracks' struggle-button prompt:
  void ShowStruggleButton(int32_t button, const char* text, int32_t mode,
                          const uint8_t* flags) override;
  void HideStruggleButton() override;
  // The weapon inventory's and the pickups' notices:
  void InventoryMessage(int32_t model, int32_t oldCount, int32_t newCount, bool force) override;
  void PickupCannotCarry(int32_t model) override;
  void ShowPickupItem(int32_t model) override;
  void ShowClothingNotice(int32_t slot, uint32_t piece) override;
  // The store scripts' offers, to the open screens; the screens made with the catalogue.
  void AddClothingStoreItem(int32_t slot, uint32_t item, int32_t price) override;
  void AddBarberShopItem(int32_t group, uint32_t hair, int32_t price) override;
  void SetBarberShopGroupName(int32_t group, uint32_t name) override;
  void AddTattooStoreItem(int32_t arm, int32_t position, uint32_t tattoo, int32_t price,
                          int32_t feedback) override;
  void RenewShopScreens() override;
  // The peds ask, as the player's money changes:
  void RefreshMoneyDisplay() override;
  // A mission's end stops its countdown.
  void StopMissionTimer() override;
  // The save manager counted the gallery's photos.
  void SetHudPhotoCount(int32_t count) override;

  // The audio manager asks:
  bool FrontEndPaused() override;
  // The stick track asks, of the controls the player set:
  bool CameraSteeringOption() override;
  bool LockMovementDirOption() override;
  // The front end's list windows ask:
  const NiTexture* ButtonIcon(int32_t button) override;
  const NiTexture* HudIcon(int32_t slot) override;
  const NiTexture* RadarIconSprite(int32_t icon) override;
  // The inventory and photo album screens ask:
  const NiTexture* ItemIcon(int32_t model) override;
  bool AlbumRefreshCount(bool createIfMissing) override;
  bool AlbumScrollTo(int32_t first) override;
  bool AlbumSelectPhoto(int32_t index) override;
  bool AlbumDeletePhoto(int32_t index) override;
  void AlbumUnloadThumbnails() override;
  void AlbumUnloadAll() override;
  int32_t AlbumPhotoCount() override;
  int32_t AlbumSelected() override;
  int32_t AlbumWindowStart() override;
  const NiTexture* AlbumLargePicture() override;
  const NiTexture* AlbumThumbnail(int32_t entry) override;
  void CreatePhotoTexture() override;
  void ReleasePhotoTexture() override;
  // The map screen asks:
  int32_t RadarViewMode() override;
  void SetRadarViewMode(int32_t mode) override;
  bool RadarHidesMapTitle() override;
  void RadarClearCategories() override;
  void SetIgnoreTargeting(bool on) override;
  void RadarShowCategory(int32_t category) override;
  void RadarRefresh() override;
  void DrawRadarMap() override;
  void EndRadarHighlight() override;
  void SetRadarVisible(bool on) override;
  const NiTexture* ControlIcon(int32_t button, int32_t device, bool* generic) override;

  // The game clock asks:
  bool ClockStoppingHudVisible() override;

  // The missions ask:
  void LoadMissionText(const char* file, int32_t textSlot) override;
  // The completion message is the minigames' own banner.
  bool CompletionMessageShowing() override;
  void ShowCompletionMessage(const char* key, const char* text) override;
  bool CompletionMessageAllowsContinue() override;
  void PrintBigScriptText(const char* key, float seconds) override;
  // The collectibles' count message and the story tracks' text line:
  void PrintSmallScriptText(const char* key, float seconds, int32_t a, int32_t b) override;
  void ShowScriptTextLine(const char* key, float seconds) override;

  // The radar's blips, areas, legend and tiles:
  void MapLoadScene(const CVector& position) override;
  void MapReset() override;
  void RemoveBlips(int32_t kind, int32_t index) override;
  void ClearBlips() override;
  void RefreshRadarForChapter() override;
  int32_t AddCollectibleBlip(int32_t objectHandle, uint32_t nameKey, int32_t sprite) override;
  void SetBlipSize(int32_t blip, float size) override;
  void RemoveBlip(int32_t blip) override;
  int32_t AddPedBlip(int32_t pedHandle, int32_t icon) override;
  bool HasPedBlip(int32_t pedHandle) override;
  void SetLegendEntry(int32_t entry, bool on) override;
  int32_t RadarAreaCodeAt(const CVector& point) override;
  void RefreshRadarMapMode(int32_t chapter) override;
  bool BlipPosition(int32_t blip, CVector& out) override;
  void RequestWorldMarker(uint8_t kind, const CVector& at, float size, float angle) override;

  // The text system's parameters and formatting:
  void PushTextParamInt(int32_t value) override;
  void PushTextParamFloat(float value) override;
  void PushTextParamKey(const char* key) override;
  void PushTextParamText(const char* text) override;
  void PrintAtPresetPosition(const char16_t* text) override;
  void DrawText(const char* key, float x, float y, uint8_t r, uint8_t g, uint8_t b,
                uint8_t a) override;
  void RepushTextParams() override;
  bool FormatText(const char* key, char* buffer, int32_t size) override;

  // The save manager's boxes and questions:
  void ClearSaveScreen() override;
  void ShowSaveMessageBox(const char* textKey, const char* promptKey) override;
  void ShowSaveQuestion(const char* questionKey, bool yes, const char* message,
                        const char* promptKey) override;
  bool MenuUpPressed() override;
  bool MenuDownPressed() override;
  bool MenuConfirmPressed() override;
  void FormatSaveMessage(const char* body, const char* titleKey, int32_t number, char* out,
                         int32_t size) override;

  // The missions' two-button question:
  void OpenQuestion(const CMissionSlot* slot, const char* text, const char* buttons) override;
  int32_t QuestionAnswer(const CMissionSlot* slot) override;
  bool QuestionOnScreen(const CMissionSlot* slot) override;
  void CloseQuestion(const CMissionSlot* slot) override;
  bool PausedForQuestion() override;

  // The weapon selector's choice, lock and wheel:
  bool FocusWeapon(int32_t* model) override;
  void SelectHudWeapon(int32_t weapon) override;
  void RefreshWeaponList() override;
  void SetWeaponListRubberBandBall() override;
  bool WeaponHudLocked() override;
  bool WeaponWheelOpen() override;
  void ShowPunishmentMessage(const char* key, int32_t points, bool force) override;
  // The mission triggers' blips:
  int32_t AddCoordBlip(int32_t kind, const CVector& at, int32_t icon, uint8_t option,
                       int32_t mission) override;
  void SetBlipCanSee(int32_t blip, bool on) override;
  // The tutorial box:
  bool TutorialBoxBusy() override;
  void ShowTutorialBox(const char* key, bool evenWhenHidden) override;
  void ResetTutorialBox() override;
  void SecondaryBarPeds(CEntity** first, CEntity** second) override;
  // The button history, for the action-tree track:
  bool ButtonHistoryActive() override;
  void HighlightButtonHistory(int32_t button, int32_t value) override;
  void AddToButtonHistory(int32_t row, int32_t button, int32_t value) override;
  // The HUD tracks:
  void SetHudComponentVisible(int32_t kind, bool on) override;
  void SetHudComponentFlashing(int32_t kind, bool on) override;
  void SetMoneyFlash(bool on) override;
  void FlashRadarBlipsWithIcon(int32_t icon) override;
  void CloseWeaponWheel(bool select) override;
  void SetTagShape(int32_t shape) override;
  void ClearBigScriptText() override;

  // The registration makes this provider's state the HUD's and the front
  // end's own.
  // The tracks' blips, save menu and photo viewfinder (hud/hud_provider_tracks.cpp):
  int32_t AddTrackEntityBlip(int32_t kind, int32_t handle, int32_t display, int32_t icon) override;
  int32_t AddTrackCoordBlip(int32_t kind, const CVector& at, int32_t display, int32_t icon,
                            bool flag) override;
  void OpenSaveMenu() override;
  void SetCameraIris(float size) override;
  float CameraIris() override;
  void SetViewfinderMode(int32_t mode) override;
  int32_t ViewfinderMode() override;
  void SetPictureFreeze(bool on) override;
  bool PictureFreeze() override;
  bool PhotoViewShown() override;
  bool HudFrozen() override;
  void RequestPhotoShutter() override;
  void ShowPhotoZoom(float level) override;
  void ExitPhotoMode() override;

  // The story's tracks, the missions, the save block and the task list
  // (hud/hud_provider_story.cpp):
  void ShowSubtitle(const char* key, int32_t ms, const int32_t* box4, const float* text2,
                    const uint8_t* rgba) override;
  void HideSubtitleBox() override;
  void ShowMissionTitle(const char* key, float seconds, float fadeSeconds) override;
  float FadeAmount() override;
  void RefreshFrontEndItems() override;
  void DrawTrackText(const char* key, int32_t font, int32_t x, int32_t y, bool style2,
                     bool right) override;
  int32_t MissionRadarIcon(int32_t mission) override;
  bool TaggingDrawingMeasure(float* now, float* before) override;

  void AdoptState() {
    state_.Adopt();
    frontEnd_.Adopt();
  }

 private:
  ProviderState<HudState> state_;
  ProviderState<FrontEndState> frontEnd_;
};

// The text parameters kept for a repeat and the save question's waiting steps.
void ResetHudProviderState();
