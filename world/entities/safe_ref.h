#pragma once
// Stands in for safe references until they are built: records each call.

void InitSafeReferences();
