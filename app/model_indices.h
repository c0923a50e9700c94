#pragma once
// Stands in for the model-index list until it is built: records the call.

void InitModelIndices();
