// The world's script commands called through the Lua host with argument
// lists drawn from the input: nil, booleans, NaN, infinities, huge and
// negative numbers, handles that name nothing or something gone, and long
// strings. Whatever the lists hold, no command fails outside a Lua error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/game_state.h"
#include "hud/hud_manager.h"
#include "minigames/framework/minigame_factory.h"
#include "minigames/minigame_provider.h"
#include "peds/ped.h"
#include "peds/ped_stats.h"
#include "script/script_commands.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"

namespace {
// The command tables of the world's families, the peds', the sound table's,
// the vehicles', the art lesson's, the race's, the penalty kick's, the
// arcade's, darts', the lock's and keep-ups', the game-state and debug
// tables and the system table.
constexpr int kWorldTables[] = {4,  5,  7,  8,  9,  10, 11, 12, 13, 14, 15, 19, 20, 21, 22, 23,
                                24, 26, 27, 30, 37, 40, 41, 43, 45, 46, 48, 51, 52, 54, 55, 57};
constexpr size_t kMaxArgs = 20;
constexpr size_t kLongString = 64 * 1024;

// Ped handles as the game resolves them (slot and serial), the player by kind.
struct PoolPeds : PedService {
  CPed* player = nullptr;
  int32_t playerHandle = -1;
  CPed* PedFromScriptHandle(int32_t handle, int32_t kind) override {
    CPed* p = CPed::FromScriptHandle(kind == 3 ? playerHandle : handle);
    return kind == 3 && p != player ? nullptr : p;
  }
};

// Speech events named "E<number>", so the speech commands reach every handler.
struct NumberedSpeechEvents : AudioService {
  int32_t SpeechEventNumber(const char* name) override {
    return name && name[0] == 'E' ? std::atoi(name + 1) : -1;
  }
};

struct Host {
  lua_State* L = nullptr;
  NumberedSpeechEvents speech;
  std::vector<const char*> names;
  PoolPeds peds;
  // The peds a list may name: a live one, a dead one, and the handle of one
  // freed this frame; the player's handle beside them.
  int32_t live = -1, dead = -1, freed = -1;
};

CPed* NewPed(int32_t faction) {
  CPed* p = new CPed(-1, kPedCreatedAmbient);
  if (p) {
    p->facts.Faction = faction;
    p->SetPositionXYZ(1.0f, 1.0f, 1.0f);
  }
  return p;
}

Host& TheHost() {
  static Host* host = [] {
    auto* h = new Host;
    ResetAllGameState();
    HUDManager::Initialise();
    InstallMinigameMakers();
    h->L = luaL_newstate();
    RegisterScriptCommands(h->L);
    // For the life of the process.
    static ScopedService<PedService> pedGuard(&h->peds);
    static ScopedService<AudioService> speechGuard(&h->speech);
    int count = 0;
    const ScriptCommandInfo* commands = ScriptCommands(&count);
    for (int i = 0; i < count; ++i)
      for (int t : kWorldTables)
        if (commands[i].table == t) h->names.push_back(commands[i].name);
    return h;
  }();
  return *host;
}

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }
};

void PushArg(lua_State* L, Reader& in) {
  const Host& host = TheHost();
  switch (in.Byte() % 17) {
    case 16:
      lua_pushstring(L, ("E" + std::to_string(in.Byte() * 2)).c_str());
      return;
    case 12:
      lua_pushnumber(L, host.live);
      return;
    case 13:
      lua_pushnumber(L, host.dead);
      return;
    case 14:
      lua_pushnumber(L, host.freed);
      return;
    case 15:
      // The player where any handle is asked, a vehicle's included.
      lua_pushnumber(L, (in.Byte() & 1) ? 0 : host.peds.playerHandle);
      return;
    case 0:
      lua_pushnil(L);
      break;
    case 1:
      lua_pushboolean(L, in.Byte() & 1);
      break;
    case 2:
      lua_pushnumber(L, std::nan(""));
      break;
    case 3:
      lua_pushnumber(L, std::numeric_limits<double>::infinity());
      break;
    case 4:
      lua_pushnumber(L, -std::numeric_limits<double>::infinity());
      break;
    case 5:
      lua_pushnumber(L, (in.Byte() & 1) ? 1e30 : -1e30);
      break;
    case 6:
      lua_pushnumber(L, -static_cast<double>(in.Byte()));
      break;
    case 7:
      // A handle: a slot and a status byte, live, stale or foreign alike.
      lua_pushnumber(L, static_cast<double>(in.Word() & 0xFFFFFF));
      break;
    case 8:
      lua_pushnumber(L, static_cast<double>(static_cast<int32_t>(in.Word())));
      break;
    case 9: {
      const std::string s(kLongString, static_cast<char>('a' + in.Byte() % 26));
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    case 10: {
      std::string s;
      for (size_t n = in.Byte() % 32; n > 0; --n) s.push_back(static_cast<char>(in.Byte()));
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    default:
      lua_pushnumber(L, static_cast<double>(in.Byte()) / 8.0);
      break;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Host& host = TheHost();
  if (host.names.empty()) return 0;
  Reader in{data, size};
  lua_State* L = host.L;
  // The first byte picks the current minigame the lesson, race, penalty and arcade commands
  // find: none, a race, a penalty kick, the art lesson, the arcade, a carnival stall, the
  // lawn mowing, darts, the lock or keep-ups.
  DestroyCurrentMinigame(false);
  constexpr int kGames[] = {kMinigameRace,     kMinigameSoccer,  kMinigameArt,
                            kMinigameArcade,   kMinigameStriker, kMinigameBallToss,
                            kMinigameDunkTank, kMinigameShoot,   kMinigameLawnMowing,
                            kMinigameDarts,    kMinigameLock,    kMinigameKeepUps};
  const uint8_t game = in.Byte() % (std::size(kGames) + 1);
  if (game != 0) CreateMinigameOfKind(kGames[game - 1]);
  // Peds made afresh for each input (a command may have deleted one), one
  // freed before any command runs; the player kept while it lives.
  for (int32_t handle : {host.live, host.dead}) delete CPed::FromScriptHandle(handle);
  CPed* live = NewPed(6);
  CPed* dead = NewPed(2);
  if (dead) dead->isDead = 1;
  host.live = live ? CPed::GetScriptHandle(live) : -1;
  host.dead = dead ? CPed::GetScriptHandle(dead) : -1;
  CPed* gone = NewPed(4);
  host.freed = gone ? CPed::GetScriptHandle(gone) : -1;
  delete gone;
  if (!host.peds.PedFromScriptHandle(0, 3)) {
    host.peds.player = NewPed(kPedTypePlayer1);
    host.peds.playerHandle = host.peds.player ? CPed::GetScriptHandle(host.peds.player) : -1;
  }
  while (in.at < in.size) {
    const size_t pick = (static_cast<size_t>(in.Byte()) << 8 | in.Byte()) % host.names.size();
    lua_settop(L, 0);
    lua_getglobal(L, host.names[pick]);
    const size_t args = in.Byte() % (kMaxArgs + 1);
    for (size_t i = 0; i < args; ++i) PushArg(L, in);
    lua_pcall(L, static_cast<int>(args), 0, 0);
  }
  lua_settop(L, 0);
  return 0;
}
