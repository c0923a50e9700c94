/*
 * Turns a graph of nodes and bindings into the text of an HLSL program and hands it to the program
 * cache. Callers add nodes and bind outputs to inputs; Generate then has WriteProgram sort the
 * nodes so that sources precede their users, name the value each binding carries, and write
 * declarations, functions, structs and Main. The text stored in the bindings is the shared state:
 * producers, consumers and calls set it, and later calls read it to name their arguments. The
 * order of the nodes and of the passes over them therefore matters.
 */
#include "engine/material/ni_material_shader_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/log.h"

namespace {

const char kSeparator[] =
    "//---------------------------------------------------------------------------\n";

std::string Banner(const char* title) {
  std::string s = kSeparator;
  s += "// ";
  s += title;
  s += ":\n";
  s += kSeparator;
  s += "\n";
  return s;
}

std::string Text(const NiFixedString& s) {
  return s.Exists() ? std::string(s.c_str()) : std::string();
}

// These three tests accept null and guard the downcasts in the writer, whose ordered list can hold
// null entries.
bool IsProducer(const NiMaterialNode* n) {
  return n && n->IsKindOf(&NiMaterialResourceProducerNode::ms_RTTI);
}
bool IsConsumer(const NiMaterialNode* n) {
  return n && n->IsKindOf(&NiMaterialResourceConsumerNode::ms_RTTI);
}
bool IsFragment(const NiMaterialNode* n) {
  return n && n->IsKindOf(&NiMaterialFragmentNode::ms_RTTI);
}

// Kinds are compared as whole, case-sensitive texts.
bool KindIs(const NiFixedString& kind, const char* text) {
  return kind.Exists() && std::strcmp(kind.c_str(), text) == 0;
}

}  // namespace

NiMaterialShaderBuilder::NiMaterialShaderBuilder(NiGPUProgramCache* cache) : m_spCache(cache) {
  m_kNodes.reserve(10);
  m_kBindings.reserve(10);
  // Without a cache the platform stays unset; a graph can still be built and ordered, but Generate
  // returns null.
  if (cache) m_kPlatform = cache->GetPlatformName();
}

void NiMaterialShaderBuilder::Reset() {
  m_kNodes.clear();
  m_kBindings.clear();
}

bool NiMaterialShaderBuilder::CanBindTypes(const NiFixedString& outputType,
                                           const NiFixedString& inputType) const {
  if (outputType == inputType) return true;
  if (!outputType.Exists() || !inputType.Exists()) return false;
  // A wider float vector may feed a narrower input; nothing else converts.
  static const char* const kWidths[] = {"float", "float2", "float3", "float4"};
  // Indexes into kWidths, -1 for a type that is not in it. float4 into float2 gives 3 > 1 and
  // passes; float2 into float4 gives 1 > 3 and is refused. Samplers, matrices and other types have
  // to be equal, which the first test settled.
  int out = -1, in = -1;
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(outputType.c_str(), kWidths[i]) == 0) out = i;
    if (std::strcmp(inputType.c_str(), kWidths[i]) == 0) in = i;
  }
  return out >= 0 && in >= 0 && out > in;
}

bool NiMaterialShaderBuilder::ValidateBinding(const NiMaterialResourceBinding* binding) const {
  if (!binding || !binding->GetOutputResource() || !binding->GetInputResource()) return false;
  return CanBindTypes(binding->GetOutputResource()->GetType(),
                      binding->GetInputResource()->GetType());
}

NiMaterialNode* NiMaterialShaderBuilder::GetNodeContainingResource(
    const NiMaterialResource* resource) const {
  for (const NiMaterialNodePtr& n : m_kNodes)
    if (n && n->ContainsResource(resource)) return n;
  return nullptr;
}

NiMaterialNode* NiMaterialShaderBuilder::GetNodeByName(const NiFixedString& name,
                                                       uint32_t n) const {
  // The counter drops only on a name match, because && skips it otherwise. With n = 1 the first
  // match compares 1 and leaves 0, and the second is returned. The two binding lookups below count
  // the same way.
  for (const NiMaterialNodePtr& node : m_kNodes)
    if (node && node->GetName() == name && n-- == 0) return node;
  return nullptr;
}

NiMaterialResourceBinding* NiMaterialShaderBuilder::GetBindingToInput(
    const NiMaterialResource* resource, uint32_t n) const {
  for (const NiMaterialResourceBindingPtr& b : m_kBindings)
    if (b && b->GetInputResource() == resource && n-- == 0) return b;
  return nullptr;
}

NiMaterialResourceBinding* NiMaterialShaderBuilder::GetBindingFromOutput(
    const NiMaterialResource* resource, uint32_t n) const {
  for (const NiMaterialResourceBindingPtr& b : m_kBindings)
    if (b && b->GetOutputResource() == resource && n-- == 0) return b;
  return nullptr;
}

// The other overloads end here with a binding they have just allocated. The counted pointer
// releases it on refusal, so a caller that passes a binding without holding a reference must not
// touch it after false.
bool NiMaterialShaderBuilder::AddBinding(NiMaterialResourceBinding* binding) {
  NiMaterialResourceBindingPtr held = binding;  // a refused binding is discarded
  if (!ValidateBinding(binding)) return false;
  m_kBindings.push_back(held);
  return true;
}

bool NiMaterialShaderBuilder::AddBinding(NiMaterialResource* output, NiMaterialResource* input) {
  if (!output || !input) return false;
  // Both resources have to sit in nodes already added to the graph; otherwise there is no node to
  // record at that end of the edge.
  NiMaterialNode* from = GetNodeContainingResource(output);
  NiMaterialNode* to = GetNodeContainingResource(input);
  if (!from || !to) return false;
  return AddBinding(new NiMaterialResourceBinding(output, from, input, to));
}

bool NiMaterialShaderBuilder::AddBinding(const NiFixedString& outputVariable,
                                         NiMaterialNode* source, const NiFixedString& inputVariable,
                                         NiMaterialNode* destination) {
  if (!source || !destination) return false;
  // Neither node is looked up in the graph, so an edge can be made before its nodes are added. A
  // source still missing when the program is written makes WriteProgram give up.
  NiMaterialResource* output = source->GetOutputResourceByVariableName(outputVariable);
  NiMaterialResource* input = destination->GetInputResourceByVariableName(inputVariable);
  if (!output || !input) return false;
  return AddBinding(new NiMaterialResourceBinding(output, source, input, destination));
}

bool NiMaterialShaderBuilder::AddBinding(NiMaterialResource* output,
                                         const NiFixedString& inputVariable,
                                         NiMaterialNode* destination) {
  if (!output || !destination) return false;
  NiMaterialResource* input = destination->GetInputResourceByVariableName(inputVariable);
  NiMaterialNode* from = GetNodeContainingResource(output);
  if (!input || !from) return false;
  return AddBinding(new NiMaterialResourceBinding(output, from, input, destination));
}

bool NiMaterialShaderBuilder::AddBinding(const NiFixedString& outputVariable,
                                         NiMaterialNode* source, NiMaterialResource* input) {
  if (!source || !input) return false;
  NiMaterialResource* output = source->GetOutputResourceByVariableName(outputVariable);
  if (!output) return false;
  NiMaterialNode* to = GetNodeContainingResource(input);
  if (!to) return false;
  return AddBinding(new NiMaterialResourceBinding(output, source, input, to));
}

// Repeated passes move a node to the ordered list once the sources it waits for are there. A pass
// that moves nothing means a cycle or a source outside the graph; the result is then false and the
// list partly filled.
bool NiMaterialShaderBuilder::OrderNodes(std::vector<NiMaterialNode*>& ordered) const {
  std::vector<NiMaterialNode*> work;
  for (const NiMaterialNodePtr& n : m_kNodes) work.push_back(n);
  ordered.clear();
  auto isOrdered = [&](const NiMaterialNode* n) {
    return std::find(ordered.begin(), ordered.end(), n) != ordered.end();
  };
  while (!work.empty()) {
    bool moved = false;
    // Taking a node shifts the rest down while i still advances. With A, B and C free of inputs,
    // the first pass takes A and C and the second B, giving A, C, B. The result can thus differ
    // from the order of adding, and uniforms and sampler stages follow it.
    for (size_t i = 0; i < work.size(); ++i) {
      NiMaterialNode* node = work[i];
      bool ready = true;
      for (uint32_t k = 0; node && k < node->GetInputResourceCount() && ready; ++k) {
        const NiMaterialResourceBinding* b = GetBindingToInput(node->GetInputResource(k));
        ready = !b || isOrdered(b->GetOutputNode());
      }
      if (!ready) continue;
      ordered.push_back(node);
      // The node that moves into the freed place waits for the next pass.
      work.erase(work.begin() + ptrdiff_t(i));
      moved = true;
    }
    if (!moved) return false;
  }
  return true;
}

void NiMaterialShaderBuilder::SetBindingVariables(const NiMaterialResource* output,
                                                  const NiFixedString& text, bool overwrite) {
  for (const NiMaterialResourceBindingPtr& b : m_kBindings)
    if (b && b->GetOutputResource() == output &&
        (overwrite || !b->GetVariable().Exists() || b->GetVariable().GetLength() == 0))
      b->SetVariable(text);
}

std::string NiMaterialShaderBuilder::WriteResourceDeclaration(const NiMaterialResource& r) {
  std::string s = Text(r.GetType()) + " " + Text(r.GetVariable());
  if (r.GetCount() != 1) {
    char count[32];
    std::snprintf(count, sizeof(count), "%d", int(r.GetCount()));
    s += "[";
    s += count;
    s += "]";
  }
  return s;
}

// Inputs come first, then outputs marked out. WriteFunctionCall passes its arguments in this same
// order, so the two must change together.
std::string NiMaterialShaderBuilder::WriteFunctionDefinition(
    const NiMaterialFragmentNode& fragment, const NiFragmentCodeBlock& block) const {
  std::string s = "/*\n" + fragment.GetDescription() + "\n*/\n";
  s += "\nvoid " + Text(fragment.GetName()) + "(";
  bool first = true;
  for (uint32_t i = 0; i < fragment.GetInputResourceCount(); ++i) {
    if (!first) s += ",\n    ";
    s += WriteResourceDeclaration(*fragment.GetInputResource(i));
    first = false;
  }
  for (uint32_t i = 0; i < fragment.GetOutputResourceCount(); ++i) {
    if (!first) s += ",\n    ";
    s += "out " + WriteResourceDeclaration(*fragment.GetOutputResource(i));
    first = false;
  }
  s += ")\n{\n" + block.GetText() + "\n}\n" + kSeparator;
  return s;
}

std::string NiMaterialShaderBuilder::WriteStructMembers(const NiMaterialResourceSet& list) const {
  struct Member {
    const NiMaterialResource* resource;
    uint32_t order;
  };
  std::vector<Member> members;
  for (const NiMaterialResourcePtr& r : list) {
    if (!r) continue;
    const char* semantic = r->GetSemantic().c_str();
    members.push_back({r, m_spCache ? m_spCache->GetSemanticIndex(semantic) : 6u});
  }
  // Stable, so members of equal order keep the list's order, on which their numbers depend.
  std::stable_sort(members.begin(), members.end(),
                   [](const Member& a, const Member& b) { return a.order < b.order; });
  std::string s;
  std::string previous;
  uint32_t index = 0;
  char number[16];
  for (const Member& m : members) {
    const char* semantic = m.resource->GetSemantic().c_str();
    const std::string name = m_spCache ? m_spCache->GetSemanticName(semantic) : "TEXCOORD";
    // Counts up while the name repeats and restarts at 0 when it changes: POSITION, TEXCOORD,
    // TEXCOORD become POSITION0, TEXCOORD0, TEXCOORD1. The address test marks the first member,
    // for which the previous name is still empty.
    index = (&m == members.data() || name != previous) ? 0 : index + 1;
    previous = name;
    std::snprintf(number, sizeof(number), "%u", index);
    s += "    " + Text(m.resource->GetType()) + " " + Text(m.resource->GetVariable()) + " : " +
         name + number + ";\n";
  }
  return s;
}

std::string NiMaterialShaderBuilder::GetInputVariableText(const NiMaterialResource* resource,
                                                          Side side) const {
  if (side == Side::kInput) {
    const NiMaterialResourceBinding* b = GetBindingToInput(resource);
    if (!b) return std::string();
    if (b->GetVariable().GetLength() > 0) return Text(b->GetVariable());
    const NiMaterialResource* out = b->GetOutputResource();
    // A constant has no variable, so its edge has no text and it is written as type plus default:
    // float3 and "(0, 0, 1)" give "float3(0, 0, 1)". The default has to bring its own parentheses.
    if (out->GetDefaultValue().GetLength() > 0)
      return Text(out->GetType()) + Text(out->GetDefaultValue());
    // An edge without text can still be named through a sibling. When a fragment's output feeds
    // both a consumer and a second fragment, the consumer's edge says "Out.X", and the second
    // fragment then reads Out.X.
    return GetInputVariableText(out, Side::kOutput);
  }
  for (uint32_t n = 0;; ++n) {
    const NiMaterialResourceBinding* b = GetBindingFromOutput(resource, n);
    if (!b) return std::string();
    if (b->GetVariable().GetLength() > 0) return Text(b->GetVariable());
  }
}

std::string NiMaterialShaderBuilder::WriteFunctionCall(const NiMaterialFragmentNode& fragment,
                                                       uint32_t call) {
  std::string line = "    " + Text(fragment.GetName()) + "(";
  size_t column = line.size();
  std::string declarations;
  bool first = true;
  auto put = [&](const std::string& argument) {
    if (!first) {
      line += ", ";
      column += 2;
    }
    first = false;
    // Wraps at 80 columns: at column 70 an argument of 12 characters would reach 82, so it starts
    // a new line after 8 spaces and the column becomes 20. The comma is already written and stays
    // on the old line.
    if (column + argument.size() < 80) {
      line += argument;
      column += argument.size();
    } else {
      line += "\n        " + argument;
      column = argument.size() + 8;
    }
  };
  for (uint32_t i = 0; i < fragment.GetInputResourceCount(); ++i) {
    const NiMaterialResource* input = fragment.GetInputResource(i);
    std::string argument = GetInputVariableText(input, Side::kInput);
    // A wider vector feeding a narrower input passes its first components:
    // not every compiler truncates a call's argument.
    const NiMaterialResourceBinding* bound = GetBindingToInput(input);
    if (!argument.empty() && bound && bound->GetOutputResource()) {
      static const char* const kWidths[] = {"float", "float2", "float3", "float4"};
      static const char* const kSwizzles[] = {".x", ".xy", ".xyz"};
      int from = -1, to = -1;
      for (int w = 0; w < 4; ++w) {
        if (bound->GetOutputResource()->GetType() == NiFixedString(kWidths[w])) from = w;
        if (input->GetType() == NiFixedString(kWidths[w])) to = w;
      }
      // float4 into float2 gives from 3 and to 1, hence "(In.Uv).xy". Since to is below from, it
      // is at most 2 and stays inside the three swizzles.
      if (from > to && to >= 0) argument = "(" + argument + ")" + kSwizzles[to];
    }
    if (argument.empty() && input->GetDefaultValue().GetLength() > 0)
      argument = Text(input->GetType()) + Text(input->GetDefaultValue());
    put(argument);
  }
  for (uint32_t i = 0; i < fragment.GetOutputResourceCount(); ++i) {
    const NiMaterialResource* output = fragment.GetOutputResource(i);
    std::string argument = GetInputVariableText(output, Side::kOutput);
    // No edge names this output yet, so it goes into a local declared ahead of the call. The call
    // number keeps two uses of one fragment apart: Color becomes Color_CallOut0 in call 0 and
    // Color_CallOut3 in call 3. Writing the name to the edges lets later calls pick it up, which
    // is why calls are written in node order.
    if (argument.empty()) {
      char name[256];
      std::snprintf(name, sizeof(name), "%s_CallOut%d", Text(output->GetVariable()).c_str(),
                    int(call));
      declarations += "    " + Text(output->GetType()) + " " + name + ";\n";
      SetBindingVariables(output, name, true);
      argument = name;
    }
    put(argument);
  }
  char header[48];
  std::snprintf(header, sizeof(header), "\t// Function call #%d\n", int(call));
  return header + declarations + line + ");" + "\n";
}

std::string NiMaterialShaderBuilder::WriteOutputAssignments(const NiMaterialNode& consumer) const {
  std::string s;
  for (uint32_t i = 0; i < consumer.GetInputResourceCount(); ++i) {
    const NiMaterialResource* input = consumer.GetInputResource(i);
    for (uint32_t n = 0;; ++n) {
      const NiMaterialResourceBinding* b = GetBindingToInput(input, n);
      if (!b) break;
      // Edges from fragments are skipped, because there "Out.X" goes into the call itself as an
      // argument.
      if (!IsProducer(b->GetOutputNode())) continue;
      const auto* producer = static_cast<const NiMaterialResourceProducerNode*>(b->GetOutputNode());
      const NiMaterialResource* out = b->GetOutputResource();
      // The source is worked out again from the producer's kind, because the edge's text is
      // "Out.X" by now and would assign the member to itself. The cases must agree with those in
      // WriteProgram.
      std::string source;
      if (KindIs(producer->GetKind(), "Static"))
        source = Text(out->GetType()) + Text(out->GetDefaultValue());
      else if (KindIs(producer->GetKind(), "Uniform"))
        source = Text(out->GetVariable());
      else
        source = "In." + Text(out->GetVariable());
      s += "    Out." + Text(input->GetVariable()) + " = " + source + ";\n";
    }
  }
  return s;
}

// Goes over the ordered nodes twice: first to name the edges, gather uniforms and struct members
// and define functions, then to write the body of Main. An empty result means failure; uniforms is
// left alone if the graph itself is refused, and emptied if a fragment has no code.
std::string NiMaterialShaderBuilder::WriteProgram(NiMaterialResourceSet& uniforms) {
  std::vector<NiMaterialNode*> ordered;
  if (!OrderNodes(ordered)) {
    plat::Log("NiMaterialShaderBuilder: the graph \"%s\" has a cycle or a binding from outside it",
              m_kDescription.substr(0, 40).c_str());
    return std::string();
  }
  for (const NiMaterialResourceBindingPtr& b : m_kBindings)
    if (b && std::find(ordered.begin(), ordered.end(), b->GetOutputNode()) == ordered.end()) {
      plat::Log("NiMaterialShaderBuilder: a binding comes from a node outside the graph");
      return std::string();
    }

  std::string header =
      "/*\nShader description:\n" + m_kDescription + "\n*/\n\n" + Banner("Constant variables");
  std::string functions = Banner("Functions");
  std::string input = Banner("Input") + "struct Input\n{\n";
  std::string output = Banner("Output") + "struct Output\n{\n";
  std::string main = Banner("Main()") + "Output Main(Input In)\n{\n    Output Out;\n";
  uniforms.clear();

  const char* language = m_spCache ? m_spCache->GetShaderLanguage() : "";
  static const std::vector<NiFixedString> kNoProfiles;
  const std::vector<NiFixedString>& profiles =
      m_spCache ? m_spCache->GetValidProfiles() : kNoProfiles;
  NiMaterialResourceSet inputMembers, outputMembers;
  std::vector<const NiFragmentCodeBlock*> defined;
  for (NiMaterialNode* node : ordered) {
    if (IsConsumer(node)) {
      for (uint32_t i = 0; i < node->GetInputResourceCount(); ++i) {
        NiMaterialResource* r = node->GetInputResource(i);
        outputMembers.push_back(r);
        // A consumer comes after its source in the order, so this replaces the "In." text a
        // producer has put on the same edge.
        const NiFixedString text = ("Out." + Text(r->GetVariable())).c_str();
        for (uint32_t n = 0;; ++n) {
          NiMaterialResourceBinding* b = GetBindingToInput(r, n);
          if (!b) break;
          b->SetVariable(text);
        }
      }
    } else if (IsProducer(node)) {
      const NiFixedString& kind = static_cast<NiMaterialResourceProducerNode*>(node)->GetKind();
      for (uint32_t i = 0; i < node->GetOutputResourceCount(); ++i) {
        NiMaterialResource* r = node->GetOutputResource(i);
        NiFixedString text;
        if (KindIs(kind, "Uniform")) {
          uniforms.push_back(r);
          text = r->GetVariable();
        } else if (KindIs(kind, "Static")) {
          // Empty for a constant made by AddOutputConstant, which leads GetInputVariableText to
          // its literal.
          text = r->GetVariable();
        } else {
          // Kinds other than Uniform and Static become members of the Input struct.
          inputMembers.push_back(r);
          text = ("In." + Text(r->GetVariable())).c_str();
        }
        SetBindingVariables(r, text, true);
      }
    } else if (IsFragment(node)) {
      const auto* fragment = static_cast<const NiMaterialFragmentNode*>(node);
      const NiFragmentCodeBlock* block =
          fragment->GetCodeBlock(language, m_kPlatform.c_str(), profiles);
      if (!block) {
        plat::Log("NiMaterialShaderBuilder: fragment \"%s\" has no code for this cache",
                  Text(fragment->GetName()).c_str());
        uniforms.clear();
        return std::string();
      }
      // Clones of a fragment share their code blocks, so the block's address tells whether the
      // function is already written; a second definition with the same signature would clash.
      if (std::find(defined.begin(), defined.end(), block) == defined.end()) {
        functions += WriteFunctionDefinition(*fragment, *block);
        defined.push_back(block);
      }
    }
  }
  // The material gives the samplers texture stages in the order it meets
  // them here, so each is pinned to its stage: a compiler left to number
  // them may count by first use, or not at all.
  uint32_t samplers = 0;
  for (const NiMaterialResourcePtr& u : uniforms) {
    header += WriteResourceDeclaration(*u);
    // Searching back from position 0 tests for a prefix. With a float4x4 World and the sampler2D
    // variables Base and Dark, in that order, World gets no register, Base gets s0 and Dark s1.
    if (Text(u->GetType()).rfind("sampler", 0) == 0)
      header += " : register(s" + std::to_string(samplers++) + ")";
    header += ";\n";
  }
  input += WriteStructMembers(inputMembers) + "\n};\n\n";
  output += WriteStructMembers(outputMembers) + "\n};\n\n";
  uint32_t call = 0;
  // Calls wait for this second pass because consumers name their edges "Out.X" in the first.
  // Written earlier, a call would find no text, put its result into a local and leave the output
  // member unset, since WriteOutputAssignments copies from producers alone.
  for (NiMaterialNode* node : ordered) {
    if (IsFragment(node)) {
      main += WriteFunctionCall(*static_cast<NiMaterialFragmentNode*>(node), call++) + "\n";
    } else if (IsConsumer(node)) {
      main += WriteOutputAssignments(*node);
    }
  }
  main += "    return Out;\n";
  main += "}\n\n";
  return header + functions + input + output + main;
}

NiGPUProgram* NiMaterialShaderBuilder::Generate(const NiFixedString& programName,
                                                NiMaterialResourceSet& uniforms) {
  // A graph without edges gives null before uniforms is touched.
  if (m_kBindings.empty()) return nullptr;
  const std::string text = WriteProgram(uniforms);
  // An empty text is how WriteProgram reports a failure, which it has already logged.
  if (text.empty() || !m_spCache) return nullptr;
  return m_spCache->GenerateProgram(programName, text.c_str(), uniforms);
}
