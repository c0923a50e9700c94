#include "platform/gpu_gl/hlsl_to_glsl.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <regex>

#if GAME_GPU_GL
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/optimizer.hpp>
#include <spirv_cross/spirv_cross_c.h>
#endif

namespace plat::gpu::gl {

namespace {
constexpr char kMagic[4] = {'G', 'S', 'P', 'V'};
constexpr size_t kHeader = 8;  // magic, stage, version (2 bytes), spare

struct SemanticName {
  const char* name;
  uint8_t usage;
};
constexpr SemanticName kSemantics[] = {
    {"POSITIONT", 9}, {"POSITION", 0}, {"BLENDWEIGHT", 1}, {"BLENDINDICES", 2}, {"NORMAL", 3},
    {"PSIZE", 4},     {"TEXCOORD", 5}, {"TANGENT", 6},     {"BINORMAL", 7},     {"TESSFACTOR", 8},
    {"COLOR", 10},    {"FOG", 11},     {"DEPTH", 12},      {"SAMPLE", 13},
};
}  // namespace

bool ParseSemantic(const std::string& semantic, uint8_t* usage, uint8_t* index) {
  std::string upper;
  for (char c : semantic) upper += char(std::toupper(static_cast<unsigned char>(c)));
  size_t digits = upper.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(upper[digits - 1]))) --digits;
  const std::string name = upper.substr(0, digits);
  const std::string number = upper.substr(digits);
  if (number.size() > 2) return false;
  for (const SemanticName& s : kSemantics) {
    if (name == s.name) {
      *usage = s.usage;
      *index = number.empty() ? 0 : uint8_t(std::stoi(number));
      return true;
    }
  }
  return false;
}

#if GAME_GPU_GL

namespace {

void StartCompiler() {
  static std::once_flag once;
  std::call_once(once, [] { glslang::InitializeProcess(); });
}

// "TEXCOORD" and "TEXCOORD0" name the same varying.
std::string VaryingName(const char* semantic) {
  uint8_t usage = 0, index = 0;
  std::string upper;
  for (const char* p = semantic; p && *p; ++p)
    upper += char(std::toupper(static_cast<unsigned char>(*p)));
  if (ParseSemantic(upper, &usage, &index)) {
    for (const SemanticName& s : kSemantics)
      if (s.usage == usage) return "v_" + std::string(s.name) + std::to_string(index);
  }
  std::string clean;
  for (char c : upper) clean += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return "v_" + clean;
}

ProgramInfo::Varying VaryingOf(spvc_compiler comp, const spvc_reflected_resource& r,
                               const char* semantic) {
  ProgramInfo::Varying v;
  v.name = VaryingName(semantic);
  if (!semantic || !ParseSemantic(semantic, &v.usage, &v.usageIndex))
    v.usage = ProgramInfo::kUnknownUsage;
  v.components = spvc_type_get_vector_size(spvc_compiler_get_type_handle(comp, r.type_id));
  return v;
}

// The compiler keeps no `i` or `b` register: each such global goes into a
// block of its own named by its register ("gpu_i1"), which reflection finds.
std::string IntoRegisterBlocks(const std::string& text) {
  static const std::regex kDeclaration(
      R"((?:uniform\s+)?\b((?:int[1-4]?)|bool)\s+(\w+)\s*(\[\s*\d+\s*\])?\s*:\s*register\s*\(\s*([ib])(\d+)\s*\)\s*;)");
  return std::regex_replace(text, kDeclaration, "cbuffer gpu_$4$5 { $1 $2$3; }");
}

// The compiler packs float globals as a constant buffer would (a float after
// a float2 shares its register); the shader model 2 and 3 rule, which the
// callers' constant tables follow, starts each global at a register of its
// own. Globals without a register get theirs written in: explicit ones
// stay, the rest take the first free run in declaration order.
std::string AtTheirOwnRegisters(const std::string& text) {
  struct Global {
    size_t start, end;  // its statement, up to its ';'
    uint32_t count;
    int32_t reg;
    bool asked;  // named a register of its own
  };
  static const std::regex kDeclaration(
      R"(^\s*(?:(?:uniform|extern|shared|row_major|column_major)\s+)*)"
      R"((?:float|half)([1-4])?(?:x([1-4]))?\s+\w+\s*(?:\[\s*(\d{1,6})\s*\])?\s*)"
      R"((?::\s*register\s*\(\s*c(\d{1,6})\s*\)\s*)?$)");
  // Comments blanked (lengths kept) so statements read as plain text.
  std::string plain = text;
  for (size_t i = 0; i + 1 < plain.size(); ++i) {
    if (plain[i] != '/' || (plain[i + 1] != '/' && plain[i + 1] != '*')) continue;
    const bool line = plain[i + 1] == '/';
    size_t close = plain.find(line ? "\n" : "*/", i + 2);
    close = close == std::string::npos ? plain.size() : close + (line ? 0 : 2);
    for (size_t k = i; k < close; ++k)
      if (plain[k] != '\n') plain[k] = ' ';
    i = close;
  }
  std::vector<Global> globals;
  int depth = 0, parens = 0;
  size_t start = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    const char ch = plain[i];
    if (ch == '#' && depth == 0) {
      const size_t close = plain.find('\n', i);
      i = close == std::string::npos ? plain.size() : close;
      start = i + 1;
      continue;
    }
    if (ch == '(') ++parens;
    if (ch == ')' && parens > 0) --parens;
    if (ch == '{') ++depth;
    if (ch == '}' && depth > 0 && --depth == 0) start = i + 1;
    if (depth != 0 || parens != 0) continue;
    if (ch == ';') {
      // Blanked comments and line breaks before it are not part of it.
      const size_t first = plain.find_first_not_of(" \t\r\n", start);
      const std::string statement = first < i ? plain.substr(first, i - first) : std::string();
      std::smatch m;
      // A declaration is short; the matcher is not asked about long runs.
      if (statement.size() <= 256 && std::regex_match(statement, m, kDeclaration)) {
        const bool rowMajor = statement.find("row_major") != std::string::npos;
        const uint32_t rows = m[1].matched ? uint32_t(m[1].str()[0] - '0') : 1;
        const uint32_t columns = m[2].matched ? uint32_t(m[2].str()[0] - '0') : 0;
        const uint32_t per = columns ? (rowMajor ? rows : columns) : 1;
        const uint32_t elements = m[3].matched ? uint32_t(std::stoul(m[3].str())) : 1;
        const int32_t reg = m[4].matched ? int32_t(std::stol(m[4].str())) : -1;
        if (elements > 0 && elements <= 4096)
          globals.push_back({start, i, per * elements, reg, reg >= 0});
      }
      start = i + 1;
    }
  }
  std::vector<bool> used(4096 + 64, false);
  auto fits = [&](size_t at, uint32_t count) {
    if (at + count > used.size()) return false;
    for (uint32_t r = 0; r < count; ++r)
      if (used[at + r]) return false;
    return true;
  };
  std::vector<Global*> later;
  for (Global& g : globals) {
    if (g.reg >= 0 && fits(size_t(g.reg), g.count)) {
      for (uint32_t r = 0; r < g.count; ++r) used[size_t(g.reg) + r] = true;
      g.reg = -2;  // already where it asked to be
    } else {
      g.reg = -1;
      later.push_back(&g);
    }
  }
  for (Global* g : later)
    for (size_t at = 0; at + g->count <= used.size(); ++at)
      if (fits(at, g->count)) {
        for (uint32_t r = 0; r < g->count; ++r) used[at + r] = true;
        g->reg = int32_t(at);
        break;
      }
  std::string out;
  out.reserve(text.size() + globals.size() * 16);
  size_t from = 0;
  for (const Global& g : globals) {
    if (g.reg < 0) continue;
    if (g.asked) {
      // A register it asked for and could not have is overruled.
      const size_t colon = text.find(':', g.start);
      out.append(text, from, (colon < g.end ? colon : g.end) - from);
    } else {
      out.append(text, from, g.end - from);
    }
    out += " : register(c" + std::to_string(g.reg) + ")";
    from = g.end;
  }
  out.append(text, from, std::string::npos);
  return out;
}

struct Context {
  spvc_context ctx = nullptr;
  ~Context() {
    if (ctx) spvc_context_destroy(ctx);
  }
};

}  // namespace

bool CompileHlsl(const ProgramText& text, std::vector<uint8_t>* blob, std::string* errors) {
  Stage stage;
  uint32_t version;
  if (!blob || !ParseProfile(text.profile, &stage, &version)) {
    if (errors) *errors = "unknown profile \"" + text.profile + "\"";
    return false;
  }
  StartCompiler();
  const std::string rewritten = IntoRegisterBlocks(AtTheirOwnRegisters(text.text));
  const EShLanguage language = stage == Stage::kVertex ? EShLangVertex : EShLangFragment;
  glslang::TShader shader(language);
  const char* source = rewritten.c_str();
  shader.setStrings(&source, 1);
  shader.setEntryPoint(text.entry.c_str());
  shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientOpenGL, 100);
  shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  // Keeps each stage variable's semantic as a decoration.
  shader.setEnvTargetHlslFunctionality1();
  shader.setAutoMapLocations(true);
  shader.setAutoMapBindings(true);
  const auto messages =
      EShMessages(EShMsgReadHlsl | EShMsgSpvRules | EShMsgHlslDX9Compatible | EShMsgHlslOffsets);
  if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
    if (errors) *errors = shader.getInfoLog();
    return false;
  }
  glslang::TProgram program;
  program.addShader(&shader);
  // Without the I/O map, samplers declared with no register all land on s0.
  if (!program.link(messages) || !program.mapIO()) {
    if (errors) *errors = program.getInfoLog();
    return false;
  }
  std::vector<uint32_t> words;
  glslang::GlslangToSpv(*program.getIntermediate(language), words);
  blob->assign(kMagic, kMagic + 4);
  blob->push_back(uint8_t(stage));
  blob->push_back(uint8_t(version >> 8));
  blob->push_back(uint8_t(version));
  blob->push_back(0);
  const size_t at = blob->size();
  blob->resize(at + words.size() * 4);
  std::memcpy(blob->data() + at, words.data(), words.size() * 4);
  return true;
}

namespace {
const char kAlphaTestOutput[] = "o_colour0";
}  // namespace

// Compared as the 8-bit values the device test takes: the fragment's alpha
// and the reference, each rounded to its byte, so float rounding in the
// colour's conversion and interpolation cannot decide an equality.
const char kAlphaTestGlsl[] = R"(uniform int gpu_alpha_func;
uniform float gpu_alpha_ref;
bool gpu_alpha_passes(float alpha) {
  int a = int(floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5));
  int ref = int(floor(clamp(gpu_alpha_ref, 0.0, 1.0) * 255.0 + 0.5));
  if (gpu_alpha_func == 1) return false;
  if (gpu_alpha_func == 2) return a < ref;
  if (gpu_alpha_func == 3) return a == ref;
  if (gpu_alpha_func == 4) return a <= ref;
  if (gpu_alpha_func == 5) return a > ref;
  if (gpu_alpha_func == 6) return a != ref;
  if (gpu_alpha_func == 7) return a >= ref;
  return true;
}
)";

const char kFogGlsl[] = R"(uniform int gpu_fog_mode;
uniform vec3 gpu_fog;
uniform vec3 gpu_fog_colour;
float gpu_fog_factor();
vec3 gpu_fogged(vec3 c) {
  if (gpu_fog_mode <= 0 || gpu_fog_mode > 4) return c;
  float f;
  if (gpu_fog_mode == 4) {
    f = gpu_fog_factor();
  } else {
    float d = 1.0 / gl_FragCoord.w;
    if (gpu_fog_mode == 3) {
      float range = gpu_fog.y - gpu_fog.x;
      f = range != 0.0 ? (gpu_fog.y - d) / range : 1.0;
    } else {
      float e = d * gpu_fog.z;
      f = exp(-(gpu_fog_mode == 2 ? e * e : e));
    }
  }
  return mix(gpu_fog_colour, c, clamp(f, 0.0, 1.0));
}
)";

std::string FogFactorGlsl(const ProgramInfo* vertex) {
  std::string text = "#version 330\n";
  if (!vertex) return text + "in float v_FOG0;\nfloat gpu_fog_factor() { return v_FOG0; }\n";
  for (const ProgramInfo::Varying& v : vertex->varyings)
    if (v.name == "v_FOG0") {
      const std::string type =
          v.components <= 1 ? "float" : "vec" + std::to_string(std::min(v.components, 4u));
      return text + "in " + type + " v_FOG0;\nfloat gpu_fog_factor() { return float(v_FOG0" +
             (v.components <= 1 ? ")" : ".x)") + "; }\n";
    }
  return text + "float gpu_fog_factor() { return 1.0; }\n";
}

namespace {

// SPIRV-Cross cannot flatten the constant block where a whole array of it is
// read at once, as when a program passes a constant array to a function:
// inlining the calls and reading the array's elements in place undoes that.
bool ReadArraysInPlace(const std::vector<SpvId>& words, std::vector<uint32_t>* out) {
  spvtools::Optimizer optimizer(SPV_ENV_UNIVERSAL_1_0);
  optimizer.RegisterPass(spvtools::CreateInlineExhaustivePass())
      .RegisterPass(spvtools::CreateEliminateDeadFunctionsPass())
      .RegisterPass(spvtools::CreateLocalSingleStoreElimPass())
      .RegisterPass(spvtools::CreateCopyPropagateArraysPass())
      .RegisterPass(spvtools::CreateAggressiveDCEPass());
  return optimizer.Run(words.data(), words.size(), out);
}

// What the optimizer leaves of such a read: the whole array loaded from the
// block and only its elements taken. Each element is loaded from the block
// by itself instead; false when a whole array is used any other way.
bool LoadArrayElements(std::vector<uint32_t>& words) {
  enum : uint32_t {
    kOpTypeInt = 21,
    kOpTypeArray = 28,
    kOpTypePointer = 32,
    kOpConstant = 43,
    kOpFunction = 54,
    kOpLoad = 61,
    kOpAccessChain = 65,
    kOpCompositeExtract = 81,
    kUniform = 2,
  };
  if (words.size() < 5) return false;
  struct Inst {
    size_t at;
    uint32_t op, count;
  };
  std::vector<Inst> insts;
  for (size_t at = 5; at < words.size();) {
    const uint32_t count = words[at] >> 16;
    if (count == 0 || at + count > words.size()) return false;
    insts.push_back({at, words[at] & 0xFFFFu, count});
    at += count;
  }
  std::map<uint32_t, uint32_t> arrayElement;                  // array type -> element type
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> pointer;  // type -> storage, pointee
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> pointerOf;
  std::map<uint32_t, uint32_t> typeOf;  // result -> type, for the pointers read here
  std::map<uint32_t, size_t> chains;    // access-chain result -> its instruction
  uint32_t intType = 0;
  std::map<uint32_t, uint32_t> constant;  // value -> id, of intType
  size_t firstFunction = words.size();
  for (const Inst& i : insts) {
    const uint32_t* w = &words[i.at];
    if (i.op == kOpTypeArray && i.count >= 4) arrayElement[w[1]] = w[2];
    if (i.op == kOpTypePointer && i.count >= 4) {
      pointer[w[1]] = {w[2], w[3]};
      pointerOf[{w[2], w[3]}] = w[1];
    }
    if (i.op == kOpTypeInt && i.count >= 4 && w[2] == 32 && !intType) intType = w[1];
    if (i.op == kOpFunction && firstFunction == words.size()) firstFunction = i.at;
    if ((i.op == kOpAccessChain || i.op == 59 /* OpVariable */) && i.count >= 3)
      typeOf[w[2]] = w[1];
    if (i.op == kOpAccessChain && i.count >= 4) chains[w[2]] = i.at;
  }
  for (const Inst& i : insts)
    if (i.op == kOpConstant && i.count == 4 && words[i.at + 1] == intType)
      constant.emplace(words[i.at + 3], words[i.at + 2]);
  // Whole-array loads from the block: load -> (pointer, element type).
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> loads;
  for (const Inst& i : insts) {
    const uint32_t* w = &words[i.at];
    if (i.op != kOpLoad || i.count < 4 || !arrayElement.count(w[1])) continue;
    const auto t = typeOf.find(w[3]);
    if (t == typeOf.end() || !pointer.count(t->second) || pointer[t->second].first != kUniform)
      continue;
    loads[w[2]] = {w[3], arrayElement[w[1]]};
  }
  if (loads.empty()) return false;
  // Every other use of such a load leaves it as it is.
  for (const Inst& i : insts) {
    if (i.op == kOpLoad && loads.count(words[i.at + 2])) continue;
    for (uint32_t k = 1; k < i.count; ++k)
      if (loads.count(words[i.at + k]) && !(i.op == kOpCompositeExtract && k == 3)) return false;
  }
  uint32_t bound = words[3];
  std::vector<uint32_t> declarations;
  if (!intType) {
    intType = bound++;
    declarations.insert(declarations.end(), {4u << 16 | kOpTypeInt, intType, 32, 1});
  }
  auto constantId = [&](uint32_t value) {
    auto [it, added] = constant.emplace(value, 0);
    if (added) {
      it->second = bound++;
      declarations.insert(declarations.end(), {4u << 16 | kOpConstant, intType, it->second, value});
    }
    return it->second;
  };
  auto pointerId = [&](uint32_t pointee) {
    auto [it, added] = pointerOf.emplace(std::pair{uint32_t(kUniform), pointee}, 0);
    if (added) {
      it->second = bound++;
      declarations.insert(declarations.end(),
                          {4u << 16 | kOpTypePointer, it->second, uint32_t(kUniform), pointee});
    }
    return it->second;
  };
  std::vector<uint32_t> body;
  for (const Inst& i : insts) {
    const uint32_t* w = &words[i.at];
    if (i.op == kOpLoad && loads.count(w[2])) continue;
    if (i.op == kOpCompositeExtract && i.count >= 5 && loads.count(w[3])) {
      const auto [source, element] = loads[w[3]];
      // One chain from the block itself: a chain that ends in an array
      // cannot be flattened.
      const uint32_t chain = bound++;
      std::vector<uint32_t> indices;
      uint32_t base = source;
      if (const auto c = chains.find(source); c != chains.end()) {
        const uint32_t* from = &words[c->second];
        base = from[3];
        indices.assign(from + 4, from + (from[0] >> 16));
      }
      indices.push_back(constantId(w[4]));
      body.push_back(uint32_t(4 + indices.size()) << 16 | kOpAccessChain);
      body.insert(body.end(), {pointerId(element), chain, base});
      body.insert(body.end(), indices.begin(), indices.end());
      if (i.count == 5) {
        body.insert(body.end(), {4u << 16 | kOpLoad, w[1], w[2], chain});
      } else {
        const uint32_t value = bound++;
        body.insert(body.end(), {4u << 16 | kOpLoad, element, value, chain});
        body.push_back((i.count - 1) << 16 | kOpCompositeExtract);
        body.insert(body.end(), {w[1], w[2], value});
        body.insert(body.end(), w + 5, w + i.count);
      }
      continue;
    }
    body.insert(body.end(), w, w + i.count);
  }
  // The new types and constants go where the functions begin.
  std::vector<uint32_t> result(words.begin(), words.begin() + 5);
  const size_t split = [&] {
    size_t n = 0;
    for (const Inst& i : insts) {
      if (i.at == firstFunction) break;
      n += i.count;
    }
    return n;
  }();
  result.insert(result.end(), body.begin(), body.begin() + ptrdiff_t(split));
  result.insert(result.end(), declarations.begin(), declarations.end());
  result.insert(result.end(), body.begin() + ptrdiff_t(split), body.end());
  result[3] = bound;
  words.swap(result);
  return true;
}

bool TranslateWords(const std::vector<SpvId>& words, ProgramInfo* out, std::string* errors) {
  auto fail = [&](const std::string& why) {
    if (errors) *errors = why;
    return false;
  };
  const bool vertex = out->stage == Stage::kVertex;

  Context c;
  if (spvc_context_create(&c.ctx) != SPVC_SUCCESS) return fail("no translator");
  spvc_parsed_ir ir = nullptr;
  if (spvc_context_parse_spirv(c.ctx, words.data(), words.size(), &ir) != SPVC_SUCCESS)
    return fail(spvc_context_get_last_error_string(c.ctx));
  spvc_compiler comp = nullptr;
  if (spvc_context_create_compiler(c.ctx, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                   &comp) != SPVC_SUCCESS)
    return fail(spvc_context_get_last_error_string(c.ctx));
  spvc_resources res = nullptr;
  spvc_compiler_create_shader_resources(comp, &res);
  const spvc_reflected_resource* list = nullptr;
  size_t n = 0;

  // The float constants: one block; flattened it is a vec4 array by register.
  // The integer and bool registers: a block per declaration.
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &n);
  out->constantArray.clear();
  out->constantRegisters = 0;
  out->registerBlocks.clear();
  for (size_t i = 0; i < n; ++i) {
    size_t bytes = 0;
    spvc_type type = spvc_compiler_get_type_handle(comp, list[i].base_type_id);
    spvc_compiler_get_declared_struct_size(comp, type, &bytes);
    const uint32_t registers = uint32_t((bytes + 15) / 16);
    const char* name = list[i].name ? list[i].name : "";
    std::string flat;
    if (std::strncmp(name, "gpu_", 4) == 0 && (name[4] == 'i' || name[4] == 'b') &&
        std::isdigit(static_cast<unsigned char>(name[5]))) {
      ProgramInfo::RegisterBlock block;
      block.isBool = name[4] == 'b';
      block.start = uint32_t(std::strtoul(name + 5, nullptr, 10));
      block.count = registers;
      if (block.start + uint64_t(block.count) > ConstFileRegisters(ConstFile::kVertexInt))
        return fail(std::string("constants past the register file: ") + name);
      block.name = std::string(vertex ? "vs_" : "ps_") + (name + 4);
      flat = block.name;
      out->registerBlocks.push_back(block);
    } else {
      if (!out->constantArray.empty()) return fail("more than one constant block");
      out->constantArray = vertex ? "vs_c" : "ps_c";
      out->constantRegisters = registers;
      if (out->constantRegisters >
          ConstFileRegisters(vertex ? ConstFile::kVertexFloat : ConstFile::kPixelFloat))
        return fail("constants past the register file");
      flat = out->constantArray;
    }
    // A flattened block takes its type's name.
    spvc_compiler_set_name(comp, list[i].id, flat.c_str());
    spvc_compiler_set_name(comp, list[i].base_type_id, flat.c_str());
    if (spvc_compiler_flatten_buffer_block(comp, list[i].id) != SPVC_SUCCESS)
      return fail(spvc_context_get_last_error_string(c.ctx));
  }
  out->samplers.clear();
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &n);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t unit = spvc_compiler_get_decoration(comp, list[i].id, SpvDecorationBinding);
    if (unit >= kSamplerCount) return fail("sampler register past s15");
    // Both stages may name a sampler alike: the name carries the stage.
    const std::string name = std::string(vertex ? "vs_s" : "ps_s") + std::to_string(unit);
    spvc_compiler_set_name(comp, list[i].id, name.c_str());
    out->samplers.push_back({name, unit});
  }
  if (spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, &list,
                                                &n) == SPVC_SUCCESS &&
      n > 0)
    return fail("separate textures and samplers are not shader-model 2 or 3");

  std::string position;  // the vertex output that is the clip position
  out->inputs.clear();
  out->varyings.clear();
  out->fogged = false;
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &n);
  for (size_t i = 0; i < n; ++i) {
    const char* semantic =
        spvc_compiler_get_decoration_string(comp, list[i].id, SpvDecorationUserSemantic);
    if (vertex) {
      ProgramInfo::Input in;
      if (!semantic || !ParseSemantic(semantic, &in.usage, &in.usageIndex))
        return fail(std::string("vertex input without a known semantic: ") + list[i].name);
      in.location = spvc_compiler_get_decoration(comp, list[i].id, SpvDecorationLocation);
      const spvc_basetype base =
          spvc_type_get_basetype(spvc_compiler_get_type_handle(comp, list[i].base_type_id));
      in.integer = base == SPVC_BASETYPE_INT32 || base == SPVC_BASETYPE_UINT32;
      out->inputs.push_back(in);
    } else {
      spvc_compiler_set_name(comp, list[i].id, VaryingName(semantic).c_str());
      out->varyings.push_back(VaryingOf(comp, list[i], semantic));
    }
  }
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &n);
  std::string colour;  // the pixel output the alpha test reads
  for (size_t i = 0; i < n; ++i) {
    if (!vertex) {
      // The colour outputs keep their locations; the first one gets a name.
      const char* semantic =
          spvc_compiler_get_decoration_string(comp, list[i].id, SpvDecorationUserSemantic);
      const std::string upper = semantic ? semantic : "";
      if (spvc_compiler_get_decoration(comp, list[i].id, SpvDecorationLocation) == 0 &&
          upper.find("DEPTH") == std::string::npos && colour.empty()) {
        colour = kAlphaTestOutput;
        spvc_compiler_set_name(comp, list[i].id, colour.c_str());
      }
      continue;
    }
    const char* semantic =
        spvc_compiler_get_decoration_string(comp, list[i].id, SpvDecorationUserSemantic);
    const std::string name = VaryingName(semantic);
    spvc_compiler_set_name(comp, list[i].id, name.c_str());
    if (name == "v_POSITION0") position = name;
    out->varyings.push_back(VaryingOf(comp, list[i], semantic));
  }
  if (vertex && position.empty()) return fail("vertex program writes no POSITION");

  spvc_compiler_options options = nullptr;
  spvc_compiler_create_compiler_options(comp, &options);
  spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
  spvc_compiler_install_compiler_options(comp, options);
  const char* glsl = nullptr;
  if (spvc_compiler_compile(comp, &glsl) != SPVC_SUCCESS)
    return fail(spvc_context_get_last_error_string(c.ctx));
  out->glsl = glsl;
  if (vertex) {
    // The DX9 mode leaves POSITION an ordinary output. Its copy goes last in
    // main (the text's last brace): rows run top first, so y turns over, and
    // depth 0..1 becomes -1..1.
    const size_t end = out->glsl.rfind('}');
    if (end == std::string::npos) return fail("translated text has no main");
    out->glsl.insert(end, "    gl_Position = " + position +
                              ";\n    gl_Position.y = -gl_Position.y;\n"
                              "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n");
  } else if (!colour.empty()) {
    // Core GL has no alpha test: the colour's alpha is tested last in main
    // against the comparison and reference the device sets (8, always, when
    // the test is off).
    const size_t end = out->glsl.rfind('}');
    const size_t main = out->glsl.find("void main()");
    if (end == std::string::npos || main == std::string::npos || main > end)
      return fail("translated text has no main");
    out->glsl.insert(end, "    if (!gpu_alpha_passes(" + colour + ".a)) discard;\n");
    // Below shader model 3 the device's fog follows the program.
    if (out->version < 0x300) {
      out->glsl.insert(end, "    " + colour + ".rgb = gpu_fogged(" + colour + ".rgb);\n");
      out->glsl.insert(main, kFogGlsl);
      out->fogged = true;
    }
    out->glsl.insert(main, kAlphaTestGlsl);
    out->alphaTested = true;
  }
  return true;
}

}  // namespace

bool TranslateBlob(std::span<const uint8_t> blob, ProgramInfo* out, std::string* errors) {
  if (blob.size() < kHeader + 20 || std::memcmp(blob.data(), kMagic, 4) != 0 || blob[4] > 1 ||
      (blob.size() - kHeader) % 4 != 0) {
    if (errors) *errors = "not a program blob";
    return false;
  }
  out->stage = Stage(blob[4]);
  out->version = uint32_t(blob[5]) << 8 | blob[6];
  std::vector<SpvId> words((blob.size() - kHeader) / 4);
  std::memcpy(words.data(), blob.data() + kHeader, words.size() * 4);
  if (TranslateWords(words, out, errors)) return true;
  std::vector<uint32_t> inPlace;
  std::vector<uint32_t> clean;
  if (!ReadArraysInPlace(words, &inPlace) || !LoadArrayElements(inPlace) ||
      !spvtools::Optimizer(SPV_ENV_UNIVERSAL_1_0)
           .RegisterPass(spvtools::CreateAggressiveDCEPass())
           .Run(inPlace.data(), inPlace.size(), &clean))
    return false;
  std::string second;
  if (!TranslateWords(std::vector<SpvId>(clean.begin(), clean.end()), out, &second)) return false;
  if (errors) errors->clear();
  return true;
}

#else

bool CompileHlsl(const ProgramText&, std::vector<uint8_t>*, std::string* errors) {
  if (errors) *errors = "no HLSL compiler in this build";
  return false;
}

bool TranslateBlob(std::span<const uint8_t>, ProgramInfo*, std::string* errors) {
  if (errors) *errors = "no HLSL compiler in this build";
  return false;
}

#endif

}  // namespace plat::gpu::gl
