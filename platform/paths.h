#pragma once
// Where things live: the executable's folder, the data tree, the settings
// folder and the save folder, plus the resolver that maps the game's data
// names (backslashes, any letter case) onto files inside the data root.
// Every call is thread-safe; the resolver's answer depends only on the names
// and the files present.
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The running program's full path; false when it cannot be found
// (Fault::kModuleFileName).
bool ExecutablePath(std::string* out);

// Data root: GAME_DATA_ROOT when set, else the executable's folder. Always
// ends without a slash.
std::string DataRoot();

// Settings and saves follow the XDG layout; both can be pointed elsewhere.
// Without HOME the user database names the home folder; with no home at all
// both are empty and settings and saves stay in memory for the run.
std::string ConfigFolder();  // $XDG_CONFIG_HOME/zgame (default ~/.config/zgame)
std::string SaveFolder();    // $XDG_DATA_HOME/zgame (default ~/.local/share/zgame)
bool EnsureFolder(const std::string& folder);  // creates it and its parents

// Maps a data name to a path under the data root. Backslashes become slashes
// and each component matches without regard to ASCII case. Absolute names,
// drive letters, "..", empty components, NUL bytes and overlong names are
// refused (nullopt, with a log line), and so is any name whose existing part
// leads through a symbolic link to somewhere outside the data root. For
// reading, every component must exist; for writing, missing trailing
// components keep the given spelling.
std::optional<std::string> ResolveDataPath(std::string_view name, bool forWrite = false);

}  // namespace plat
