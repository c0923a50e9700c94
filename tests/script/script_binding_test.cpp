// Argument reading and narrowing, stored callbacks, and the chunk loader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "platform/log.h"
#include "script/chunk_check.h"
#include "script/script_binding.h"
#include "script/script_mgr.h"
#include "tests/support/log_lines.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/script_archive_writer.h"

namespace {
// A bare state whose stack holds the "arguments" of one call.
class Args {
 public:
  // The bare state opens no Lua libraries. The readers under test count arguments from 0 while the
  // Lua stack counts from 1, so the first value pushed is argument 0.
  Args() : L(luaL_newstate()) {}
  ~Args() { lua_close(L); }
  lua_State* L;
};

// Each case pushes one value onto an otherwise empty stack, and asInt is what reading argument 0
// as an integer must give.
struct NumberCase {
  const char* label;
  std::function<void(lua_State*)> push;
  int32_t asInt;
};

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, while 2.4999 still gives 2. A
// value beyond the 32-bit range stops at the nearer limit, so 1e20 reads as INT32_MAX. NaN and
// anything that does not convert to a number read as 0.
TEST(ScriptBinding, IntegersRoundHalfAwayAndNarrowSafely) {
  const double inf = std::numeric_limits<double>::infinity();
  const NumberCase cases[] = {
      {"2.5", [](lua_State* L) { lua_pushnumber(L, 2.5); }, 3},
      {"-2.5", [](lua_State* L) { lua_pushnumber(L, -2.5); }, -3},
      {"2.4999", [](lua_State* L) { lua_pushnumber(L, 2.4999); }, 2},
      {"string 7", [](lua_State* L) { lua_pushstring(L, "7"); }, 7},
      {"table", [](lua_State* L) { lua_newtable(L); }, 0},
      {"word", [](lua_State* L) { lua_pushstring(L, "seven"); }, 0},
      {"nan", [](lua_State* L) { lua_pushnumber(L, std::nan("")); }, 0},
      {"+inf", [inf](lua_State* L) { lua_pushnumber(L, inf); }, INT32_MAX},
      {"-inf", [inf](lua_State* L) { lua_pushnumber(L, -inf); }, INT32_MIN},
      {"1e20", [](lua_State* L) { lua_pushnumber(L, 1e20); }, INT32_MAX},
      {"-1e300", [](lua_State* L) { lua_pushnumber(L, -1e300); }, INT32_MIN},
  };
  for (const NumberCase& c : cases) {
    Args a;
    c.push(a.L);
    EXPECT_EQ(LuaGetInt(a.L, 0), c.asInt) << c.label;
  }
  // With nothing pushed the plain reader gives 0, while the reader with a default gives its
  // default, so a caller can tell a missing argument only through the second.
  Args none;
  EXPECT_EQ(LuaGetInt(none.L, 0), 0);
  EXPECT_EQ(LuaGetIntOrDefault(none.L, 0, 9), 9);
}

// The log is emptied first so that a NaN line from an earlier test cannot satisfy the check. The
// ordinary number is read before the NaN to show that a good read logs nothing. The message counts
// arguments from 1, so index 1 is reported as argument 2.
TEST(ScriptBinding, ANaNArgumentReadsAsZeroWithALogLine) {
  plat::ClearLog();
  Args a;
  lua_pushnumber(a.L, 1.0);
  lua_pushnumber(a.L, std::nan(""));
  EXPECT_EQ(LuaGetFloat(a.L, 0), 1.0f);
  EXPECT_FALSE(LogMentions("NaN"));
  EXPECT_EQ(LuaGetFloat(a.L, 1), 0.0f);
  EXPECT_TRUE(LogMentions("argument 2 of a command is NaN"));
  // A NaN argument is present, so the default of 5 does not replace it and the result is still 0.
  EXPECT_EQ(LuaGetFloatOrDefault(a.L, 1, 5.0f), 0.0f);
  // Lua itself takes any number as true, so this false comes from the NaN being read as zero.
  EXPECT_FALSE(LuaGetBool(a.L, 1));
}

TEST(ScriptBinding, BooleansFollowRoundingAndLuaTruth) {
  struct BoolCase {
    const char* label;
    std::function<void(lua_State*)> push;
    bool value;
  } cases[] = {
      {"0.4", [](lua_State* L) { lua_pushnumber(L, 0.4); }, false},
      {"0.5", [](lua_State* L) { lua_pushnumber(L, 0.5); }, true},
      {"\"0\"", [](lua_State* L) { lua_pushstring(L, "0"); }, false},
      {"\"\"", [](lua_State* L) { lua_pushstring(L, ""); }, true},
      {"nil", [](lua_State* L) { lua_pushnil(L); }, false},
      {"false", [](lua_State* L) { lua_pushboolean(L, 0); }, false},
      {"table", [](lua_State* L) { lua_newtable(L); }, true},
  };
  for (const BoolCase& c : cases) {
    Args a;
    c.push(a.L);
    EXPECT_EQ(LuaGetBool(a.L, 0), c.value) << c.label;
  }
}

TEST(ScriptBinding, AbsentIsNotNilAndDefaultsApplyToBoth) {
  Args a;
  // Nothing has been pushed yet, so the argument is absent, which Lua reports as a different type
  // from nil.
  EXPECT_FALSE(LuaIsNil(a.L, 0));
  EXPECT_TRUE(LuaGetBoolOrDefault(a.L, 0, true));
  lua_pushnil(a.L);
  EXPECT_TRUE(LuaIsNil(a.L, 0));
  EXPECT_TRUE(LuaGetBoolOrDefault(a.L, 0, true));
  // Only argument 0 was pushed, as nil. Argument 1 is still absent and takes the default.
  EXPECT_FLOAT_EQ(LuaGetFloatOrDefault(a.L, 1, 4.5f), 4.5f);
  EXPECT_FLOAT_EQ(LuaGetFloat(a.L, 0), 0.0f);
}

// The tenth digit is the last one kept. Lua's stock number format keeps fourteen, so a plain Lua
// conversion would give a longer string here. An absent argument gives a null pointer rather than
// an empty text, and callers have to check for it.
TEST(ScriptBinding, NumbersReadAsTextUseTenSignificantDigits) {
  Args a;
  lua_pushnumber(a.L, 1.0 / 3.0);
  EXPECT_STREQ(LuaGetString(a.L, 0), "0.3333333333");
  EXPECT_EQ(LuaGetString(a.L, 1), nullptr);
}

// A four-byte buffer holds three characters and the terminator, so "abcdefgh" becomes "abc". The
// return value is what tells a cut copy from a whole one.
TEST(ScriptBinding, CopiesIntoFixedBuffersAreCut) {
  Args a;
  lua_pushstring(a.L, "abcdefgh");
  char small[4];
  EXPECT_FALSE(LuaCopyString(a.L, 0, small, sizeof small));
  EXPECT_STREQ(small, "abc");
  char big[16];
  EXPECT_TRUE(LuaCopyString(a.L, 0, big, sizeof big));
  EXPECT_STREQ(big, "abcdefgh");
}

// A string exactly the buffer's size is cut by one and said to be; the
// byte after the buffer is never written.
TEST(ScriptBinding, ACopyOfExactlyTheBufferSizeIsCutInside) {
  Args a;
  // Both members are char arrays, so guard directly follows buffer with no padding, and a write
  // one byte too far lands in it.
  struct {
    char buffer[4];
    char guard[4];
  } out;
  // The three lengths stand around the limit: "abc" with its terminator fills the four bytes
  // exactly, "abcd" is the shortest text that must be cut, and "abcde" is cut by two.
  for (const char* text : {"abc", "abcd", "abcde"}) {
    // Filling everything with X before each copy makes a stray terminator in the guard visible.
    std::memset(&out, 'X', sizeof out);
    lua_settop(a.L, 0);
    lua_pushstring(a.L, text);
    const bool whole = std::strlen(text) < sizeof out.buffer;
    EXPECT_EQ(LuaCopyString(a.L, 0, out.buffer, sizeof out.buffer), whole) << text;
    EXPECT_EQ(std::string(out.buffer), std::string(text).substr(0, 3)) << text;
    EXPECT_EQ(std::string(out.guard, 4), "XXXX") << text;
  }
}

// A float holds 24 significant bits, so 16777217, which is 2^24 + 1, comes back as 16777216.
// Integers pushed to scripts are exact only up to 2^24 in size.
TEST(ScriptBinding, PushedIntegersGoThroughFloat) {
  Args a;
  LuaPushInt(a.L, 16777217);
  EXPECT_EQ(lua_tonumber(a.L, -1), 16777216.0);
  LuaPushBool(a.L, 0x100);  // low byte only
  EXPECT_FALSE(lua_toboolean(a.L, -1));
}

TEST(ScriptBinding, AReferenceThatCannotBeStoredIsReleased) {
  ResetScriptState();
  Args a;
  std::vector<CScriptCallbackRef> slots(kScriptCallbackCount);
  // Taking every slot leaves the table full, so the store below has nowhere to put its callback.
  for (CScriptCallbackRef& s : slots) ASSERT_TRUE(AllocateScriptCallback(1, -1, 1, &s));
  lua_pushcfunction(a.L, LuaNoOp);
  CScriptCallbackRef extra;
  // A true result does not mean that the callback was kept; only IsSet on the reference tells
  // that.
  EXPECT_TRUE(LuaStoreCallback(a.L, 0, &extra));
  EXPECT_FALSE(extra.IsSet());
  EXPECT_EQ(CountLiveCallbacks(), kScriptCallbackCount);
  // The reference went back: the next one reuses its number.
  lua_pushvalue(a.L, 1);
  // luaL_ref pops the value it stores, so the function is pushed again for each call. It hands out
  // a released number before it makes a new one.
  const int again = luaL_ref(a.L, LUA_REGISTRYINDEX);
  lua_pushvalue(a.L, 1);
  const int fresh = luaL_ref(a.L, LUA_REGISTRYINDEX);
  EXPECT_LT(again, fresh);
  // The comparison above would also pass if the reference had leaked, with 2 and then 3. Getting
  // 1, the first number in a new registry, proves that it was released.
  EXPECT_EQ(again, 1);
  // The table is still full at this point and is not owned by this test's Lua state, so it is
  // emptied before other tests use it.
  ResetScriptCallbacks();
}

// An optional callback argument has three outcomes: a function is stored, an absent argument
// leaves the slot as it was, and an explicit nil empties it.
TEST(ScriptBinding, NilClearsAnOptionalCallback) {
  ResetScriptState();
  Args a;
  lua_pushcfunction(a.L, LuaNoOp);
  CScriptCallbackRef slot;
  LuaStoreCallbackIfPresent(a.L, 0, &slot);
  EXPECT_TRUE(slot.IsSet());
  lua_settop(a.L, 0);
  LuaStoreCallbackIfPresent(a.L, 0, &slot);  // absent: nothing changes
  EXPECT_TRUE(slot.IsSet());
  lua_pushnil(a.L);
  LuaStoreCallbackIfPresent(a.L, 0, &slot);
  EXPECT_FALSE(slot.IsSet());
  // Clearing must also free the entry in the shared table, not only mark this reference as unset.
  EXPECT_EQ(CountLiveCallbacks(), 0);
}

TEST(ScriptChunks, TextEmptyAndTruncatedChunksAreRefused) {
  Args a;
  const std::string text = "return 1";
  // These are three of the four bytes of the compiled-chunk signature, so the loader must compare
  // lengths before it compares the signature.
  const std::string partial = "\x1bLu";
  struct Case {
    const char* label;
    const uint8_t* data;
    size_t size;
  } cases[] = {
      {"text", reinterpret_cast<const uint8_t*>(text.data()), text.size()},
      {"empty", nullptr, 0},
      {"signature cut", reinterpret_cast<const uint8_t*>(partial.data()), partial.size()},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(LoadCompiledBuffer(a.L, c.data, c.size, c.label)) << c.label;
    // A refused load leaves one message on the stack, as lua_load does. It is popped so that the
    // next case sees only its own result.
    EXPECT_EQ(lua_type(a.L, -1), LUA_TSTRING) << c.label;
    lua_pop(a.L, 1);
  }
  std::vector<uint8_t> util = CompiledScriptBytes("util");
  ASSERT_FALSE(util.empty());
  EXPECT_TRUE(LoadCompiledBuffer(a.L, util.data(), util.size(), "util"));
  EXPECT_EQ(lua_type(a.L, -1), LUA_TFUNCTION);
  lua_pop(a.L, 1);
  // The first half still has a valid signature and header, so this refusal has to come from the
  // body ending early.
  util.resize(util.size() / 2);
  EXPECT_FALSE(LoadCompiledBuffer(a.L, util.data(), util.size(), "half"));
}
}  // namespace

namespace {
// The archive writer against bytes written out by hand: one 32-byte entry
// {offset 0, 1 sector, "main.lur"} and the chunk padded to a whole sector.
class ScriptArchiveBytes : public TempDataRootTest {};

TEST_F(ScriptArchiveBytes, WriterMatchesHandWrittenEntry) {
  // The chunk is a signature and a version byte only, since the archive code is tested on storing
  // bytes, not on running them.
  const std::vector<uint8_t> chunk = {0x1b, 'L', 'u', 'a', 0x51};
  ASSERT_TRUE(WriteScriptArchive(root_, {{"main.lur", chunk}}));
  // The entry is compared byte for byte: the offset in bytes 0 to 3, the sector count from byte 4
  // with its low byte first, and the name from byte 8, padded with zeros.
  std::string expected(32, '\0');
  expected[4] = 1;  // one sector
  std::memcpy(&expected[8], "main.lur", 8);
  EXPECT_EQ(Get("Scripts/Scripts.DIR"), expected);
  const std::string img = Get("Scripts/Scripts.IMG");
  ASSERT_EQ(img.size(), 2048u);
  EXPECT_EQ(img.substr(0, 5), std::string("\x1bLuaQ", 5));
  OpenScriptDirectory();
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  char entry[64];
  EXPECT_TRUE(ReadScriptChunk("Scripts\\main.lua", &bytes, &size, entry, sizeof entry));
  // The size read back is a whole sector, not the five bytes written, because the directory counts
  // in sectors.
  EXPECT_EQ(size, 2048u);
  // The lookup finds the entry although the request carries a folder, and the name handed back
  // keeps that folder with the extension changed to ".lur".
  EXPECT_STREQ(entry, "Scripts\\main.lur");
  EXPECT_FALSE(ReadScriptChunk("MAIN.LUA", &bytes, &size, entry, sizeof entry));  // not ".lua"
  EXPECT_FALSE(ReadScriptChunk("other.lua", &bytes, &size, entry, sizeof entry));
  CloseScriptDirectory();
}

// The limit of 114,688 bytes is 56 sectors of 2,048, so 57 sectors, or 116,736 bytes, is the
// smallest entry that exceeds it.
TEST_F(ScriptArchiveBytes, AnEntryLargerThanTheScriptBufferIsNotRead) {
  std::string dir(32, '\0');
  dir[4] = 57;  // 57 sectors: more than 114,688 bytes
  std::memcpy(&dir[8], "main.lur", 8);
  Put("Scripts/Scripts.DIR", dir);
  // The image really holds all 57 sectors, so the refusal cannot be put down to a short file.
  Put("Scripts/Scripts.IMG", std::string(57 * 2048, 'x'));
  OpenScriptDirectory();
  const uint8_t* bytes = nullptr;
  // Starting from 1 shows that a refused read sets the size to zero itself.
  size_t size = 1;
  char entry[64];
  EXPECT_FALSE(ReadScriptChunk("main.lua", &bytes, &size, entry, sizeof entry));
  EXPECT_EQ(size, 0u);
  CloseScriptDirectory();
}
}  // namespace

namespace {
// The first numeric loop's start in a compiled chunk: the byte offset of a
// loop-start instruction whose jump lands on the loop instruction of the same
// counters.
size_t FindLoopStart(const std::vector<uint8_t>& chunk) {
  // The word is built from single bytes, low byte first, because it may start at an unaligned
  // offset. The widening to unsigned keeps the top byte's shift out of a sign bit.
  auto word = [&](size_t at) {
    return uint32_t{chunk[at]} | uint32_t{chunk[at + 1]} << 8 | uint32_t{chunk[at + 2]} << 16 |
           uint32_t{chunk[at + 3]} << 24;
  };
  // The search begins after the 12-byte header and moves one byte at a time, since strings of any
  // length can come before the code and leave it unaligned.
  for (size_t at = 12; at + 4 <= chunk.size(); ++at) {
    const uint32_t in = word(at);
    if ((in & 0x3f) != 32) continue;
    // The jump is stored in the top 18 bits with 131071 added so that it can be negative. It
    // counts instructions from the one after the jump: at offset 100, a jump of 3 lands on 100 + 4
    // * 4 = 116.
    const int64_t jump = static_cast<int64_t>(in >> 14) - 131071;
    const int64_t loop = static_cast<int64_t>(at) + 4 * (jump + 1);
    if (jump < 1 || loop + 4 > static_cast<int64_t>(chunk.size())) continue;
    const uint32_t back = word(static_cast<size_t>(loop));
    // Requiring the same register field in both instructions makes a chance match in other data
    // unlikely.
    if ((back & 0x3f) == 31 && ((back >> 6) & 0xff) == ((in >> 6) & 0xff)) return at;
  }
  // No match can lie at 0, because the search starts at 12, so 0 serves as "not found".
  return 0;
}

// Writes in the same low-byte-first order in which FindLoopStart reads; the caller must leave four
// bytes at the offset.
void PutWord(std::vector<uint8_t>& chunk, size_t at, uint32_t in) {
  for (int i = 0; i < 4; ++i) chunk[at + i] = static_cast<uint8_t>(in >> (8 * i));
}

// These scripts guard against a check that is too strict and turns away code the real compiler
// produces.
TEST(ScriptChunks, EveryShippedScriptPassesTheCodeCheck) {
  for (const char* name : {"util", "test_main", "main", "Demo_Yard", "STimeCycle"}) {
    const std::vector<uint8_t> chunk = CompiledScriptBytes(name);
    ASSERT_FALSE(chunk.empty()) << name;
    char why[96];
    EXPECT_TRUE(CheckCompiledChunk(chunk.data(), chunk.size(), why, sizeof why))
        << name << ": " << why;
  }
}

// A function must hold at least its return; one with no code at all is
// refused by the check, not walked.
TEST(ScriptChunks, AFunctionWithoutCodeIsRefused) {
  const std::vector<uint8_t> good = CompiledScriptBytes("test_main");
  ASSERT_GE(good.size(), 12u);
  // The header is taken from a real chunk so that it passes, and the refusal can only come from
  // the function built after it.
  std::vector<uint8_t> bad(good.begin(), good.begin() + 12);
  // Header byte 8 gives the width of a string length, so a zero of that width stands for an absent
  // string.
  const size_t sizeBytes = good[8];
  bad.insert(bad.end(), sizeBytes, 0);    // no source name
  bad.insert(bad.end(), 8, 0);            // first and last line
  bad.insert(bad.end(), {0, 0, 2, 2});    // upvalues, parameters, vararg, stack
  for (int list = 0; list < 6; ++list)    // code, constants, functions and the
    bad.insert(bad.end(), {0, 0, 0, 0});  // three debug lists, all empty
  char why[96] = {};
  EXPECT_FALSE(CheckCompiledChunk(bad.data(), bad.size(), why, sizeof why));
  // Matching the reason shows that the chunk was refused for its missing code and not because the
  // bytes were laid out wrongly.
  EXPECT_NE(std::string(why).find("without code"), std::string::npos) << why;
}

// One instruction changed: the VM's own check passes each of these, and each
// would run a loop on counters that were never checked to be numbers.
TEST(ScriptChunks, AOneInstructionPatchThatConfusesTypesIsRefused) {
  const std::vector<uint8_t> good = CompiledScriptBytes("test_main");
  const size_t at = FindLoopStart(good);
  ASSERT_NE(at, 0u);
  const uint32_t prep = uint32_t{good[at]} | uint32_t{good[at + 1]} << 8 |
                        uint32_t{good[at + 2]} << 16 | uint32_t{good[at + 3]} << 24;
  // This is the first of the loop's registers. The hidden counter, limit and step are in a to a +
  // 2, and the variable the body sees is in a + 3.
  const uint32_t a = (prep >> 6) & 0xff;
  // The first case changes only the low six bits, the opcode, to a jump with the same target, so
  // the step that checks the counters is skipped. The second replaces the first body instruction
  // with a move from a + 3 into a, which overwrites the hidden counter.
  struct Case {
    const char* label;
    size_t at;
    uint32_t in;
  } cases[] = {
      {"start made a plain jump", at, (prep & ~0x3fu) | 22u},
      {"counter overwritten in the body", at + 4, 0u | (a << 6) | ((a + 3) << 23)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    PutWord(bad, c.at, c.in);
    char why[96];
    EXPECT_FALSE(CheckCompiledChunk(bad.data(), bad.size(), why, sizeof why)) << c.label;
    Args args;
    // Emptying the log for each case ties the line found below to this load.
    plat::ClearLog();
    EXPECT_FALSE(LoadCompiledBuffer(args.L, bad.data(), bad.size(), c.label)) << c.label;
    EXPECT_TRUE(LogMentions("damaged compiled script")) << c.label;
  }
}
}  // namespace
