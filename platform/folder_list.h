#pragma once
// The entries of one folder, for code that walks a data folder for files of
// a kind (the effect loader). Names only, "." and ".." left out, in byte
// order so that two runs walk alike. Thread-safe.
#include <string>
#include <vector>

namespace plat {

struct FolderEntry {
  std::string name;
  bool folder = false;
};

// False (and nothing listed) when the path names no folder that can be read.
bool ListFolder(const std::string& path, std::vector<FolderEntry>* entries);

}  // namespace plat
