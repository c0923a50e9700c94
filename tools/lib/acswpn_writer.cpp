/*
 * Appends one block per pair to a single string. The key helper writes quoted texts and skips
 * empty ones, while the two has flags decide whether the number lines appear. No pairs give an
 * empty string.
 */
#include "tools/lib/acswpn_writer.h"

std::string WriteWeaponPedPairs(const std::vector<WeaponPedPairText>& pairs) {
  std::string out;
  auto key = [&out](const char* name, const std::string& value) {
    if (!value.empty()) out += "\t\t" + std::string(name) + " \"" + value + "\"\n";
  };
  for (const WeaponPedPairText& p : pairs) {
    out += "WeaponPedPair\n\tBEGIN\n";
    key("Ped", p.ped);
    key("Weapon", p.weapon);
    key("SocketOnPed", p.socketOnPed);
    key("SocketOnWeapon", p.socketOnWeapon);
    if (p.hasProbability) out += "\t\tProbablility " + std::to_string(p.probability) + "\n";
    if (p.hasWinterOnly) out += std::string("\t\tWinterOnly ") + (p.winterOnly ? "1" : "0") + "\n";
    out += "\tEND\n";
  }
  return out;
}
