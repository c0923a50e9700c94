// Stands in for the speech manager's dialogue lines until it is built: a line
// is timed by its lip record in lip view 0, without sound.
#pragma once
// A requested line waits until its gate lets it sound, then plays for its lip
// record's duration with the speaker's mouth on the lip playback; one line
// plays at a time and at most two wait. Events are known by their lip files'
// names ("lipfile_000" is event 0).
#include <cstdint>

class CPed;

class CDialogSpeech {
 public:
  using Gate = bool (*)(void*);

  // The event a name gives; -1 when no lip file of that number is in.
  static int32_t EventNumber(const char* name);
  // False when the event's lip file or the line is missing, or both waiting places are taken.
  static bool RequestLine(CPed* ped, int32_t event, int32_t line, Gate gate, void* user);
  static bool IsSaying(CPed* ped, int32_t event, int32_t line);
  // A line of the ped's sounds now; a null ped asks about anyone.
  static bool IsSpeaking(const CPed* ped);
  static void StopPed(CPed* ped);
  static void StopLine(CPed* ped, int32_t event, int32_t line);
  // Each frame: asks the first waiting line's gate, starts it, ends the one whose time is up.
  static void Update();

  // Lines that have sounded since the last reset (the demo's summary).
  static int32_t LinesSpoken();
  static void Reset();
  static uint64_t Hash(uint64_t h);
};
