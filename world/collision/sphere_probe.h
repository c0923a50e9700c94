#pragma once
// Stands in for the sphere probe until it is built: records each call.

void InitSphereProbe();
void ShutdownSphereProbe();
