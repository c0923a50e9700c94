/*
 * Reads a precompiled Lua 5.1 chunk without running it and decides whether its structure holds
 * together. CheckCompiledChunk matches the header, takes the widths of int and size_t from it and
 * hands a Reader to CheckFunction, which recurses through nested functions in the order they are
 * stored. Once a function's record is read, FunctionCheck maps where each instruction can lead,
 * follows open upvalues along those paths and then tests numeric loops and list stores against
 * both maps. The first failure ends the walk and leaves a short reason in the caller's buffer.
 */
#include "script/chunk_check.h"

#include <bitset>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The 5.1 instruction set, in its encoding order.
enum Op : uint32_t {
  kMove,
  kLoadK,
  kLoadBool,
  kLoadNil,
  kGetUpval,
  kGetGlobal,
  kGetTable,
  kSetGlobal,
  kSetUpval,
  kSetTable,
  kNewTable,
  kSelf,
  kAdd,
  kSub,
  kMul,
  kDiv,
  kMod,
  kPow,
  kUnm,
  kNot,
  kLen,
  kConcat,
  kJmp,
  kEq,
  kLt,
  kLe,
  kTest,
  kTestSet,
  kCall,
  kTailCall,
  kReturn,
  kForLoop,
  kForPrep,
  kTForLoop,
  kSetList,
  kClose,
  kClosure,
  kVararg,
  // Comes to 38. The opcode field has six bits and can hold up to 63, so 38 to 63 are refused as
  // unknown.
  kOpCount
};

// An instruction holds, from the lowest bit, the opcode in 6 bits, A in 8, C in 9 and B in 9. Bx
// is C and B taken together as one 18-bit number.
uint32_t OpOf(uint32_t i) { return i & 0x3f; }
int ArgA(uint32_t i) { return static_cast<int>((i >> 6) & 0xff); }
int ArgC(uint32_t i) { return static_cast<int>((i >> 14) & 0x1ff); }
int ArgB(uint32_t i) { return static_cast<int>((i >> 23) & 0x1ff); }
int ArgBx(uint32_t i) { return static_cast<int>(i >> 14); }
// Signed jumps are stored with 131071 added: a stored 131071 means 0 and a stored 131065 means -6.
int ArgSBx(uint32_t i) { return ArgBx(i) - 131071; }

// Stands for an open upper end. It lies above any register that an 8-bit A plus a 9-bit operand
// can name.
constexpr int kNoRegister = 1 << 20;
// Bounds the recursion in CheckFunction, so a deeply nested chunk cannot use up the native stack.
constexpr int kMaxDepth = 200;

struct Function {
  std::vector<uint32_t> code;
  std::vector<int> childUpvalues;  // each nested function's upvalue count
};

// A cursor over borrowed bytes: the buffer must outlive it, and pos_ never passes size_. Its two
// widths must be set from the header before the first Int, Count or String.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Bytes(size_t n, const uint8_t** out = nullptr) {
    // Compares with what is left instead of adding n to pos_, since that sum could wrap round for
    // a huge n.
    if (n > size_ - pos_) return false;
    if (out) *out = data_ + pos_;
    pos_ += n;
    return true;
  }
  bool Byte(uint8_t* v) {
    const uint8_t* p;
    if (!Bytes(1, &p)) return false;
    *v = *p;
    return true;
  }
  // Reads little-endian. A 4-byte value goes through int32_t to keep its sign: FE FF FF FF gives
  // -2.
  bool Int(int64_t* v) {
    const uint8_t* p;
    if (!Bytes(intSize, &p)) return false;
    uint64_t u = 0;
    for (size_t i = 0; i < intSize; ++i) u |= uint64_t{p[i]} << (8 * i);
    *v = intSize == 4 ? static_cast<int32_t>(u) : static_cast<int64_t>(u);
    return true;
  }
  // Reads a count and refuses it if that many items of at least unit bytes cannot fit in the rest.
  // With 40 bytes left and a unit of 4, 10 passes and 11 fails. This bounds later allocations by
  // the input's size and keeps count times unit from overflowing.
  bool Count(size_t unit, size_t* n) {
    int64_t v;
    if (!Int(&v) || v < 0) return false;
    *n = static_cast<size_t>(v);
    return unit == 0 || *n <= (size_ - pos_) / unit;
  }
  bool String() {
    const uint8_t* p;
    if (!Bytes(sizeTSize, &p)) return false;
    uint64_t n = 0;
    for (size_t i = 0; i < sizeTSize; ++i) n |= uint64_t{p[i]} << (8 * i);
    return n <= size_ - pos_ && Bytes(static_cast<size_t>(n));
  }
  size_t intSize = 4;
  size_t sizeTSize = 8;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The registers an instruction writes, [lo, hi]; lo > hi when none.
void Writes(uint32_t in, int* lo, int* hi) {
  const int a = ArgA(in);
  *lo = a;
  *hi = a;
  switch (OpOf(in)) {
    case kLoadNil:
      *hi = ArgB(in);
      return;
    case kSelf:
      *hi = a + 1;
      return;
    // C is the result count plus one, and 0 means up to the top. With A = 5, C = 3 writes
    // registers 5 to 6, while C = 1 gives 5 to 4, an empty range.
    case kCall:
      *hi = ArgC(in) == 0 ? kNoRegister : a + ArgC(in) - 2;
      return;
    case kVararg:
      *hi = ArgB(in) == 0 ? kNoRegister : a + ArgB(in) - 2;
      return;
    case kTForLoop:
      *lo = a + 2;
      *hi = a + 2 + ArgC(in);
      return;
    case kForLoop:
      *hi = a + 3;
      return;
    case kSetGlobal:
    case kSetUpval:
    case kSetTable:
    case kJmp:
    case kEq:
    case kLt:
    case kLe:
    case kTest:
    case kTailCall:
    case kReturn:
    case kSetList:
    case kClose:
      *lo = 1;
      *hi = 0;
      return;
    default:
      return;
  }
}

bool Overlaps(int lo, int hi, int a, int b) { return lo <= hi && lo <= b && a <= hi; }

class FunctionCheck {
 public:
  FunctionCheck(const Function& f, char* why, size_t whySize)
      : f_(f), n_(static_cast<int>(f.code.size())), why_(why), whySize_(whySize) {}

  bool Run() {
    // Every function Lua compiles ends in a return.
    if (n_ == 0) return Fail(0, "a function without code");
    data_.assign(n_, false);
    next_.assign(n_, {});
    // The order matters: the upvalue pass and the checks below follow next_ and index code by it,
    // which is sound only once each target is known to be inside the code and not a data word.
    if (!MarkDataAndSuccessors() || !OpenUpvalues()) return false;
    for (int pc = 0; pc < n_; ++pc) {
      if (data_[pc]) continue;
      const uint32_t in = f_.code[pc];
      if (OpOf(in) == kForLoop && !ForLoop(pc)) return false;
      if (OpOf(in) == kForPrep) {
        const int t = pc + 1 + ArgSBx(in);
        const uint32_t loop = f_.code[t];
        if (OpOf(loop) != kForLoop || ArgA(loop) != ArgA(in) || t + 1 + ArgSBx(loop) != pc + 1)
          return Fail(pc, "a numeric loop's start without its loop");
      }
      if (OpOf(in) == kSetList && !SetList(pc)) return false;
    }
    return true;
  }

 private:
  bool Fail(int pc, const char* what) {
    if (why_) std::snprintf(why_, whySize_, "%s at instruction %d", what, pc + 1);
    return false;
  }

  bool MarkDataAndSuccessors() {
    for (int pc = 0; pc < n_; ++pc) {
      if (data_[pc]) continue;
      const uint32_t in = f_.code[pc];
      const uint32_t op = OpOf(in);
      if (op >= kOpCount) return Fail(pc, "an unknown instruction");
      int skip = 0;
      // With C = 0 the word after SETLIST holds the batch number, so it is data and must not be
      // decoded as an instruction.
      if (op == kSetList && ArgC(in) == 0) skip = 1;
      if (op == kClosure) {
        if (ArgBx(in) >= static_cast<int>(f_.childUpvalues.size()))
          return Fail(pc, "a closure of no function");
        // CLOSURE is followed by one word per upvalue of the new function. With two upvalues at pc
        // 3, words 4 and 5 are data and control goes on at 6.
        skip = f_.childUpvalues[ArgBx(in)];
      }
      if (skip > n_ - 1 - pc) return Fail(pc, "an instruction cut off");
      for (int k = 1; k <= skip; ++k) data_[pc + k] = true;
      std::vector<int>& to = next_[pc];
      switch (op) {
        case kJmp:
          to = {pc + 1 + ArgSBx(in)};
          break;
        case kEq:
        case kLt:
        case kLe:
        case kTest:
        case kTestSet:
        case kTForLoop:
          // These either fall through or skip one instruction, and both ways are kept because the
          // outcome is unknown here.
          to = {pc + 1, pc + 2};
          break;
        case kLoadBool:
          to = {pc + (ArgC(in) ? 2 : 1)};
          break;
        case kForLoop:
          to = {pc + 1, pc + 1 + ArgSBx(in)};
          break;
        case kForPrep:
          to = {pc + 1 + ArgSBx(in)};
          break;
        case kReturn:
          to = {};
          break;
        default:
          to = {pc + 1 + skip};
          break;
      }
    }
    // Needs a pass of its own, since a forward jump's target may be marked as data only later. It
    // also catches code that runs off the end, where the successor equals n_.
    for (int pc = 0; pc < n_; ++pc)
      for (int t : next_[pc])
        if (t < 0 || t >= n_ || data_[t]) return Fail(pc, "a jump outside the code");
    return true;
  }

  // Which registers may have an open upvalue on entry to each instruction:
  // a nested function writing one would change a register under the code.
  bool OpenUpvalues() {
    open_.assign(n_, {});
    std::vector<bool> seen(n_, false);
    std::vector<int> work;
    if (n_ > 0) {
      seen[0] = true;
      work.push_back(0);
    }
    while (!work.empty()) {
      const int pc = work.back();
      work.pop_back();
      // Registers captured here are added and those closed here removed, giving the state passed
      // to the successors. Of a closure's data words, only a MOVE captures a register of this
      // function.
      std::bitset<256> out = open_[pc];
      const uint32_t in = f_.code[pc];
      if (OpOf(in) == kClosure)
        for (int k = 1; k <= f_.childUpvalues[ArgBx(in)]; ++k)
          if (OpOf(f_.code[pc + k]) == kMove) out.set(ArgB(f_.code[pc + k]) & 0xff);
      if (OpOf(in) == kClose)
        for (int r = ArgA(in); r < 256; ++r) out.reset(r);
      for (int t : next_[pc]) {
        const std::bitset<256> merged = open_[t] | out;
        // An instruction is queued again only if its set grew. Sets only gain bits, so the work
        // ends even when the code loops; seen makes sure that a first visit with an empty set
        // still goes on.
        if (seen[t] && merged == open_[t]) continue;
        seen[t] = true;
        open_[t] = merged;
        work.push_back(t);
      }
    }
    return true;
  }

  // Nothing reaches [first, last] but by `first - 1`, and no instruction in it
  // changes registers [a, b], directly or through an open upvalue.
  bool Sealed(int first, int last, int a, int b, bool checkLast, const char* what) {
    // Entering the range from elsewhere would bypass the instruction that set the registers up.
    // That instruction is first - 1, so it is excused, as are jumps within the range.
    for (int pc = 0; pc < n_; ++pc) {
      if (data_[pc] || (pc >= first - 1 && pc <= last)) continue;
      for (int t : next_[pc])
        if (t >= first && t <= last) return Fail(pc, what);
    }
    for (int pc = first; pc <= last; ++pc) {
      if (data_[pc]) continue;
      for (int r = a; r <= b; ++r)
        if (open_[pc].test(r)) return Fail(pc, what);
      // FORLOOP advances its own counters, so its writes are left out; the open upvalue test above
      // still covers it.
      if (pc == last && !checkLast) continue;
      int lo, hi;
      Writes(f_.code[pc], &lo, &hi);
      if (Overlaps(lo, hi, a, b)) return Fail(pc, what);
    }
    return true;
  }

  bool ForLoop(int pc) {
    const uint32_t in = f_.code[pc];
    // Undoes the jump back to the body. A FORPREP at 4 with offset 5 leads to 10; the FORLOOP
    // there has offset -6, leading to 5, and 10 - 6 finds the 4 again.
    const int prep = pc + ArgSBx(in);
    if (prep < 0 || prep >= pc || OpOf(f_.code[prep]) != kForPrep ||
        ArgA(f_.code[prep]) != ArgA(in) || prep + 1 + ArgSBx(f_.code[prep]) != pc)
      return Fail(pc, "a numeric loop without its start");
    const int a = ArgA(in);
    return Sealed(prep + 1, pc, a, a + 2, false, "a numeric loop's counters changed");
  }

  bool SetList(int pc) {
    const int a = ArgA(f_.code[pc]);
    // Searches backwards for the NEWTABLE that filled the same register, and gives up at the first
    // other instruction that writes it.
    for (int k = pc - 1; k >= 0; --k) {
      if (data_[k]) continue;
      const uint32_t in = f_.code[k];
      if (OpOf(in) == kNewTable && ArgA(in) == a)
        return Sealed(k + 1, pc, a, a, true, "a list stored into what may not be a table");
      int lo, hi;
      Writes(in, &lo, &hi);
      if (Overlaps(lo, hi, a, a)) break;
    }
    return Fail(pc, "a list stored into what may not be a table");
  }

  // Only a reference, so the Function must outlive the check.
  const Function& f_;
  int n_;
  char* why_;
  size_t whySize_;
  std::vector<bool> data_;
  std::vector<std::vector<int>> next_;
  std::vector<std::bitset<256>> open_;
};

bool CheckFunction(Reader& r, int depth, int* upvalues, char* why, size_t whySize) {
  auto fail = [&](const char* what) {
    if (why) std::snprintf(why, whySize, "%s", what);
    return false;
  };
  if (depth > kMaxDepth) return fail("functions nested too deep");
  int64_t line;
  uint8_t nups, params, vararg, stack;
  if (!r.String() || !r.Int(&line) || !r.Int(&line) || !r.Byte(&nups) || !r.Byte(&params) ||
      !r.Byte(&vararg) || !r.Byte(&stack))
    return fail("a function header cut off");
  *upvalues = nups;
  Function f;
  size_t n;
  const uint8_t* bytes;
  if (!r.Count(4, &n) || !r.Bytes(n * 4, &bytes)) return fail("code cut off");
  f.code.resize(n);
  for (size_t i = 0; i < n; ++i)
    f.code[i] = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 |
                uint32_t{bytes[4 * i + 2]} << 16 | uint32_t{bytes[4 * i + 3]} << 24;
  // A unit of 1 is enough, because even a nil constant takes its type byte.
  if (!r.Count(1, &n)) return fail("constants cut off");
  for (size_t i = 0; i < n; ++i) {
    uint8_t type;
    if (!r.Byte(&type)) return fail("constants cut off");
    const bool ok = type == 0   ? true
                    : type == 1 ? r.Bytes(1)
                    : type == 3 ? r.Bytes(8)
                    : type == 4 ? r.String()
                                : false;
    if (!ok) return fail("a bad constant");
  }
  if (!r.Count(1, &n)) return fail("functions cut off");
  for (size_t i = 0; i < n; ++i) {
    int childUpvalues = 0;
    // A nested function is checked in full before its parent, whose CLOSURE instructions need the
    // upvalue count it hands back.
    if (!CheckFunction(r, depth + 1, &childUpvalues, why, whySize)) return false;
    f.childUpvalues.push_back(childUpvalues);
  }
  size_t count;
  if (!r.Count(r.intSize, &count) || !r.Bytes(count * r.intSize)) return fail("lines cut off");
  if (!r.Count(1, &count)) return fail("locals cut off");
  for (size_t i = 0; i < count; ++i)
    if (!r.String() || !r.Int(&line) || !r.Int(&line)) return fail("locals cut off");
  if (!r.Count(1, &count)) return fail("upvalue names cut off");
  for (size_t i = 0; i < count; ++i)
    if (!r.String()) return fail("upvalue names cut off");
  return FunctionCheck(f, why, whySize).Run();
}

}  // namespace

// Returns true if the header and all functions pass. The caller may pass a null why to go without
// a reason; otherwise it is left empty on success.
bool CheckCompiledChunk(const uint8_t* data, size_t size, char* why, size_t whySize) {
  if (why && whySize) why[0] = 0;
  // Signature, version 5.1, official format, little-endian, then the sizes
  // of int, size_t, an instruction and a number, and doubles.
  if (!data || size < 12 || std::memcmp(data, "\x1bLua\x51\x00\x01", 7) != 0 ||
      (data[7] != 4 && data[7] != 8) || (data[8] != 4 && data[8] != 8) || data[9] != 4 ||
      data[10] != 8 || data[11] != 0) {
    if (why) std::snprintf(why, whySize, "not a compiled chunk this VM reads");
    return false;
  }
  Reader r(data + 12, size - 12);
  r.intSize = data[7];
  r.sizeTSize = data[8];
  int upvalues = 0;
  return CheckFunction(r, 0, &upvalues, why, whySize);
}
