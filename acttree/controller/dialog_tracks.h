#pragma once
// The tracks that carry a conversation: a spoken or subtitled line with the
// next line's speech asked for ahead, the conversation camera's shots, and a
// cancel. The lines share one state for the whole game: the current line,
// the count of line records alive, the cancel flag and two look-ahead slots.
#include <cstdint>

#include "acttree/core/story_track_images.h"
#include "acttree/core/track.h"

struct ActionContext;
class CPed;

// "Cinematic": switches to or from the conversation camera and gives it a shot.
class CinematicTrack : public Track {
 public:
  CinematicTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }

 private:
  ActionContext* m_context = nullptr;
};

// "DialogShot": one shot for the conversation camera.
class DialogShotTrack : public Track {
 public:
  DialogShotTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }

 private:
  ActionContext* m_context = nullptr;
};

// "CancelConversation": ends every running line and stops the chain.
class CancelConversationTrack : public Track {
 public:
  CancelConversationTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "DialogLine": one line of a conversation.
class DialogLineTrack : public Track {
 public:
  DialogLineTrack();
  ~DialogLineTrack() override;
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  // What the speech system's callbacks see (user data: the line, or the
  // look-ahead slot's index).
  static bool DialogLineGate(void* user);
  static bool DialogLookAheadGate(void* user);

  // The cancel of a track or of the scripts: only while a line record lives.
  static void CancelConversation();
  static bool CancelFlag();
  static int32_t LiveLineCount();
  static DialogLineTrack* CurrentLine();
  // Lines whose speech or subtitle was let through (the run's summary).
  static int32_t ReleasedLines();
  // Nothing current, no look-ahead queued, no cancel (the count of live
  // records is left as it is).
  static void ResetSharedState();

  bool Released() const;
  CPed* SpeakingPed() const { return m_speaker; }

 private:
  template <class T>
  T P(uint32_t offset) const {
    return Image().Get<T>(offset);
  }
  template <class T>
  void SetP(uint32_t offset, T v) {
    Image().Set<T>(offset, v);
  }
  bool Gate();
  CPed* ResolveSpeaker(ActionContext* context) const;
  void LookAhead();

  ActionContext* m_context = nullptr;
  CPed* m_speaker = nullptr;
};

// A cinematic shot record by name; null for a null or unknown name.
const void* FindCinematicShotButes(const char* name);
// A cinematic settings record by name; null for a null or unknown name.
const void* FindCinematicSettingsButes(const char* name);
