#pragma once
// Stands in for the movie player until it is built: records each movie asked
// for and plays none, so callers carry on without it.

class CMoviePlayer {
 public:
  bool Play(const char* fileName, int mode);
};
CMoviePlayer& GetMoviePlayer();
