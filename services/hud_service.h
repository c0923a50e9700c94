#pragma once
// What the rest of the game asks of the HUD, the radar and the front end (`hud/`, `frontend/`).
// Its provider: hud/hud_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class HudService {
 public:
  virtual ~HudService() = default;

  // Region streaming asks of the map:
  virtual void MapLoadScene(const CVector& /*position*/) {}
  virtual void MapReset() {}

  // The renderer asks, for the message shown when no renderer can be made:
  // The game's text by key; null when there is none.
  virtual const char16_t* LookupText(const char* /*key*/) { return nullptr; }
  // The cheats ask: the rubber-band ball joins the weapon list; their message printed with the
  // default style at the text layer's preset position 0 and drawn.
  virtual void SetWeaponListRubberBandBall() {}
  virtual void PrintAtPresetPosition(const char16_t* /*text*/) {}
  // The message lines ask:
  // The conversations and cutscenes ask: the text table "<name>.bin" of their lines loaded as
  // the conversation table (one of the two resident tables is not read again), and dropped.
  virtual void LoadConversationTable(const char* /*name*/) {}
  virtual void UnloadConversationTable() {}
  // Posts a key to a line of the HUD's text board.
  virtual void PostTextLine(int /*line*/, const char* /*key*/) {}
  // The speech subtitles ask: the key on the message line for that many ms (0: until replaced).
  virtual void SetMessageLine(const char* /*key*/, uint32_t /*ms*/) {}
  // The tracks that buy for money ask: the key shown as the HUD's prompt this frame.
  virtual void ShowPromptText(const char* /*key*/) {}
  // The ground conditions ask: the balance meter's offset and width.
  virtual bool BalanceMeter(float* /*offset*/, float* /*width*/) { return false; }
  // The tagging meter's drawing measure (a rate from its recent strokes) and
  // the value it stored the frame before; false while no tag is drawn.
  virtual bool TaggingDrawingMeasure(float* /*now*/, float* /*before*/) { return false; }

  // The weapon conditions ask: the weapon selection's focus weapon (-1 for none); false while
  // no one knows.
  virtual bool FocusWeapon(int32_t* /*model*/) { return false; }
  // The pads and the user-input manager ask:
  // A front-end screen is open or the pause menu is showing.
  virtual bool IsFrontEndActive() { return false; }

  // The game-completion categories ask:
  // The text of a key as plain 8-bit letters (others as '?'), in a buffer the
  // next call reuses.
  virtual const char* LookupPlainText(const char* /*key*/) { return nullptr; }
  // Objects and prop-anims ask:
  // The radar's blips on an entity of a kind (its pool index or handle) go.
  virtual void RemoveBlips(int32_t /*kind*/, int32_t /*index*/) {}
  // The player's money changed: the money display shows it again.
  virtual void RefreshMoneyDisplay() {}
  // The HUD conditions ask:
  // False for a kind outside 0-47 or a component that does not exist.
  virtual bool HudComponentVisible(int32_t /*kind*/) { return false; }
  // The physical-state tracks ask, of the struggle-button prompt:
  // Shows it with its button, text (at most 255 letters), display mode and three flags, its
  // progress at 0.
  virtual void ShowStruggleButton(int32_t /*button*/, const char* /*text*/, int32_t /*mode*/,
                                  const uint8_t* /*flags*/) {}
  virtual void HideStruggleButton() {}
  // The start screens show the radar.
  virtual void SetRadarVisible(bool /*on*/) {}
  virtual bool WeaponHudLocked() { return false; }
  virtual bool WeaponWheelOpen() { return false; }
  // The photo the camera item took holds the screen.
  virtual bool PictureFreeze() { return false; }

  // The front-end conditions ask:
  // Whether the front end is up and the game time it last changed; false
  // when nobody knows.
  virtual bool FrontEndActive(bool* /*active*/, uint32_t* /*lastChangeMs*/) { return false; }

  // The front end's list windows ask:
  // The icon of a controller button (0 left, 1 right, 2 up, 3 down) for the device in use; null
  // for none.
  virtual const NiTexture* ButtonIcon(int32_t /*button*/) { return nullptr; }
  // The report card asks: a HUD icon by its slot; null for none.
  virtual const NiTexture* HudIcon(int32_t /*slot*/) { return nullptr; }
  // The inventory screen asks: an item or weapon model's icon; null for none.
  virtual const NiTexture* ItemIcon(int32_t /*model*/) { return nullptr; }
  // The photo album screen asks of the album the photo mode keeps (false: nothing done):
  // the gallery's count (made first when asked and missing), the five thumbnails from a photo,
  // the large picture of one, a deletion, and letting its pictures go.
  virtual bool AlbumRefreshCount(bool /*createIfMissing*/) { return false; }
  virtual bool AlbumScrollTo(int32_t /*first*/) { return false; }
  virtual bool AlbumSelectPhoto(int32_t /*index*/) { return false; }
  virtual bool AlbumDeletePhoto(int32_t /*index*/) { return false; }
  virtual void AlbumUnloadThumbnails() {}
  virtual void AlbumUnloadAll() {}
  // The album's counts: photos, the selection and the thumbnails' first photo.
  virtual int32_t AlbumPhotoCount() { return 0; }
  virtual int32_t AlbumSelected() { return 0; }
  virtual int32_t AlbumWindowStart() { return 0; }
  // The large picture and thumbnail `entry` (0-4) as textures; null while not loaded.
  virtual const NiTexture* AlbumLargePicture() { return nullptr; }
  virtual const NiTexture* AlbumThumbnail(int32_t /*entry*/) { return nullptr; }
  // The photo picture the album's loads go through: made, and let go.
  virtual void CreatePhotoTexture() {}
  virtual void ReleasePhotoTexture() {}
  // The map screen asks of the radar's map views: 0 the radar, 1 the framed map, 2 the full map.
  virtual int32_t RadarViewMode() { return 0; }
  virtual void SetRadarViewMode(int32_t /*mode*/) {}
  virtual bool RadarHidesMapTitle() { return false; }
  // The menus ask as they open: the radar's blip highlight ends.
  virtual void EndRadarHighlight() {}
  virtual void DrawRadarMap() {}
  // The task list asks: the radar icon of a mission's blip (-1 for none), and an icon's sprite.
  virtual int32_t MissionRadarIcon(int32_t /*mission*/) { return -1; }
  virtual const NiTexture* RadarIconSprite(int32_t /*icon*/) { return nullptr; }
  // The controls screen asks: the icon of a game button on the keyboard/mouse map (device 0) or the
  // XInput pad (1); *generic when it needs its caption beside it. Null for none.
  virtual const NiTexture* ControlIcon(int32_t /*button*/, int32_t /*device*/, bool* /*generic*/) {
    return nullptr;
  }

  // The world's restart asks:
  // The radar's blips go.
  virtual void ClearBlips() {}

  // The audio manager asks:
  // The front end's pause, select or start menu is up, or its title pending (sounds pause).
  virtual bool FrontEndPaused() { return false; }

  // The game clock asks:
  // A clock-stopping HUD screen (clothing, barber, tattoo) is up.
  virtual bool ClockStoppingHudVisible() { return false; }

  // The store scripts fill the clothing (14), barber (18) and tattoo (19) screens: an item by
  // body slot, a hair style by group, a group's name, a tattoo with the screen's numbers. Names
  // come as name keys.
  virtual void AddClothingStoreItem(int32_t /*slot*/, uint32_t /*item*/, int32_t /*price*/) {}
  virtual void AddBarberShopItem(int32_t /*group*/, uint32_t /*hair*/, int32_t /*price*/) {}
  virtual void SetBarberShopGroupName(int32_t /*group*/, uint32_t /*name*/) {}
  virtual void AddTattooStoreItem(int32_t /*a*/, int32_t /*b*/, uint32_t /*tattoo*/, int32_t /*c*/,
                                  int32_t /*d*/) {}
  // The clothing catalogue was made: the three screens are made afresh for their components.
  virtual void RenewShopScreens() {}

  // The restarts and the missions ask:
  // The completion message is on screen.
  virtual bool CompletionMessageShowing() { return false; }
  // Shows the completion message of a key (with a text under it, or null).
  virtual void ShowCompletionMessage(const char* /*key*/, const char* /*text*/) {}
  // The punishment message of a key with the points given; forced shows it over another.
  virtual void ShowPunishmentMessage(int32_t /*key*/, int32_t /*points*/, bool /*forced*/) {}

  // The player commands ask:
  // The health component's ignore-targeting flag.
  virtual void SetIgnoreTargeting(bool /*on*/) {}
  // The weapon HUD's selection.
  virtual void SelectHudWeapon(int32_t /*weapon*/) {}
  // The player's weapon inventory tells: a count changed from `oldCount` to `newCount` (`force`
  // shows it even without an increase), and the weapon list is to be built again.
  virtual void InventoryMessage(int32_t /*model*/, int32_t /*oldCount*/, int32_t /*newCount*/,
                                bool /*force*/) {}
  virtual void RefreshWeaponList() {}

  // The stick track asks, of the options:
  virtual bool CameraSteeringOption() { return false; }
  virtual bool LockMovementDirOption() { return false; }

  // The mission commands ask:
  // The radar shows the new chapter's map.
  virtual void RefreshRadarForChapter() {}

  // The collectibles ask:
  // The small script text of a key with its two numbers, shown for that many seconds.
  virtual void PrintSmallScriptText(const char* /*key*/, float /*seconds*/, int32_t /*a*/,
                                    int32_t /*b*/) {}
  // A radar blip on a collectible's object; its handle, 0 for none.
  virtual int32_t AddCollectibleBlip(int32_t /*objectHandle*/, uint32_t /*nameKey*/,
                                     int32_t /*sprite*/) {
    return 0;
  }
  virtual void SetBlipSize(int32_t /*blip*/, float /*size*/) {}
  virtual void RemoveBlip(int32_t /*blip*/) {}
  // The allies ask: a shown radar blip on a ped (its pool handle) with an icon; -1 for none.
  virtual int32_t AddPedBlip(int32_t /*pedHandle*/, int32_t /*icon*/) { return -1; }
  // Some blip that follows a ped (by its pool handle) shows it.
  virtual bool HasPedBlip(int32_t /*pedHandle*/) { return false; }
  // An entry of the map's legend shown or hidden.
  virtual void SetLegendEntry(int32_t /*entry*/, bool /*on*/) {}

  // The save block and the save manager ask:
  // The first radar area 2..63 holding the point; 0 for area 31 or none.
  virtual int32_t RadarAreaCodeAt(const CVector& /*point*/) { return 0; }
  // A loaded game: the front end's items, and the radar's map mode for its chapter, refreshed.
  virtual void RefreshFrontEndItems() {}
  virtual void RefreshRadarMapMode(int32_t /*chapter*/) {}

  // The save manager asks of the front end and the HUD:
  virtual void ClearSaveScreen() {}
  // A box around the text key at the virtual screen's (320, 120), with the prompt key below it
  // when not null.
  virtual void ShowSaveMessageBox(const char* /*textKey*/, const char* /*promptKey*/) {}
  // The start-up question with YES/NO (yes highlighted when `yes`), the error message and its
  // prompt beneath.
  virtual void ShowSaveQuestion(const char* /*questionKey*/, bool /*yes*/, const char* /*message*/,
                                const char* /*promptKey*/) {}
  // The question's menu moves, and its confirm: with no front end to answer, the question is
  // taken as confirmed at once.
  virtual bool MenuUpPressed() { return false; }
  virtual bool MenuDownPressed() { return false; }
  virtual bool MenuConfirmPressed() { return true; }
  // The body text key formatted with the title key as its string parameter (and the number for
  // "ERR_FULL"); unformatted, the body key itself.
  virtual void FormatSaveMessage(const char* body, const char* /*titleKey*/, int32_t /*number*/,
                                 char* out, int32_t size) {
    int32_t n = 0;
    for (; body && body[n] && n + 1 < size; ++n) out[n] = body[n];
    if (size > 0) out[n] = 0;
  }
  // The HUD photo album's count.
  virtual void SetHudPhotoCount(int32_t /*count*/) {}

  // The missions ask of the HUD, the radar, the text system and the front end
  // (CompletionMessageShowing and ShowCompletionMessage, above, too):
  // The completion message on screen lets the missions go on.
  virtual bool CompletionMessageAllowsContinue() { return false; }
  virtual void ShowMissionTitle(const char* /*key*/, float /*seconds*/, float /*fadeSeconds*/) {}
  virtual bool HudFrozen() { return false; }
  virtual void RadarClearCategories() {}
  virtual void RadarShowCategory(int32_t /*category*/) {}
  virtual void RadarRefresh() {}
  virtual void StopMissionTimer() {}
  // A mission's text table by file, into the mission (0) or the secondary mission (1) slot.
  virtual void LoadMissionText(const char* /*file*/, int32_t /*textSlot*/) {}
  virtual void DrawText(const char* /*key*/, float /*x*/, float /*y*/, uint8_t /*r*/, uint8_t /*g*/,
                        uint8_t /*b*/, uint8_t /*a*/) {}
  // The screen's fade amount, 0-255; unanswered, fully shown.
  virtual float FadeAmount() { return 255.0f; }
  // The text system's parameters and formatting; false: not formatted, the asker shows the key.
  virtual void PushTextParamInt(int32_t /*value*/) {}
  virtual void PushTextParamFloat(float /*value*/) {}
  virtual void PushTextParamKey(const char* /*key*/) {}
  // A text already formatted (UTF-8), pushed as one text argument.
  virtual void PushTextParamText(const char* /*text*/) {}
  virtual void RepushTextParams() {}
  virtual bool FormatText(const char* /*key*/, char* /*buffer*/, int32_t /*size*/) { return false; }
  // The HUD's big script text (the objective list's reminder).
  virtual void PrintBigScriptText(const char* /*key*/, float /*seconds*/) {}
  // A two-button question of a slot: open, its answer (0 none yet, 1 stay, 2 leave), whether it
  // is still on screen, close.
  virtual void OpenQuestion(const CMissionSlot* /*slot*/, const char* /*text*/,
                            const char* /*buttons*/) {}
  virtual int32_t QuestionAnswer(const CMissionSlot* /*slot*/) { return 0; }
  virtual bool QuestionOnScreen(const CMissionSlot* /*slot*/) { return false; }
  virtual void CloseQuestion(const CMissionSlot* /*slot*/) {}

  // The missions ask, of the front end's questions:
  // A question holds the game: the mission slots wait.
  virtual bool PausedForQuestion() { return false; }

  // The script host asks, of its scripts' blips and markers (RemoveBlip, above, too):
  // Where a blip stands; false when the radar has no such blip.
  virtual bool BlipPosition(int32_t /*blip*/, CVector& /*out*/) { return false; }
  // A marker of a kind drawn in the world this frame.
  virtual void RequestWorldMarker(uint8_t /*kind*/, const CVector& /*at*/, float /*size*/,
                                  float /*angle*/) {}

  // The pickups ask of the inventory display:
  // The collector cannot carry more of the model.
  virtual void PickupCannotCarry(int32_t /*model*/) {}
  // The player took a pickup of the model that the inventory shows.
  virtual void ShowPickupItem(int32_t /*model*/) {}
  // The wardrobe asks: a received piece of clothing (its slot and name key).
  virtual void ShowClothingNotice(int32_t /*slot*/, uint32_t /*piece*/) {}
  // The story's text tracks ask:
  // The subtitle box laid out (left, top, width, height, text x and y, colour) showing the key in
  // subtitle line 0 for that many milliseconds; and the box marked inactive.
  virtual void ShowSubtitle(const char* /*key*/, int32_t /*ms*/, const int32_t* /*box4*/,
                            const float* /*text2*/, const uint8_t* /*rgba*/) {}
  virtual void HideSubtitleBox() {}
  // The HUD's small script text of a key, shown for that many seconds.
  virtual void ShowScriptTextLine(const char* /*key*/, float /*seconds*/) {}
  // The key's text printed at (x, y) in red with the default style, that font (when it exists),
  // size 4, style 2 or 0, justified right or left.
  virtual void DrawTrackText(const char* /*key*/, int32_t /*font*/, int32_t /*x*/, int32_t /*y*/,
                             bool /*style2*/, bool /*right*/) {}
  // The school-rule tracker asks: an offence's message on the trouble meter with its points
  // (a forced one replaces the one showing).
  virtual void ShowPunishmentMessage(const char* /*key*/, int32_t /*points*/, bool /*force*/) {}
  // The mission character triggers ask: a radar blip of that kind at a place with the icon and
  // option, tagged with a mission (-1 none); -1 when none is made. And its can-see mark.
  virtual int32_t AddCoordBlip(int32_t /*kind*/, const CVector& /*at*/, int32_t /*icon*/,
                               uint8_t /*option*/, int32_t /*mission*/) {
    return -1;
  }
  virtual void SetBlipCanSee(int32_t /*blip*/, bool /*on*/) {}
  // The tutorial tracks ask, of the HUD's tutorial box: whether it is locked or showing; show a
  // key in it (drawn while the HUD is hidden too when asked); and clear it.
  virtual bool TutorialBoxBusy() { return false; }
  virtual void ShowTutorialBox(const char* /*key*/, bool /*evenWhenHidden*/) {}
  virtual void ResetTutorialBox() {}
  // The interactive music asks: the two peds the secondary health bar shows (null for none).
  virtual void SecondaryBarPeds(CEntity** first, CEntity** second) { *first = *second = nullptr; }
  // The button-history track asks, of the HUD's button history: whether it is there and not
  // paused, a button highlighted with a value, and a button added to a row.
  virtual bool ButtonHistoryActive() { return false; }
  virtual void HighlightButtonHistory(int32_t /*button*/, int32_t /*value*/) {}
  virtual void AddToButtonHistory(int32_t /*row*/, int32_t /*button*/, int32_t /*value*/) {}
  // The HUD tracks ask, of the component of a kind (nothing for a kind outside the 48): shown
  // or hidden, flashing from now or not; the money counter's flash (shown until it is let go);
  // every radar blip of an icon flashed; an open weapon wheel closed, the highlighted weapon
  // taken first when asked; the tagging meter's shape; the big script text cleared.
  virtual void SetHudComponentVisible(int32_t /*kind*/, bool /*on*/) {}
  virtual void SetHudComponentFlashing(int32_t /*kind*/, bool /*on*/) {}
  virtual void SetMoneyFlash(bool /*on*/) {}
  virtual void FlashRadarBlipsWithIcon(int32_t /*icon*/) {}
  virtual void CloseWeaponWheel(bool /*select*/) {}
  virtual void SetTagShape(int32_t /*shape*/) {}
  virtual void ClearBigScriptText() {}
  // The radar-blip track asks: a blip of a kind on an entity's pool handle, or at a point (the
  // flag its short-range mark), with a display value and an icon; -1 when none is made.
  virtual int32_t AddTrackEntityBlip(int32_t /*kind*/, int32_t /*handle*/, int32_t /*display*/,
                                     int32_t /*icon*/) {
    return -1;
  }
  virtual int32_t AddTrackCoordBlip(int32_t /*kind*/, const CVector& /*at*/, int32_t /*display*/,
                                    int32_t /*icon*/, bool /*flag*/) {
    return -1;
  }
  // The save-game track asks: the save screen, opened as at a save point.
  virtual void OpenSaveMenu() {}
  // The photo camera's tracks ask, of the viewfinder: its iris (1 open) and mode (0 off); the
  // photo component's freeze while the iris runs (PictureFreeze, above, reads it), its shutter
  // asked for, the zoom level it shows, and the component reset.
  virtual void SetCameraIris(float /*size*/) {}
  virtual float CameraIris() { return 1.0f; }
  virtual void SetViewfinderMode(int32_t /*mode*/) {}
  virtual int32_t ViewfinderMode() { return 0; }
  virtual void SetPictureFreeze(bool /*on*/) {}
  virtual void RequestPhotoShutter() {}
  virtual void ShowPhotoZoom(float /*level*/) {}
  virtual void ExitPhotoMode() {}
  // The post-process passes ask: the photo view is up, and no player blur goes over it.
  virtual bool PhotoViewShown() { return false; }
};

namespace svc {
inline HudService& Hud() { return ServiceSlot<HudService>::Get(); }
}  // namespace svc
