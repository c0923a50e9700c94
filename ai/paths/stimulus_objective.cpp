// The objective that walks a ped to a stimulus lives beside the stimuli: the
// objectives below do not reach up into the stimulus records.
#include "ai/objectives/movement_objectives.h"
#include "ai/paths/stimulus_manager.h"

MoveToStimulusObjective::MoveToStimulusObjective(CPed* ownerPed, const CStimulus& stimulus)
    : MoveToPosObjective(ownerPed, stimulus.position, 0.3f, 0.3f, false, false),
      stimulusId(stimulus.type) {
  kind = kObjectiveMoveToStimulus;
}
