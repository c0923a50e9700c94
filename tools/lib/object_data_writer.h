#pragma once
// Writes object data tables ("OBJECT.DAT"): a comment, one line per record
// with its eighteen fields and the optional three, then one six-field line
// per alias.
#include <string>
#include <vector>

struct ObjectDataEntry {
  std::string model;
  std::string linked = "None";
  int threshold = 30000;
  int flag = 0;
  int weaponOnly = 0;
  std::string breakEffect1 = "None";
  std::string breakEffect2 = "None";
  float breakEffect1Height = 0.0f;
  float breakEffect2Height = 0.0f;
  std::string hitEffect = "None";
  std::string soundBank = "None";
  int soundRadius = 0;
  std::string loopSound = "None";
  float streamVolume = 0.0f;
  std::string breakSound = "None";
  std::string hitSound = "None";
  std::string sizeClass1 = "generic";
  std::string sizeClass2 = "generic";
  // Optional, in order: a later one is written only with the earlier ones.
  std::string attribute;
  std::string pickupList;
  std::string dropHeight;
};

struct ObjectDataAliasEntry {
  std::string model;
  std::string target;
};

std::string WriteObjectData(const std::vector<ObjectDataEntry>& records,
                            const std::vector<ObjectDataAliasEntry>& aliases);
