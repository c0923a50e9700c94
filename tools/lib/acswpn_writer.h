#pragma once
// Writes the text of a weapon accessory file: one "WeaponPedPair" block per
// pair, its keys in the reader's order. An empty optional key is left out.
#include <string>
#include <vector>

struct WeaponPedPairText {
  std::string ped, weapon, socketOnPed, socketOnWeapon;
  bool hasProbability = true;
  int probability = 100;
  bool hasWinterOnly = true;
  bool winterOnly = false;
};

std::string WriteWeaponPedPairs(const std::vector<WeaponPedPairText>& pairs);
