#pragma once
// The props row: the player is taken to the yard's bin and walks up to it on
// the walking node that looks for props, so the bin's use prompt shows.
void StepDemoProps();
