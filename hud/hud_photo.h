#pragma once
// Photo mode (kind 16): the viewfinder over the 3D view, the shot taken at
// the end of a frame, the still shown with the script's verdict, and the
// dialogue that keeps the picture in the album. The weapon HUD draws the
// viewfinder while the camera is up; the frame code takes the shot and runs
// the save step after rendering. The game is paused from the shot until the
// state returns to idle.
#include <cstdint>

#include "app/core/name_hash.h"
#include "services/service_types.h"
#include "hud/hud_component.h"
#include "engine/core/ni_texture.h"
#include "platform/gpu.h"

enum PhotoState : int32_t {
  kPhotoIdle = 0,
  kPhotoReview = 1,
  kPhotoSavePrompt = 2,
  kPhotoWriteStart = 3,
  kPhotoWrite = 4,
  kPhotoWriteWait = 5,
  kPhotoSaved = 6,
  kPhotoAlbumFull = 8,
};

// The game-wide photo settings the scripts set and the save keeps.
struct PhotoSettings {
  bool colourUpgrade = false;
  bool saveLevel1 = false;
  bool saveLevel2 = false;
  // The black-and-white filter was set since photo mode was last left.
  bool colourFilterApplied = false;
  // 0 without save level 1, 5 with it, 15 with both.
  int32_t AlbumCapacity() const { return !saveLevel1 ? 0 : saveLevel2 ? 15 : 5; }
};
PhotoSettings& ThePhotoSettings();

// What one step of the state machine reads of the pads this frame.
struct PhotoInput {
  bool back = false;
  bool accept = false;
  bool up = false;
  bool down = false;
};

class HUDPhoto final : public HUDComponent {
 public:
  static constexpr uint32_t kVerdictMs = 300;
  static constexpr uint32_t kReviewMs = 4000;
  static constexpr uint32_t kWriteMs = 3000;

  HUDPhoto() = default;
  void Render() override {}

  void DrawViewfinder(float iris);
  // One step with this frame's pads.
  void UpdateState();
  void UpdateState(const PhotoInput& input);
  void TakePhoto();
  void SaveStep();
  void Exit();
  void SetValid(bool valid, HashID messageKey, HashID messageParamKey);
  bool GetValid() const;
  // The zoom box lit for the zoom level: 0 at full zoom, 10 at none.
  static int32_t ZoomBoxFor(float zoom);
  // Leaves photo mode: idle, unpaused, the still gone.
  void LeavePhotoMode();
  // The shot's statistics: one more photo, and one for the faction of every
  // ped drawn this frame that is in the picture.
  void CountPhotoSubjects();
  // The player's targeting rates the entity, it is on screen and nothing
  // stands between the camera and its middle.
  static bool IsEntityInPhoto(CEntity* entity);

  bool showExitPrompt = true;
  bool showingStill = false;
  uint32_t writeDeadline = 0;
  bool viewfinderActive = false;
  int32_t state = kPhotoIdle;
  uint32_t lastViewTime = 0;
  bool photoValid = false;
  bool verdictKnown = false;
  bool shutterRequested = false;
  bool saveAllowed = false;
  bool freeze = false;
  bool scriptValid = false;
  float zoom = 1.0f;
  bool photoTaken = false;
  uint32_t validTime = 0;
  uint32_t promptTime = 0;
  bool reviewTimeoutArmed = false;
  uint32_t reviewDeadline = 0;
  int32_t choice = 1;
  HashID messageKey = 0;
  HashID messageParamKey = 0;
  bool frontEndTextLoaded = false;
  // The shot as read back from the screen, cut to the 3D view, and the
  // texture it is drawn from while it is shown.
  plat::gpu::Image still;
  NiTexturePtr stillTexture;
  // The save manager's state last seen by the save prompt (-1 none).
  int32_t lastManagerState = -1;
  // What the last step showed: the text key of its message.
  const char* shownKey = nullptr;
};

// The photographed-ped statistic of a ped type; -1 for a type that counts
// nothing.
int32_t PhotoFactionStat(int32_t pedType);

// The frame code's step once the world is drawn and before the HUD: the shot
// when one was asked for, then the album's store when one is due.
void HUDPhotoAfterWorld();
