// Stands in for the patrol paths until they are built: records their
// creation, reset, update and release.
#pragma once

void CreatePatrolManager();
void ResetPatrolManager();
void ReleasePatrolManager();
void UpdatePatrols();
