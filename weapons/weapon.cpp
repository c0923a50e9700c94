#include "weapons/weapon.h"

#include "platform/call_record.h"

void CWeapon::InitialiseWeapons() { plat::RecordCall("CWeapon::InitialiseWeapons"); }
void CWeapon::RegisterCB() { plat::RecordCall("CWeapon::RegisterCB"); }
