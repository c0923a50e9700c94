#pragma once
// A held safe reference: the slot reads as null while its registration is
// kept, so a holder that releases a reference and sets it again to the same
// entity (the ped pass's ground, every frame) walks the entity's list of
// references neither to take it out nor to put it back. One hold at a time.
// Everything about the store stays as the plain release would leave it:
// the held node is given back when the store runs dry or the entity's
// references are cleared or purged, and the hold ends when its node is
// freed or moved to another slot through the protocol meanwhile.
class CEntity;

// Nulls the slot and holds its registration (a hold already made is
// released first).
void HoldSafeReference(CEntity** slot);
// Ends any hold as the plain release would have: the registration taken out.
void ReleaseHeldSafeReference();
// Sets the slot through the protocol; for the held slot still null, set to
// the held entity, the kept registration serves.
CEntity* EndSafeReferenceHold(CEntity** slot, CEntity* entity);
