#pragma once
// The prop hierarchies read at start-up: "Config\Dat\PropHXDs.dat" lists
// them after a count on its first line, and "Anim\hxds.dat" holds their
// data. Each becomes an animation-group package after the standard ones.

// The count on the first line of the list; 0 when the list is missing or the
// count is bad.
int ReadPropHierarchyCount();
// Loads up to `count` listed hierarchies and registers each with streaming
// as the next group after the standard hierarchies.
void LoadPropHierarchies(int count);
