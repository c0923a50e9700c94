/*
 * Reads one folder into the caller's vector, asks stat whether each entry is a folder, and sorts
 * by name because readdir promises no order.
 */
#include "platform/folder_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace plat {

bool ListFolder(const std::string& path, std::vector<FolderEntry>* entries) {
  if (!entries) return false;
  entries->clear();
  DIR* dir = opendir(path.c_str());
  if (!dir) return false;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // An entry whose stat fails, such as a dangling link, is left out without failing the listing.
    struct stat st {};
    const std::string full = path + "/" + name;
    // Links are followed: the data root may hold linked folders.
    if (stat(full.c_str(), &st) != 0) continue;
    entries->push_back({name, S_ISDIR(st.st_mode)});
  }
  closedir(dir);
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

}  // namespace plat
