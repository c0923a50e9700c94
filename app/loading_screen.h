#pragma once
// What the player sees while the game is not running normally: the loading
// screen that long operations refresh, the fade and brightness overlay the
// camera's fade drives every frame, the pictures that cycle while the screen
// stays faded out, and the error box shown when start-up cannot go on.
// Main thread only.
#include <cstdint>

struct CColourRGBA;
struct CScreenSprite;
class TexDictionary;
class NiTexture;

// Redraws at most every 40 ms. The title and the label are not drawn. While
// the loading-fade flag is set a request draws the fade overlay instead.
void ShowLoadingScreen(const char* title, const char* label, const char* pictureName);
// A given name is taken as is; without one the picture changes every 3 s
// through "loadscNN" ("wloadsNN" widescreen). Returns the current name.
const char* ChooseLoadingPicture(const char* name);
// Gives the loading sprite the named picture from the "splash" dictionary,
// loading "TXD\ls\<name>.nft" ("TXD\lsw\..." widescreen) when it lacks it.
// Null only forgets the remembered name.
CScreenSprite* LoadLoadingPicture(const char* name);
bool IsLoadingPictureHeld();
void ReleaseLoadingPicture();

// The outer loop's hand-over from the first load to play.
void SetLoadingFadeFlag(bool on);
void ClearLoadingPictureName();
void ReleaseLoadingPictureSlot();
void SetLoadingScreenDrawn(bool drawn);
// The next loading request without a name changes the picture.
void ForceNextLoadingPicture();

// Throttled requests redraw at most every 40 ms and run the camera's fade
// update; present ends and presents the frame.
void DrawFadeOverlay(bool throttled, bool present);
// Draws the fade pictures and their caption; a fully opaque colour becomes
// white when a picture shows.
void DrawFadeQuad(CColourRGBA& colour);
// The colour of the fade quad for fade alpha a and brightness c (150-255);
// a fade below full alpha gives way to any menu showing.
CColourRGBA FadeOverlayColour(float fadeAlpha, int brightness, bool menuShowing,
                              const uint8_t fadeColour[3]);
TexDictionary* GetFadeDictionary(int slot);
// Black at once, when no fade is under way; the overlay then waits 1 s.
bool StartFadeToBlack();
void ClearFadeNow(bool clearToBlackFirst);
// Set while a movie shows.
void SetFadeOverlayBlocked(bool blocked);
// The next overlay request is skipped.
void SetSkipNextFadeOverlay();

// Clears, ends any open frame, begins one with the main camera; false when
// the camera cannot begin rendering.
bool BeginFrameCamera(bool use4By3);
void SetScissorRect(float left, float top, float right, float bottom);

// The text of a key (the key itself while no text table is loaded) in a box
// titled by "SYS_ERROR", owned by the main window.
int ShowErrorBox(const char* textKey);
int ShowSystemError(const char* keyName);

// State as tests and the IPL store see it.
const char* CurrentLoadingPictureName();
const CScreenSprite& GetLoadingSprite();
int GetLoadingPictureSlot();
bool IsLoadingFadeFlagSet();
bool IsLoadingScreenDrawn();
const NiTexture* GetCurrentFadePicture();
int GetFadePictureIndex();
bool IsFadePictureCycleArmed();
// The hint picked with the latest fade picture; "" before the first.
const char* GetFadeHintKey();

// Back to the state at program start.
void ResetLoadingScreenState();
