// Program code as the run-time's compiler hands it out, and what every
// run-time library does with it alike: blobs, compiling through the one
// compiler, reflection and the input signature.
#include <atomic>
#include <cstring>

#include "platform/gpu_runtime.h"

namespace plat::gpu::rt {
namespace {

// Turns a compiled program and its reflection into one flat byte string and reads it back, and
// builds the library calls that hand such bytes out as blobs. Writer and Reader mirror each other
// field by field, so a change to one side's order needs the same change on the other. The calls
// that take program code go through ReadProgramCode, which refuses damaged input before anything
// is made from it. Compiling goes through one process-wide compiler pointer, which has to be set
// before CompileShader can succeed.
constexpr uint8_t kCodeMagic[4] = {'N', 'S', 'P', '4'};
constexpr size_t kMaxName = 63;
constexpr uint32_t kMaxBuffers = kConstantBufferSlots, kMaxVariables = 512,
                   kMaxResources = kResourceSlots + kSamplerSlots + kConstantBufferSlots,
                   kMaxSignature = 4096;

class Writer {
 public:
  std::vector<uint8_t> out;
  void U8(uint8_t v) { out.push_back(v); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  }
  // Keeps a name within what Reader::Name accepts, 1 to 63 bytes behind a length byte: an empty
  // name is written as "_", and a 70-character name keeps its first 63.
  void Name(const std::string& name) {
    const size_t n = std::min(std::max<size_t>(name.size(), 1), kMaxName);
    U8(uint8_t(n));
    for (size_t i = 0; i < n; ++i) out.push_back(i < name.size() ? uint8_t(name[i]) : uint8_t('_'));
  }
  // Length first, then the bytes, the shape Reader::Span takes apart.
  void Bytes(const std::vector<uint8_t>& bytes) {
    U32(uint32_t(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
};

// A cursor over bytes it does not own, so the input must outlive it. `at_` never passes `n_`,
// which keeps each `n_ - at_` test from wrapping below zero.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool U8(uint8_t* v) {
    if (n_ - at_ < 1) return false;
    *v = p_[at_++];
    return true;
  }
  bool U32(uint32_t* v) {
    if (n_ - at_ < 4) return false;
    *v = uint32_t(p_[at_]) | uint32_t(p_[at_ + 1]) << 8 | uint32_t(p_[at_ + 2]) << 16 |
         uint32_t(p_[at_ + 3]) << 24;
    at_ += 4;
    return true;
  }
  bool Name(std::string* name) {
    uint8_t n = 0;
    // The length byte is already consumed when the later tests fail, so a caller has to give up
    // rather than try the same place again.
    if (!U8(&n) || n == 0 || n > kMaxName || n_ - at_ < n) return false;
    name->assign(reinterpret_cast<const char*>(p_ + at_), n);
    at_ += n;
    return true;
  }
  // A length and that many bytes, in place.
  bool Span(const uint8_t** bytes, uint32_t* length, uint32_t most) {
    if (!U32(length) || *length > most || n_ - at_ < *length) return false;
    *bytes = p_ + at_;
    at_ += *length;
    return true;
  }
  // Asked at the end of a read, so that bytes left over after the last field make the whole code
  // invalid.
  bool Done() const { return at_ == n_; }
  size_t at() const { return at_; }

 private:
  const uint8_t* p_;
  size_t n_, at_ = 0;
};

// Null until SetProgramCompiler is called; atomic so that it can be set on one thread while
// another compiles.
std::atomic<ProgramCompiler> g_compiler{nullptr};

}  // namespace

// Counts go before their items so the reader can check each one before looping. Integers are
// written low byte first whatever the host's order: 0x0102 becomes 02 01 00 00.
std::vector<uint8_t> WriteProgramCode(const ProgramCode& code) {
  Writer w;
  w.out.assign(kCodeMagic, kCodeMagic + 4);
  const ShaderReflection& r = code.reflection;
  w.U8(uint8_t(r.stage));
  w.U8(4);
  w.U8(0);
  w.U8(0);
  w.U32(uint32_t(code.words.size()));
  for (uint32_t word : code.words) w.U32(word);
  w.U32(uint32_t(r.constantBuffers.size()));
  for (const ConstantBufferDesc& b : r.constantBuffers) {
    w.Name(b.name);
    w.U32(b.size);
    w.U32(uint32_t(b.variables.size()));
    for (const ShaderVariableDesc& v : b.variables) {
      w.Name(v.name);
      w.U32(v.offset);
      w.U32(v.size);
      w.U8(uint8_t(v.variableClass));
      w.U8(uint8_t(v.type));
      w.U8(v.rows);
      w.U8(v.columns);
      w.U32(v.elements);
    }
  }
  w.U32(uint32_t(r.resources.size()));
  for (const BoundResourceDesc& b : r.resources) {
    w.Name(b.name);
    w.U8(uint8_t(b.kind));
    w.U32(b.bindPoint);
    w.U32(b.bindCount);
  }
  w.Bytes(WriteInputSignature(r.inputs));
  w.Bytes(WriteInputSignature(r.outputs));
  return w.out;
}

// Fills a local ProgramCode and moves it out as the last step, so `*out` is untouched when any
// check fails.
bool ReadProgramCode(const void* bytes, size_t length, ProgramCode* out) {
  if (!bytes || !out || length < 8 || std::memcmp(bytes, kCodeMagic, 4) != 0) return false;
  Reader rd(static_cast<const uint8_t*>(bytes), length);
  uint8_t skip[4];
  // The magic was compared above and the length is at least 8, so these four reads cannot fail.
  for (uint8_t& b : skip) rd.U8(&b);
  ProgramCode code;
  ShaderReflection& r = code.reflection;
  uint8_t stage = 0, major = 0, minor = 0, spare = 0;
  if (!rd.U8(&stage) || !rd.U8(&major) || !rd.U8(&minor) || !rd.U8(&spare) || stage > 2 ||
      major != 4 || minor != 0 || spare != 0)
    return false;
  r.stage = ShaderStage(stage);
  uint32_t words = 0;
  // Bounded by the bytes left before the resize, so a huge count cannot ask for a huge allocation.
  // The cursor is at 12 here: a length of 32 leaves 20 bytes, at most 5 words. This bound is also
  // why the reads below go unchecked.
  if (!rd.U32(&words) || words < 5 || words > (length - rd.at()) / 4) return false;
  code.words.resize(words);
  for (uint32_t& word : code.words) rd.U32(&word);
  uint32_t buffers = 0;
  if (!rd.U32(&buffers) || buffers > kMaxBuffers) return false;
  for (uint32_t i = 0; i < buffers; ++i) {
    ConstantBufferDesc b;
    uint32_t variables = 0;
    if (!rd.Name(&b.name) || !rd.U32(&b.size) || b.size % 16 != 0 || b.size > 4096 * 16 ||
        !rd.U32(&variables) || variables > kMaxVariables)
      return false;
    for (uint32_t k = 0; k < variables; ++k) {
      ShaderVariableDesc v;
      uint8_t cls = 0, type = 0;
      // The offset is tested before the subtraction so that it cannot wrap. In a 64-byte buffer a
      // variable at offset 48 may be at most 16 bytes long.
      if (!rd.Name(&v.name) || !rd.U32(&v.offset) || !rd.U32(&v.size) || !rd.U8(&cls) ||
          !rd.U8(&type) || !rd.U8(&v.rows) || !rd.U8(&v.columns) || !rd.U32(&v.elements) ||
          cls > uint8_t(VariableClass::kStruct) || type > uint8_t(VariableType::kFloat) ||
          v.offset > b.size || v.size > b.size - v.offset)
        return false;
      v.variableClass = VariableClass(cls);
      v.type = VariableType(type);
      b.variables.push_back(std::move(v));
    }
    r.constantBuffers.push_back(std::move(b));
  }
  uint32_t resources = 0;
  if (!rd.U32(&resources) || resources > kMaxResources) return false;
  for (uint32_t i = 0; i < resources; ++i) {
    BoundResourceDesc b;
    uint8_t kind = 0;
    if (!rd.Name(&b.name) || !rd.U8(&kind) || !rd.U32(&b.bindPoint) || !rd.U32(&b.bindCount) ||
        (kind != 0 && kind != 2 && kind != 3) || b.bindCount == 0)
      return false;
    b.kind = BoundKind(kind);
    // The limit depends on the kind, since constant buffers, samplers and other resources each
    // have their own slot range.
    const uint32_t slots = b.kind == BoundKind::kConstantBuffer ? kConstantBufferSlots
                           : b.kind == BoundKind::kSampler      ? kSamplerSlots
                                                                : kResourceSlots;
    if (b.bindPoint >= slots || b.bindCount > slots - b.bindPoint) return false;
    r.resources.push_back(std::move(b));
  }
  const uint8_t* signature = nullptr;
  uint32_t size = 0;
  // `signature` points into the input itself, so each span is parsed before the next one replaces
  // it.
  if (!rd.Span(&signature, &size, kMaxSignature) ||
      !ReadInputSignature(signature, size, &r.inputs) ||
      !rd.Span(&signature, &size, kMaxSignature) ||
      !ReadInputSignature(signature, size, &r.outputs) || !rd.Done())
    return false;
  *out = std::move(code);
  return true;
}

// Answers an empty vector for code that cannot be read; GetInputSignatureBlob takes that as its
// sign to refuse.
std::vector<uint8_t> InputSignatureOf(const void* code, size_t length) {
  ProgramCode read;
  if (!ReadProgramCode(code, length, &read)) return {};
  return WriteInputSignature(read.reflection.inputs);
}

void SetProgramCompiler(ProgramCompiler compiler) { g_compiler.store(compiler); }
ProgramCompiler GetProgramCompiler() { return g_compiler.load(); }

// `*out` is cleared before the other checks, so a failed call leaves null there and not the
// caller's old blob.
Status Library::CreateBlob(size_t size, std::shared_ptr<Blob>* out) {
  if (!out) return Status::kInvalidArg;
  out->reset();
  if (!HasEntry("D3D10CreateBlob")) return Status::kNotImplemented;
  if (size == 0) return Status::kInvalidArg;
  *out = std::make_shared<Blob>(size);
  return Status::kOk;
}

namespace {
// The extra byte holds the closing zero, so a reader can treat the blob as a C string: "abc" makes
// a blob of 4 bytes.
std::shared_ptr<Blob> TextBlob(const std::string& text) {
  auto blob = std::make_shared<Blob>(text.size() + 1);
  std::memcpy(blob->GetBufferPointer(), text.c_str(), text.size() + 1);
  return blob;
}
}  // namespace

// `messages` may be null, `code` may not. A failure past the argument and entry checks leaves some
// text in `messages`; a success sets it only when the compiler had something to say.
Status Library::CompileShader(const ShaderSource& source, std::shared_ptr<Blob>* code,
                              std::shared_ptr<Blob>* messages) {
  if (code) code->reset();
  if (messages) messages->reset();
  if (!code || !source.text) return Status::kInvalidArg;
  if (!HasEntry("D3D10CompileShader")) return Status::kNotImplemented;
  // Read once, so the pointer tested for null is the one called even if another thread sets a new
  // compiler meanwhile.
  const ProgramCompiler compiler = GetProgramCompiler();
  std::vector<uint8_t> bytes;
  std::string text;
  if (!compiler) {
    text = "no HLSL compiler is available";
  } else if (compiler(source, &bytes, &text) && !bytes.empty()) {
    *code = std::make_shared<Blob>(bytes.size());
    std::memcpy((*code)->GetBufferPointer(), bytes.data(), bytes.size());
    if (messages && !text.empty()) *messages = TextBlob(text);
    return Status::kOk;
  }
  // Also reached when the compiler reports success but gives no bytes, which counts as a failure
  // here.
  if (messages) *messages = TextBlob(text.empty() ? "compilation failed" : text);
  return Status::kFail;
}

Status Library::ReflectShader(const void* code, size_t length,
                              std::shared_ptr<ShaderReflection>* out) {
  if (!out) return Status::kInvalidArg;
  out->reset();
  if (!HasEntry("D3D10ReflectShader")) return Status::kNotImplemented;
  // The reflection is parsed into its own object and moved out, so the result does not depend on
  // the caller's bytes staying alive.
  ProgramCode read;
  if (!ReadProgramCode(code, length, &read)) return Status::kInvalidArg;
  *out = std::make_shared<ShaderReflection>(std::move(read.reflection));
  return Status::kOk;
}

Status Library::GetInputSignatureBlob(const void* code, size_t length, std::shared_ptr<Blob>* out) {
  if (!out) return Status::kInvalidArg;
  out->reset();
  if (!HasEntry("D3D10GetInputSignatureBlob")) return Status::kNotImplemented;
  const std::vector<uint8_t> signature = InputSignatureOf(code, length);
  if (signature.empty()) return Status::kInvalidArg;
  *out = std::make_shared<Blob>(signature.size());
  std::memcpy((*out)->GetBufferPointer(), signature.data(), signature.size());
  return Status::kOk;
}

}  // namespace plat::gpu::rt
