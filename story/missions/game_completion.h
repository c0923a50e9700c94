// Stands in for game completion until it is built: records its set-up and
// the release of its records.
#pragma once

class CGameCompletionMgr {
 public:
  static void Initialise();
};
void ReleaseCompletionRecords();
