#include "ai/paths/stimulus_manager.h"

#include "platform/call_record.h"

void CreateStimulusManager() { plat::RecordCall("CreateStimulusManager"); }
void ResetStimuli() { plat::RecordCall("ResetStimuli"); }
void ReleaseStimulusManager() { plat::RecordCall("ReleaseStimulusManager"); }
void UpdateStimuli() { plat::RecordCall("UpdateStimuli"); }
void UpdateStimulusTimers() { plat::RecordCall("UpdateStimulusTimers"); }
