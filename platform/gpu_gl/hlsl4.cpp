/*
 * Compiles shader-model 4 HLSL to SPIR-V with reflection, and turns that SPIR-V into GLSL 3.30.
 * CompileModel4 runs glslang, packs constant buffers by HLSL's rule, reflects them and serializes
 * the result; TranslateModel4 repacks a copy of those words to std140 and records how buffer bytes
 * must move to match. Both rely on BlockLayout and the same binding shifts, so a change to either
 * has to suit both. Resources are renamed by stage and register, varyings by semantic, so that GL
 * can match them by name. Without GAME_GPU_GL both functions only fail with a message.
 */
#include "platform/gpu_gl/hlsl4.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#if GAME_GPU_GL
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>
#endif

namespace plat::gpu::gl {

#if GAME_GPU_GL

namespace {

// Bindings of the three register kinds apart, so that each kind's free
// registers are taken from its own range (b, t and s count separately).
constexpr uint32_t kTextureShift = 256, kSamplerShift = 512;
constexpr uint32_t kBackwardsCompatible = 0x1000;  // the compiler's option bit

// Owns a SPIRV-Cross context. The parsed code, compilers, resource lists and strings got through
// it die with it, so error texts and the finished GLSL must be copied into a std::string before
// this goes out of scope.
struct Context {
  spvc_context ctx = nullptr;
  ~Context() {
    if (ctx) spvc_context_destroy(ctx);
  }
};

// --- Constant-buffer layouts in the SPIR-V words ------------------------------------------------

// The offsets of every uniform block's members, rewritten in place by one of
// two rules: HLSL's packing (what the program's code keeps and reflection
// reports) or std140 (what GL 3.3 can declare). Array and matrix strides are
// 16 under both; only where members start differs, and an array of
// structures takes its structure's size.
enum class Packing { kHlsl, kStd140 };

// Use one object for one layout: Parse, then a single Relay. Structures already placed are
// remembered in laidOut_ and not placed again, so a second Relay with another packing would keep
// the first one's offsets. The words are held by reference and addressed by index; they must
// outlive the object and keep their length and order.
class BlockLayout {
 public:
  explicit BlockLayout(std::vector<uint32_t>& words) : words_(words) {}

  // False for code this cannot read (then nothing is changed).
  bool Parse() {
    // A SPIR-V module opens with a five-word header; instructions start at word 5.
    if (words_.size() < 5) return false;
    for (size_t at = 5; at < words_.size();) {
      // An instruction's first word has its length in words in the high half and its opcode in the
      // low half: 0x00040017 is four words of opcode 23, a vector type.
      const uint32_t count = words_[at] >> 16, op = words_[at] & 0xFFFFu;
      // A zero length would keep the loop on the same word for ever, and one past the end would
      // read outside the vector.
      if (count == 0 || at + count > words_.size()) return false;
      const uint32_t* w = &words_[at];
      switch (op) {
        case 20:  // OpTypeBool
          types_[w[1]] = Type{op, 0, 0, {}};
          break;
        case 21:  // OpTypeInt
        case 22:  // OpTypeFloat
          if (count < 3) return false;
          types_[w[1]] = Type{op, w[2], 0, {}};
          break;
        case 23:  // OpTypeVector
        case 24:  // OpTypeMatrix
        case 28:  // OpTypeArray
          if (count < 4) return false;
          types_[w[1]] = Type{op, w[2], w[3], {}};
          break;
        case 30: {  // OpTypeStruct
          Type t{op, 0, 0, {}};
          t.members.assign(w + 2, w + count);
          types_[w[1]] = std::move(t);
          break;
        }
        case 32:  // OpTypePointer
          // Storage class 2 is Uniform. The pointed-to types are kept so that Relay can tell
          // constant buffers from other blocks.
          if (count >= 4 && w[2] == 2) uniformPointees_.push_back(w[3]);
          break;
        case 43:  // OpConstant
          // Array types name their length by a constant's id, so the value is kept for Length to
          // look up. Specialization constants have another opcode and are not recorded, which
          // makes an array sized by one fail.
          if (count >= 4) constants_[w[2]] = w[3];
          break;
        case 71:  // OpDecorate
          // Decoration 2 is Block and 6 is ArrayStride. For the stride both the position of its
          // word, to rewrite it, and its present value, to find the old elements later, are kept.
          if (count >= 3 && w[2] == 2) blocks_.push_back(w[1]);
          if (count >= 4 && w[2] == 6) {
            arrayStride_[w[1]] = at + 3;
            oldArrayStride_[w[1]] = w[3];
          }
          break;
        case 72:  // OpMemberDecorate
          if (count >= 4) {
            // Decorations are keyed by structure id and member index: 4 is RowMajor, 7
            // MatrixStride, 35 Offset. SPIR-V puts decorations ahead of the types they refer to,
            // so sizes can't be worked out here and wait for Relay.
            const auto key = std::pair{w[1], w[2]};
            if (w[3] == 4) rowMajor_.insert(key);
            if (w[3] == 7 && count >= 5) matrixStride_[key] = w[4];
            if (w[3] == 35 && count >= 5) offset_[key] = at + 4;
          }
          break;
        default:
          break;
      }
      at += count;
    }
    return true;
  }

  // One member's bytes moved from its place under one layout to the other.
  struct Move {
    uint32_t from = 0, to = 0, size = 0;
  };
  // Lays every uniform block out by `packing`; `moves` (when given) gets,
  // per block type, where each member's bytes go from the old offsets.
  bool Relay(Packing packing, std::map<uint32_t, std::vector<Move>>* moves) {
    packing_ = packing;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> old;
    // LayOut overwrites the offsets in the words themselves, so the old ones are copied first;
    // Collect needs both.
    for (const auto& [key, at] : offset_) old[key] = words_[at];
    for (uint32_t block : blocks_) {
      // Block also marks shader input and output blocks, whose members need no Offset. LayOut
      // would fail on those, so only types reached through a Uniform pointer are laid out.
      if (std::find(uniformPointees_.begin(), uniformPointees_.end(), block) ==
          uniformPointees_.end())
        continue;
      uint32_t size = 0;
      if (!LayOut(block, &size)) return false;
      if (moves) {
        std::vector<Move>& list = (*moves)[block];
        if (!Collect(block, 0, 0, old, &list)) return false;
      }
    }
    return true;
  }

 private:
  struct Type {
    // The meaning of a and b depends on op: for a number a is its width in bits; for a vector or
    // matrix a is the component or column type and b how many there are; for an array a is the
    // element type and b the id of the length constant. Only structures fill members.
    uint32_t op = 0, a = 0, b = 0;
    std::vector<uint32_t> members;
  };
  // Rounds up to a whole 16-byte register: 36 becomes 48, while 48 stays 48.
  static uint32_t Up16(uint32_t v) { return (v + 15) / 16 * 16; }
  // Zero is refused because Size computes n - 1 in unsigned arithmetic; the upper limit keeps the
  // size products small.
  bool Length(const Type& t, uint32_t* n) const {
    const auto it = constants_.find(t.b);
    if (it == constants_.end() || it->second == 0 || it->second > 65536) return false;
    *n = it->second;
    return true;
  }
  // Matrices, arrays and structures start on a new register under both packings.
  bool Big(uint32_t id) const {
    const auto it = types_.find(id);
    return it != types_.end() &&
           (it->second.op == 24 || it->second.op == 28 || it->second.op == 30);
  }
  // Bytes a value of the type covers, its own members laid out first.
  bool Size(uint32_t id, bool rowMajor, uint32_t matrixStride, uint32_t* size) {
    const auto it = types_.find(id);
    if (it == types_.end()) return false;
    const Type t = it->second;
    switch (t.op) {
      case 20:
        *size = 4;
        return true;
      case 21:
      case 22:
        *size = t.a / 8;
        // Only 32-bit numbers are accepted; a 16- or 64-bit one makes the whole layout fail.
        return t.a == 32;
      case 23: {
        uint32_t component = 0;
        if (!Size(t.a, false, 0, &component) || t.b < 1 || t.b > 4) return false;
        *size = component * t.b;
        return true;
      }
      case 24: {
        const auto column = types_.find(t.a);
        if (column == types_.end() || column->second.op != 23) return false;
        // m is the components in a column and k the columns. The last register counts only as far
        // as it is filled: with stride 16, four columns of three components take 3 * 16 + 12 = 60
        // bytes, or 2 * 16 + 16 = 48 when stored by rows.
        const uint32_t m = column->second.b, k = t.b, stride = matrixStride ? matrixStride : 16;
        *size = rowMajor ? (m - 1) * stride + k * 4 : (k - 1) * stride + m * 4;
        return true;
      }
      case 28: {
        uint32_t n = 0, element = 0;
        if (!Length(t, &n) || !Size(t.a, rowMajor, matrixStride, &element)) return false;
        uint32_t stride = 16;
        if (const auto s = arrayStride_.find(id); s != arrayStride_.end()) {
          // Measuring the element has just laid out its structure, so its stride can be set now:
          // an element ending at byte 20 gets stride 32. Other arrays keep the stride they came
          // with. The last element isn't padded, so three floats 16 apart cover 2 * 16 + 4 = 36
          // bytes.
          if (types_.count(t.a) && types_[t.a].op == 30) words_[s->second] = Up16(element);
          stride = words_[s->second];
        }
        *size = (n - 1) * stride + element;
        return true;
      }
      case 30:
        return LayOut(id, size);
      default:
        return false;
    }
  }
  // Places a structure's members; `size` is where its last one ends.
  bool LayOut(uint32_t id, uint32_t* size) {
    // A structure type has one set of offsets in the words, whatever number of blocks or arrays
    // use it, so it is placed once and its end is reused.
    if (const auto done = laidOut_.find(id); done != laidOut_.end()) {
      *size = done->second;
      return true;
    }
    // Limits how deep structures may nest. Failing paths leave depth_ raised, which doesn't matter
    // because a failure ends the whole Relay.
    if (++depth_ > 16) return false;
    const std::vector<uint32_t> members = types_[id].members;
    uint32_t at = 0;
    for (uint32_t m = 0; m < members.size(); ++m) {
      const auto key = std::pair{id, m};
      const auto place = offset_.find(key);
      const auto stride = matrixStride_.find(key);
      uint32_t bytes = 0;
      // A member without an Offset decoration has no word to write its place into, so the layout
      // can't go on.
      if (place == offset_.end() ||
          !Size(members[m], rowMajor_.count(key) != 0,
                stride == matrixStride_.end() ? 0 : stride->second, &bytes))
        return false;
      const bool big = Big(members[m]);
      if (packing_ == Packing::kHlsl) {
        // HLSL lets a member follow directly unless it would cross a register. At offset 8 a
        // float2 ends at byte 15 and stays; a float3 would end at 19 and moves to 16. A float
        // after an array that ends at 36 goes to 36.
        if (big || (at / 16 != (at + bytes - 1) / 16)) at = Up16(at);
      } else {
        // std140 aligns a scalar to 4, a two-component vector to 8 and larger ones to 16. A float2
        // after one float therefore lands at 8, where HLSL puts it at 4.
        const uint32_t align = big || bytes > 8 ? 16 : bytes;
        at = (at + align - 1) / align * align;
      }
      words_[place->second] = at;
      at += bytes;
      // std140 also pads after a matrix, array or structure, so a float following an array that
      // ends at 36 goes to 48 instead.
      if (packing_ == Packing::kStd140 && big) at = Up16(at);
    }
    --depth_;
    laidOut_[id] = at;
    *size = at;
    return true;
  }
  // Where each leaf of a structure's members moved, from `from` and `to`.
  bool Collect(uint32_t id, uint32_t from, uint32_t to,
               const std::map<std::pair<uint32_t, uint32_t>, uint32_t>& old,
               std::vector<Move>* list) {
    // Expanding nested arrays multiplies the entries, so a list already past the limit is given
    // up. The test runs once per structure, so the final list can be somewhat longer than 4096.
    if (list->size() > 4096) return false;
    const std::vector<uint32_t> members = types_[id].members;
    for (uint32_t m = 0; m < members.size(); ++m) {
      const auto key = std::pair{id, m};
      // Offsets are relative to their structure, so the bases of the enclosing ones are added.
      // Neither at() can miss, because LayOut has already insisted on an Offset for each of these
      // members.
      const uint32_t a = from + old.at(key), b = to + words_[offset_.at(key)];
      const Type& t = types_[members[m]];
      if (t.op == 30) {
        if (!Collect(members[m], a, b, old, list)) return false;
        continue;
      }
      // Members can shift inside an element, so an array of structures is moved element by
      // element. For a float and a float2 at stride 16, the second element's float2 goes from 16 +
      // 4 = 20 to 16 + 8 = 24.
      if (t.op == 28 && types_[t.a].op == 30) {
        uint32_t n = 0, element = 0;
        if (!Length(t, &n) || !LayOut(t.a, &element)) return false;
        const uint32_t newStride = Up16(element);
        const auto before = oldArrayStride_.find(members[m]);
        const uint32_t oldStride = before == oldArrayStride_.end() ? newStride : before->second;
        // LayOut above only returned the remembered size. The old stride comes from the saved
        // copy, since the word in the module already holds the new one.
        for (uint32_t i = 0; i < n; ++i)
          if (!Collect(t.a, a + i * oldStride, b + i * newStride, old, list)) return false;
        continue;
      }
      const auto ms = matrixStride_.find(key);
      uint32_t bytes = 0;
      if (!Size(members[m], rowMajor_.count(key) != 0, ms == matrixStride_.end() ? 0 : ms->second,
                &bytes))
        return false;
      // What remains has the same inner strides under both packings, so it moves as one run of
      // bytes, gaps between registers included.
      list->push_back({a, b, bytes});
    }
    return true;
  }

  std::vector<uint32_t>& words_;
  Packing packing_ = Packing::kHlsl;
  std::map<uint32_t, Type> types_;
  std::map<uint32_t, uint32_t> constants_;
  // Types decorated as blocks, and types that Uniform pointers lead to; Relay works on those found
  // in both.
  std::vector<uint32_t> blocks_, uniformPointees_;
  std::map<uint32_t, size_t> arrayStride_;  // type -> word holding its stride
  // Strides as Parse found them, before Size rewrites any.
  std::map<uint32_t, uint32_t> oldArrayStride_;
  // From structure id and member index to the word holding that member's offset, not to the offset
  // itself.
  std::map<std::pair<uint32_t, uint32_t>, size_t> offset_;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> matrixStride_;
  std::set<std::pair<uint32_t, uint32_t>> rowMajor_;
  // Where each placed structure's last member ends, without rounding up to a register unless
  // std140 padded it.
  std::map<uint32_t, uint32_t> laidOut_;
  int depth_ = 0;
};

// The comparison ignores case, and profiles other than these three are refused with the stage left
// unset.
bool ProfileStage(const std::string& profile, rt::ShaderStage* stage) {
  std::string lower;
  for (char c : profile) lower += char(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "vs_4_0")
    *stage = rt::ShaderStage::kVertex;
  else if (lower == "gs_4_0")
    *stage = rt::ShaderStage::kGeometry;
  else if (lower == "ps_4_0")
    *stage = rt::ShaderStage::kPixel;
  else
    return false;
  return true;
}

// "TEXCOORD3" -> TEXCOORD, 3; upper case, as signatures keep names.
void SplitSemantic(const char* semantic, std::string* name, uint32_t* index) {
  std::string s = semantic ? semantic : "";
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  // Walks back over the trailing digits. More than three of them give index 0, which also keeps
  // stoul within range; a missing number counts as 0 too.
  size_t digits = s.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
  *index = digits < s.size() && s.size() - digits <= 3 ? uint32_t(std::stoul(s.substr(digits))) : 0;
  *name = s.substr(0, digits);
  if (name->empty()) *name = "UNNAMED";
}

// "TEXCOORD" and "texcoord0" both become the prefix followed by TEXCOORD0, so two stages that
// spell a semantic differently still get the same varying name. Characters GLSL doesn't allow in a
// name become underscores.
std::string VaryingName(const std::string& prefix, const char* semantic) {
  std::string name;
  uint32_t index = 0;
  SplitSemantic(semantic, &name, &index);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return prefix + name + std::to_string(index);
}

rt::ComponentType ComponentOf(spvc_basetype base) {
  switch (base) {
    case SPVC_BASETYPE_INT32:
      return rt::ComponentType::kSint;
    case SPVC_BASETYPE_UINT32:
    case SPVC_BASETYPE_BOOLEAN:
      return rt::ComponentType::kUint;
    case SPVC_BASETYPE_FP32:
      return rt::ComponentType::kFloat;
    default:
      return rt::ComponentType::kUnknown;
  }
}

rt::VariableType VariableTypeOf(spvc_basetype base) {
  switch (base) {
    case SPVC_BASETYPE_BOOLEAN:
      return rt::VariableType::kBool;
    case SPVC_BASETYPE_INT32:
      return rt::VariableType::kInt;
    case SPVC_BASETYPE_UINT32:
      return rt::VariableType::kUint;
    case SPVC_BASETYPE_FP32:
      return rt::VariableType::kFloat;
    default:
      return rt::VariableType::kVoid;
  }
}

// The signature of the stage's inputs or outputs that carry a semantic.
std::vector<rt::SignatureParameter> Signature(spvc_compiler comp, spvc_resources res,
                                              spvc_resource_type kind) {
  const spvc_reflected_resource* list = nullptr;
  size_t n = 0;
  spvc_resources_get_resource_list_for_type(res, kind, &list, &n);
  std::vector<rt::SignatureParameter> out;
  for (size_t i = 0; i < n && out.size() < 32; ++i) {
    rt::SignatureParameter p;
    SplitSemantic(spvc_compiler_get_decoration_string(comp, list[i].id, SpvDecorationUserSemantic),
                  &p.semanticName, &p.semanticIndex);
    p.reg = spvc_compiler_get_decoration(comp, list[i].id, SpvDecorationLocation);
    spvc_type type = spvc_compiler_get_type_handle(comp, list[i].type_id);
    p.componentType = ComponentOf(spvc_type_get_basetype(type));
    const unsigned size = std::min(4u, std::max(1u, spvc_type_get_vector_size(type)));
    // One bit for each component from x upward: a float3 gives (1 << 3) - 1 = 7.
    p.mask = uint8_t((1u << size) - 1);
    // The name is already upper case and without its number here, so "SV_Target1" matches
    // SV_TARGET as well.
    if (p.semanticName.rfind("SV_", 0) == 0) p.systemValue = p.semanticName == "SV_TARGET" ? 64 : 1;
    out.push_back(std::move(p));
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.reg < b.reg; });
  return out;
}

// Takes the fallback for a null or empty name and cuts the result at 63 characters, so names that
// differ only beyond that come out the same.
std::string Name63(const char* name, const std::string& fallback) {
  std::string s = name && *name ? name : fallback;
  return s.substr(0, 63);
}

// Reads offsets and sizes from the decorations in the words, so BlockLayout must have applied
// HLSL's packing first; otherwise the reported variables would not be where the program's buffers
// have them.
bool Reflect(const std::vector<uint32_t>& words, rt::ShaderReflection* r, std::string* errors) {
  Context c;
  spvc_parsed_ir ir = nullptr;
  spvc_compiler comp = nullptr;
  spvc_resources res = nullptr;
  if (spvc_context_create(&c.ctx) != SPVC_SUCCESS ||
      spvc_context_parse_spirv(c.ctx, words.data(), words.size(), &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(c.ctx, SPVC_BACKEND_NONE, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                   &comp) != SPVC_SUCCESS) {
    *errors = c.ctx ? spvc_context_get_last_error_string(c.ctx) : "no reflection";
    return false;
  }
  // Only what the program reads, as the run-time's reflection lists it.
  spvc_set active = nullptr;
  if (spvc_compiler_get_active_interface_variables(comp, &active) != SPVC_SUCCESS ||
      spvc_compiler_create_shader_resources_for_active_variables(comp, &res, active) !=
          SPVC_SUCCESS) {
    *errors = spvc_context_get_last_error_string(c.ctx);
    return false;
  }
  const spvc_reflected_resource* list = nullptr;
  size_t n = 0;
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &n);
  std::vector<std::pair<uint32_t, rt::ConstantBufferDesc>> buffers;
  for (size_t i = 0; i < n; ++i) {
    // Constant buffers have no binding shift, so the binding is the b register itself.
    const uint32_t slot = spvc_compiler_get_decoration(comp, list[i].id, SpvDecorationBinding);
    if (slot >= rt::kConstantBufferSlots) {
      *errors = "constant buffer past register b14";
      return false;
    }
    rt::ConstantBufferDesc b;
    b.name = Name63(spvc_compiler_get_name(comp, list[i].base_type_id), list[i].name);
    // The loose constants' buffer, by the run-time's name for it.
    if (b.name == "$Global") b.name = "$Globals";
    spvc_type type = spvc_compiler_get_type_handle(comp, list[i].base_type_id);
    size_t bytes = 0;
    spvc_compiler_get_declared_struct_size(comp, type, &bytes);
    b.size = uint32_t((bytes + 15) / 16 * 16);
    const unsigned members = spvc_type_get_num_member_types(type);
    for (unsigned m = 0; m < members && b.variables.size() < 512; ++m) {
      rt::ShaderVariableDesc v;
      v.name = Name63(spvc_compiler_get_member_name(comp, list[i].base_type_id, m),
                      "member" + std::to_string(m));
      unsigned offset = 0;
      spvc_compiler_type_struct_member_offset(comp, type, m, &offset);
      size_t declared = 0;
      spvc_compiler_get_declared_struct_member_size(comp, type, m, &declared);
      spvc_type mt = spvc_compiler_get_type_handle(comp, spvc_type_get_member_type(type, m));
      const spvc_basetype base = spvc_type_get_basetype(mt);
      v.offset = offset;
      v.type = VariableTypeOf(base);
      const unsigned vec = spvc_type_get_vector_size(mt), cols = spvc_type_get_columns(mt);
      if (spvc_type_get_num_array_dimensions(mt) > 0)
        v.elements = spvc_type_get_array_dimension(mt, 0);
      if (base == SPVC_BASETYPE_STRUCT) {
        v.variableClass = rt::VariableClass::kStruct;
        v.size = uint32_t(declared);
      } else {
        // The compiler's rows are the program's columns: an HLSL row_major
        // matrix is laid out by columns here.
        const bool matrix = cols > 1;
        // A SPIR-V matrix of four columns of three components is thus reported as 4 rows and 3
        // columns, and the RowMajor decoration likewise maps to the opposite class.
        v.rows = uint8_t(matrix ? cols : 1);
        v.columns = uint8_t(vec);
        v.variableClass = matrix ? (spvc_compiler_has_member_decoration(comp, list[i].base_type_id,
                                                                        m, SpvDecorationRowMajor)
                                        ? rt::VariableClass::kMatrixColumns
                                        : rt::VariableClass::kMatrixRows)
                          : vec > 1 ? rt::VariableClass::kVector
                                    : rt::VariableClass::kScalar;
        // Bytes used: every register but the last whole, the last as far
        // as the value reaches.
        const uint32_t registers = (matrix ? cols : 1) * std::max(1u, v.elements);
        // A 4x4 matrix has 4 registers and gives 3 * 16 + 16 = 64; an array of three floats gives
        // 2 * 16 + 4 = 36.
        v.size = (registers - 1) * 16 + vec * 4;
        if (!matrix && v.elements == 0) v.size = vec * 4;
      }
      // Cuts a variable off at the end of its buffer: at offset 40 in a 48-byte buffer 8 bytes are
      // left, and past the end 0. Comparing with b.size - v.offset avoids a sum that could
      // overflow.
      if (v.offset > b.size || v.size > b.size - v.offset)
        v.size = b.size - std::min(b.size, v.offset);
      b.variables.push_back(std::move(v));
    }
    buffers.emplace_back(slot, std::move(b));
    // b has been moved from by now, so its name is read from the stored copy.
    r->resources.push_back({buffers.back().second.name, rt::BoundKind::kConstantBuffer, slot, 1});
  }
  // Constant buffers are reported in register order, while their entries in resources keep the
  // order SPIRV-Cross listed them in.
  std::sort(buffers.begin(), buffers.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [slot, b] : buffers) r->constantBuffers.push_back(std::move(b));
  const auto bound = [&](spvc_resource_type kind, rt::BoundKind as, uint32_t shift,
                         uint32_t slots) {
    spvc_resources_get_resource_list_for_type(res, kind, &list, &n);
    for (size_t i = 0; i < n; ++i) {
      // Takes the kind's shift off again: binding 259 is texture register 3. The lower bound is
      // tested first because the unsigned difference would wrap.
      const uint32_t binding = spvc_compiler_get_decoration(comp, list[i].id, SpvDecorationBinding);
      if (binding < shift || binding - shift >= slots) {
        *errors = std::string("register of '") + list[i].name + "' out of range";
        return false;
      }
      r->resources.push_back({Name63(list[i].name, "resource"), as, binding - shift, 1});
    }
    return true;
  };
  if (!bound(SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, rt::BoundKind::kTexture, kTextureShift,
             rt::kResourceSlots) ||
      !bound(SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS, rt::BoundKind::kSampler, kSamplerShift,
             rt::kSamplerSlots))
    return false;
  // Older programs' samplers (backwards-compatible compilation) read the
  // texture and the sampler of their one register.
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &n);
  for (size_t i = 0; i < n; ++i) {
    // A combined sampler is bound in the texture range, and its one register becomes two entries:
    // binding 258 is listed as texture 2 and sampler 2. The sampler slots set the limit because
    // the number has to be valid for both.
    const uint32_t binding = spvc_compiler_get_decoration(comp, list[i].id, SpvDecorationBinding);
    if (binding < kTextureShift || binding - kTextureShift >= rt::kSamplerSlots) {
      *errors = std::string("register of '") + list[i].name + "' out of range";
      return false;
    }
    const std::string name = Name63(list[i].name, "resource");
    r->resources.push_back({name, rt::BoundKind::kTexture, binding - kTextureShift, 1});
    r->resources.push_back({name, rt::BoundKind::kSampler, binding - kTextureShift, 1});
  }
  r->inputs = Signature(comp, res, SPVC_RESOURCE_TYPE_STAGE_INPUT);
  r->outputs = Signature(comp, res, SPVC_RESOURCE_TYPE_STAGE_OUTPUT);
  return true;
}

}  // namespace

// Writes code only on success. The messages get the reason for a failure, or on success what the
// parser logged, such as warnings; they may be null.
bool CompileModel4(const rt::ShaderSource& source, std::vector<uint8_t>* code,
                   std::string* messages) {
  std::string ignored;
  std::string& errors = messages ? *messages : ignored;
  rt::ShaderStage stage;
  if (!code || !source.text || !ProfileStage(source.profile, &stage)) {
    errors = "unknown profile \"" + source.profile + "\"";
    return false;
  }
  // glslang needs its process-wide set-up before the first shader object, and call_once keeps
  // simultaneous first compilations from running it twice.
  static std::once_flag once;
  std::call_once(once, [] { glslang::InitializeProcess(); });
  const EShLanguage language = stage == rt::ShaderStage::kVertex     ? EShLangVertex
                               : stage == rt::ShaderStage::kGeometry ? EShLangGeometry
                                                                     : EShLangFragment;
  // The source may lack a terminator or have one before its stated length; the copy stops at
  // whichever end comes first and is terminated, as glslang expects when it is given no lengths.
  const std::string text(static_cast<const char*>(source.text),
                         strnlen(static_cast<const char*>(source.text), source.length));
  std::string preamble;
  for (const auto& [name, value] : source.defines) {
    // Defines become text lines ahead of the program, so a name must be made of identifier
    // characters and a value must not hold a line break, which would end the directive and turn
    // the rest into source. A pair of BONES and 4 becomes "#define BONES 4".
    bool plain = !name.empty();
    for (char ch : name)
      plain = plain && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_');
    for (char ch : value) plain = plain && ch != '\n' && ch != '\r';
    if (!plain) {
      errors = "bad define \"" + name + "\"";
      return false;
    }
    preamble += "#define " + name + " " + value + "\n";
  }
  glslang::TShader shader(language);
  // glslang keeps these pointers and the preamble's instead of copying the text, so the strings
  // behind them must live until parsing is over.
  const char* strings[] = {text.c_str()};
  const char* names[] = {source.fileName.empty() ? "program" : source.fileName.c_str()};
  shader.setStringsWithLengthsAndNames(strings, nullptr, names, 1);
  shader.setPreamble(preamble.c_str());
  shader.setEntryPoint(source.entry.empty() ? "main" : source.entry.c_str());
  shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientOpenGL, 100);
  shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  // Makes glslang write the HLSL semantics into the SPIR-V. Signature and TranslateModel4 read
  // them back; without them the varyings would all be called UNNAMED and collide.
  shader.setEnvTargetHlslFunctionality1();
  shader.setHlslIoMapping(true);
  shader.setAutoMapLocations(true);
  // Resources the program gives no register get a free binding. With the shifts below, t0 becomes
  // binding 256 and s0 512, so they can't clash with b0.
  shader.setAutoMapBindings(true);
  shader.setShiftBinding(glslang::EResTexture, kTextureShift);
  shader.setShiftBinding(glslang::EResSampler, kSamplerShift);
  // Backwards compatibility takes older programs' samplers and semantics.
  const bool older = (source.flags & kBackwardsCompatible) != 0;
  const auto flags = EShMessages(EShMsgReadHlsl | EShMsgSpvRules | EShMsgHlslOffsets |
                                 (older ? int(EShMsgHlslDX9Compatible) : 0));
  if (!shader.parse(GetDefaultResources(), 100, false, flags)) {
    errors = shader.getInfoLog();
    return false;
  }
  // Declared after the shader so that it is destroyed before it, as glslang requires of a program
  // and the shaders linked into it.
  glslang::TProgram program;
  program.addShader(&shader);
  // mapIO settles the automatic bindings and locations, so it has to come between linking and
  // generating the SPIR-V.
  if (!program.link(flags) || !program.mapIO()) {
    errors = program.getInfoLog();
    return false;
  }
  rt::ProgramCode out;
  glslang::GlslangToSpv(*program.getIntermediate(language), out.words);
  // The compiler starts a member after an array or a matrix on a register
  // of its own; HLSL packs it into the last one's room.
  BlockLayout layout(out.words);
  if (!layout.Parse() || !layout.Relay(Packing::kHlsl, nullptr)) {
    errors = "constant buffers cannot be laid out";
    return false;
  }
  out.reflection.stage = stage;
  if (!Reflect(out.words, &out.reflection, &errors)) return false;
  *code = rt::WriteProgramCode(out);
  errors = shader.getInfoLog();
  return true;
}

namespace {
// The translator passes each row-major matrix it reads from a constant
// buffer through an identity function it declares for single matrices only,
// so an array of them (a skin's bones) names a function that does not
// exist. The calls become plain parentheses and the declarations go.
void DropRowMajorWrappers(std::string& glsl) {
  static const std::string kName = "spvWorkaroundRowMajor(";
  std::string kept;
  kept.reserve(glsl.size());
  size_t at = 0;
  // The first pass drops the lines that define the function, which relies on each definition
  // standing on one line. It must come before the calls are replaced, or the definitions would
  // lose their name and no longer be recognized.
  while (at < glsl.size()) {
    size_t end = glsl.find('\n', at);
    end = end == std::string::npos ? glsl.size() : end + 1;
    const std::string_view line(glsl.data() + at, end - at);
    if (line.find(kName) == std::string_view::npos ||
        line.find("return wrap;") == std::string_view::npos)
      kept.append(line);
    at = end;
  }
  // Only the name goes: "spvWorkaroundRowMajor(m[2])" becomes "(m[2])", and its closing
  // parenthesis still matches.
  for (size_t call = kept.find(kName); call != std::string::npos; call = kept.find(kName, call))
    kept.replace(call, kName.size(), "(");
  glsl.swap(kept);
}
}  // namespace

// For two stages to link, the first one's outPrefix must equal the next one's inPrefix. fixClip
// converts clip positions to GL's convention and has no effect on a pixel stage. On failure, out
// may already be partly changed.
bool TranslateModel4(const rt::ProgramCode& code, const std::string& inPrefix,
                     const std::string& outPrefix, bool fixClip, Model4Glsl* out,
                     std::string* errors) {
  auto fail = [&](const std::string& why) {
    if (errors) *errors = why;
    return false;
  };
  const rt::ShaderStage stage = code.reflection.stage;
  const std::string tag = stage == rt::ShaderStage::kVertex     ? "vs_"
                          : stage == rt::ShaderStage::kGeometry ? "gs_"
                                                                : "ps_";
  // Works on a copy, so the caller's code keeps HLSL's offsets. Those are the old side of the
  // moves, which tell how to turn buffer data packed for HLSL into the std140 block.
  std::vector<uint32_t> words = code.words;
  std::map<uint32_t, std::vector<BlockLayout::Move>> moves;
  BlockLayout layout(words);
  if (!layout.Parse() || !layout.Relay(Packing::kStd140, &moves))
    return fail("constant buffers cannot be laid out for GL");
  Context c;
  spvc_parsed_ir ir = nullptr;
  spvc_compiler comp = nullptr;
  spvc_resources res = nullptr;
  if (spvc_context_create(&c.ctx) != SPVC_SUCCESS) return fail("no translator");
  if (spvc_context_parse_spirv(c.ctx, words.data(), words.size(), &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(c.ctx, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                   &comp) != SPVC_SUCCESS ||
      spvc_compiler_create_shader_resources(comp, &res) != SPVC_SUCCESS)
    return fail(spvc_context_get_last_error_string(c.ctx));
  out->blocks.clear();
  out->samplers.clear();
  const spvc_reflected_resource* list = nullptr;
  size_t n = 0;
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &n);
  for (size_t i = 0; i < n; ++i) {
    Model4Glsl::Block block;
    // The register is read before the decoration is removed below, as GLSL 3.30 itself has no
    // binding qualifier; it is handed on in bindPoint for binding the block through the API.
    block.bindPoint = spvc_compiler_get_decoration(comp, list[i].id, SpvDecorationBinding);
    size_t bytes = 0;
    spvc_compiler_get_declared_struct_size(
        comp, spvc_compiler_get_type_handle(comp, list[i].base_type_id), &bytes);
    block.bytes = uint32_t((bytes + 15) / 16 * 16);
    for (const BlockLayout::Move& m : moves[list[i].base_type_id])
      block.moves.push_back({m.from, m.to, m.size});
    // The stage tag keeps register 0 of two stages apart as "vs_b0" and "ps_b0"; in one GL
    // program, blocks of the same name would have to be the same block.
    block.name = tag + "b" + std::to_string(block.bindPoint);
    // GL binds the block by name.
    spvc_compiler_set_name(comp, list[i].id, (block.name + "_").c_str());
    spvc_compiler_set_name(comp, list[i].base_type_id, block.name.c_str());
    spvc_compiler_unset_decoration(comp, list[i].id, SpvDecorationBinding);
    spvc_compiler_unset_decoration(comp, list[i].id, SpvDecorationDescriptorSet);
    out->blocks.push_back(block);
  }
  // Desktop GLSL has no separate textures and samplers, so each texture and sampler used together
  // become one sampler uniform. A texture read through two samplers yields two, such as "ps_t0_s0"
  // and "ps_t0_s1".
  if (spvc_compiler_build_combined_image_samplers(comp) != SPVC_SUCCESS)
    return fail(spvc_context_get_last_error_string(c.ctx));
  const spvc_combined_image_sampler* pairs = nullptr;
  spvc_compiler_get_combined_image_samplers(comp, &pairs, &n);
  for (size_t i = 0; i < n; ++i) {
    Model4Glsl::Pair pair;
    pair.texture =
        spvc_compiler_get_decoration(comp, pairs[i].image_id, SpvDecorationBinding) - kTextureShift;
    pair.sampler = spvc_compiler_get_decoration(comp, pairs[i].sampler_id, SpvDecorationBinding) -
                   kSamplerShift;
    if (pair.texture >= rt::kResourceSlots || pair.sampler >= rt::kSamplerSlots)
      return fail("texture or sampler register out of range");
    pair.name = tag + "t" + std::to_string(pair.texture) + "_s" + std::to_string(pair.sampler);
    spvc_compiler_set_name(comp, pairs[i].combined_id, pair.name.c_str());
    out->samplers.push_back(pair);
  }
  // These are samplers the program itself declared as combined. The resource list was made before
  // the pairs were built, so those pairs don't turn up here again.
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &n);
  for (size_t i = 0; i < n; ++i) {
    Model4Glsl::Pair pair;
    pair.texture = pair.sampler =
        spvc_compiler_get_decoration(comp, list[i].id, SpvDecorationBinding) - kTextureShift;
    if (pair.texture >= rt::kSamplerSlots) return fail("texture or sampler register out of range");
    pair.name = tag + "c" + std::to_string(pair.texture);
    spvc_compiler_set_name(comp, list[i].id, pair.name.c_str());
    spvc_compiler_unset_decoration(comp, list[i].id, SpvDecorationBinding);
    spvc_compiler_unset_decoration(comp, list[i].id, SpvDecorationDescriptorSet);
    out->samplers.push_back(pair);
  }
  // Varyings by semantic; a vertex stage's inputs keep their locations.
  if (stage != rt::ShaderStage::kVertex) {
    spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &n);
    for (size_t i = 0; i < n; ++i) {
      const char* semantic =
          spvc_compiler_get_decoration_string(comp, list[i].id, SpvDecorationUserSemantic);
      // GLSL 3.30 allows locations only on vertex inputs and pixel outputs, so varyings between
      // stages have to match by name.
      spvc_compiler_unset_decoration(comp, list[i].id, SpvDecorationLocation);
      spvc_compiler_set_name(comp, list[i].id, VaryingName(inPrefix, semantic).c_str());
    }
  }
  // An older program's "POSITION" out of the vertex stage is its clip
  // position, as backwards-compatible compilation reads it.
  std::string position;
  // A pixel stage's outputs keep their locations, which select the colour output they write.
  if (stage != rt::ShaderStage::kPixel) {
    spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &n);
    for (size_t i = 0; i < n; ++i) {
      const char* semantic =
          spvc_compiler_get_decoration_string(comp, list[i].id, SpvDecorationUserSemantic);
      spvc_compiler_unset_decoration(comp, list[i].id, SpvDecorationLocation);
      const std::string name = VaryingName(outPrefix, semantic);
      spvc_compiler_set_name(comp, list[i].id, name.c_str());
      std::string base;
      uint32_t index = 0;
      SplitSemantic(semantic, &base, &index);
      if (stage == rt::ShaderStage::kVertex && base == "POSITION" && index == 0) position = name;
    }
  }
  spvc_compiler_options options = nullptr;
  spvc_compiler_create_compiler_options(comp, &options);
  spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
  // A geometry stage fixes each vertex it emits (below); the translator
  // would fix only the end of main.
  const bool fixEnd = fixClip && stage == rt::ShaderStage::kVertex;
  // HLSL's clip depth runs from 0 to w and GL's from -w to w, so z becomes 2z - w: with w = 2,
  // depths 0, 1 and 2 become -2, 0 and 2. The other option negates y.
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_FLIP_VERTEX_Y,
                                 fixEnd ? SPVC_TRUE : SPVC_FALSE);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_FIXUP_DEPTH_CONVENTION,
                                 fixEnd ? SPVC_TRUE : SPVC_FALSE);
  spvc_compiler_install_compiler_options(comp, options);
  const char* glsl = nullptr;
  if (spvc_compiler_compile(comp, &glsl) != SPVC_SUCCESS)
    return fail(spvc_context_get_last_error_string(c.ctx));
  // The text belongs to the context, so it is copied before the edits below.
  out->glsl = glsl;
  DropRowMajorWrappers(out->glsl);
  // The program wrote its position only to an ordinary varying. Assigning it to gl_Position just
  // ahead of the depth line lets both that line and the y flip act on it.
  if (fixEnd && !position.empty() && out->glsl.find("gl_Position = ") == std::string::npos) {
    // Before the clip fix at the end of main.
    static const std::string kFix = "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;";
    const size_t main = out->glsl.find("void main()");
    const size_t at = main == std::string::npos ? main : out->glsl.find(kFix, main);
    if (at == std::string::npos) return fail("no clip position to write");
    out->glsl.insert(at, "    gl_Position = " + position + ";\n");
  }
  if (fixClip && stage == rt::ShaderStage::kGeometry) {
    static const std::string kEmit = "EmitVertex();";
    static const std::string kFixed =
        "gl_Position.y = -gl_Position.y; gl_Position.z = 2.0 * gl_Position.z - gl_Position.w; " +
        kEmit;
    // The replacement ends in EmitVertex() itself, so the search resumes behind it; starting again
    // at the same place would find that call and never finish.
    for (size_t at = out->glsl.find(kEmit); at != std::string::npos;
         at = out->glsl.find(kEmit, at + kFixed.size()))
      out->glsl.replace(at, kEmit.size(), kFixed);
  }
  return true;
}

#else

bool CompileModel4(const rt::ShaderSource&, std::vector<uint8_t>*, std::string* messages) {
  if (messages) *messages = "no HLSL compiler in this build";
  return false;
}

bool TranslateModel4(const rt::ProgramCode&, const std::string&, const std::string&, bool,
                     Model4Glsl*, std::string* errors) {
  if (errors) *errors = "no HLSL compiler in this build";
  return false;
}

#endif

}  // namespace plat::gpu::gl
