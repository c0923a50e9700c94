#pragma once
// The tracks that tie nodes to the rest of the game: a script call (which
// may choose the next node), a mission start that lasts as long as the
// mission, text on screen for a scripted moment or a social exchange, and a
// track that only holds its node open.
#include <cstdint>

#include "acttree/core/story_track_images.h"
#include "acttree/core/track.h"

struct ActionContext;

// "Script": calls a script function at its second update.
class ScriptTrack : public Track {
 public:
  ScriptTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  ActionContext* m_context = nullptr;
};

// "Mission": starts a mission and runs while it does.
class MissionTrack : public Track {
 public:
  MissionTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }

 private:
  ActionContext* m_context = nullptr;
};

// "TextLine": the HUD's small script text until the skip button.
class TextLineTrack : public Track {
 public:
  TextLineTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }

 private:
  ActionContext* m_context = nullptr;
};

// "Text": a key's text drawn every frame at a screen position.
class TextTrack : public Track {
 public:
  TextTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }

 private:
  ActionContext* m_context = nullptr;
};

// "TextGood": a key put into a line of the HUD's text component.
class DrawTextTrack : public Track {
 public:
  DrawTextTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }

 private:
  ActionContext* m_context = nullptr;
};

// "Menu": holds its node open until its end time.
class MenuTrack : public Track {
 public:
  MenuTrack() : Track(sizeof(MenuTrackImage)) {}
  bool Start(ActionContext*) override { return true; }
  bool Update(float) override { return true; }
  bool End() override { return true; }
};

// Each text kind draws once per game-timer value; a new run starts unstamped.
void ResetTextTrackStamps();
