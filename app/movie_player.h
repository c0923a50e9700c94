#pragma once
// The movie player: full-screen movies (the start-up logo, the story intro,
// the front end's attract movies) played into the main window. Playing
// blocks until the movie ends or is skipped.
#include <cstdint>

class QmMoviePlayer {
 public:
  virtual ~QmMoviePlayer() = default;
  // Start, then wait until the movie ends or is skipped.
  virtual bool Play(const char* fileName, int mode) = 0;
  virtual bool Start(const char* fileName, int mode) = 0;
  virtual void Stop() = 0;
  virtual int32_t GetState() const = 0;  // 0 idle, 1 playing
  // Polls for the end of the movie.
  virtual void Update() = 0;
};

// Mode bit: the movie may be skipped with a pad button or the skip flag.
constexpr int32_t kMovieModeSkippable = 2;

class QmMoviePlayerImp : public QmMoviePlayer {
 public:
  ~QmMoviePlayerImp() override;
  bool Play(const char* fileName, int mode) override;
  bool Start(const char* fileName, int mode) override;
  void Stop() override;
  int32_t GetState() const override { return state; }
  void Update() override;

  int32_t state = 0;
  int32_t mode = 0;
  int32_t handle = -1;
  // A movie session is open on the platform's movie back end.
  bool sessionOpen = false;

 private:
  void Release();
};

// The single player, made on first use.
QmMoviePlayer& GetMoviePlayer();
