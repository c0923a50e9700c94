/*
 * Runs one movie at a time through the platform's movie back end. Start opens a session and sets
 * state to 1; the end of the movie, a stop, a failed open and destruction all go through Release,
 * which returns the player to idle. Play drives this cycle in a loop and blocks its caller until
 * state is 0.
 */
#include "app/movie_player.h"

#include "app/core/file_mgr.h"
#include "app/core/pad.h"
#include "app/loading_screen.h"
#include "app/win_main.h"
#include "platform/movie.h"

namespace {
// Logical buttons that skip a skippable movie.
constexpr int kFirstSkipButton = 4;
constexpr int kLastSkipButton = 13;
constexpr int kPadCount = 4;

// Both ends of the range count: buttons 4 to 13 are tried on pads 0 to 3.
bool AnySkipButtonPressed() {
  for (int pad = 0; pad < kPadCount; ++pad)
    for (int b = kFirstSkipButton; b <= kLastSkipButton; ++b)
      if (IsPadButtonBeingPressed(b, pad)) return true;
  return false;
}
}  // namespace

QmMoviePlayerImp::~QmMoviePlayerImp() { Release(); }

bool QmMoviePlayerImp::Start(const char* fileName, int modeIn) {
  if (!fileName || state != 0) return false;
  // Without the application's renderer there is no window to show it in.
  if (!GetApplication()) return false;
  SetFadeOverlayBlocked(true);
  // Movie names are data names, resolved inside the data tree.
  const char* path = FileMakeMediaPath(fileName);
  if (!path || !plat::movie::Open(path, g_hMainWindow)) {
    Release();
    return false;
  }
  sessionOpen = true;
  mode = modeIn;
  state = 1;
  return true;
}

bool QmMoviePlayerImp::Play(const char* fileName, int modeIn) {
  if (!Start(fileName, modeIn)) return false;
  while (state != 0) {
    // Without this bit, neither the pads nor the skip flag are looked at: mode 3 has it (3 & 2 =
    // 2), mode 1 does not.
    if (mode & kMovieModeSkippable) {
      DispatchAllPadEvents();
      if (AnySkipButtonPressed() || g_bSkipMovies) {
        ClearAllPadStates();
        Stop();
      }
    }
    if (state == 1) Update();
  }
  return true;
}

void QmMoviePlayerImp::Update() {
  if (sessionOpen && state == 1 && plat::movie::PollComplete()) Release();
}

void QmMoviePlayerImp::Stop() {
  if (sessionOpen) Release();
}

void QmMoviePlayerImp::Release() {
  handle = -1;
  state = 0;
  mode = 0;
  // Release also runs when no session was opened, as after a failed open, so the close depends on
  // the flag.
  if (sessionOpen) plat::movie::Close();
  sessionOpen = false;
  SetFadeOverlayBlocked(false);
}

QmMoviePlayer& GetMoviePlayer() {
  static QmMoviePlayerImp player;
  return player;
}
