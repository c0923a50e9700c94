#include "app/movie_player.h"

#include "platform/call_record.h"

namespace {
CMoviePlayer g_moviePlayer;
}  // namespace

bool CMoviePlayer::Play(const char*, int) {
  plat::RecordCall("CMoviePlayer::Play");
  return false;
}
CMoviePlayer& GetMoviePlayer() { return g_moviePlayer; }
