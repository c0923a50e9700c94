// The effect-text reader behind platform/effect.h: a small preprocessor
// (object-like macros, conditionals, includes), then the declarations,
// annotations, sampler states, functions and techniques of the text.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/effect.h"
#include "platform/same_bits.h"

namespace plat::fx {

// Only the first six characters are read. "ps_2_a" has no digit for its minor number and gives
// 0xFFFF0200, the same as "ps_2_0".
uint32_t ProfileVersion(const std::string& p) {
  // The length is tested first, which keeps the fixed indexes up to p[5] inside the string.
  if (p.size() < 6 || p[2] != '_' || !std::isdigit(uint8_t(p[3])) || p[4] != '_') return 0;
  uint32_t base;
  if (p.compare(0, 2, "vs") == 0)
    base = 0xFFFE0000u;
  else if (p.compare(0, 2, "ps") == 0)
    base = 0xFFFF0000u;
  else
    return 0;
  const uint32_t major = uint32_t(p[3] - '0');
  const uint32_t minor = std::isdigit(uint8_t(p[5])) ? uint32_t(p[5] - '0') : 0;
  return base | (major << 8) | minor;
}

namespace {

// The outer text is depth 0, so includes down to depth 16 are read and the next one throws. This
// also ends a file that includes itself.
constexpr int kMaxIncludeDepth = 16;
// Bounds both the numbers of one initializer and the floats of one parameter.
constexpr size_t kMaxValues = 1 << 16;
constexpr size_t kMaxExpansion = 1 << 20;  // one line after its macros
constexpr size_t kMaxText = 16 << 20;      // a file after its includes
constexpr int kMaxNesting = 64;            // parentheses and signs in #if

// Thrown from anywhere in the reader and caught in Preprocess, ReadCompiled and CreateEffect,
// which put "effect: " before the message. It must not leave those functions, whose callers expect
// a false or null result.
struct Failure {
  std::string message;
};

// ---- Preprocessor -----------------------------------------------------------

std::string StripComments(const std::string& in) {
  // Strings are copied whole, so a "//" inside quotes is not taken for a comment. Line ends
  // survive in all cases, because the preprocessor works line by line and a lost one would join a
  // directive to its neighbour.
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    if (in[i] == '"') {
      const size_t end = in.find('"', i + 1);
      // An unclosed quote takes the rest of the text with it, comments included.
      const size_t stop = end == std::string::npos ? in.size() : end + 1;
      out.append(in, i, stop - i);
      i = stop;
    } else if (in.compare(i, 2, "//") == 0) {
      while (i < in.size() && in[i] != '\n') ++i;
    } else if (in.compare(i, 2, "/*") == 0) {
      const size_t end = in.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? in.size() : end + 2;
      for (size_t k = i; k < stop; ++k) out += in[k] == '\n' ? '\n' : ' ';
      i = stop;
    } else {
      out += in[i++];
    }
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(uint8_t(s[a]))) ++a;
  while (b > a && std::isspace(uint8_t(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// The casts matter here and wherever the <cctype> functions are called: a plain char may be
// negative for bytes above 0x7F, which those functions do not accept.
bool IsIdentStart(char c) { return std::isalpha(uint8_t(c)) || c == '_'; }
bool IsIdent(char c) { return std::isalnum(uint8_t(c)) || c == '_'; }

// Turns one text and its includes into plain text. Run takes it line by line, sends ordinary lines
// through Substitute and #if expressions through Evaluate. An include runs on the same object, so
// macros it defines or removes stay so for the lines after it.
class Preprocessor {
 public:
  Preprocessor(const Macro* macros, IncludeHandler* include) : include_(include) {
    // A null table is allowed. A null definition defines the name as empty, and a name given twice
    // keeps its last definition.
    for (const Macro* m = macros; m && m->name; ++m)
      defines_[m->name] = Trim(m->definition ? m->definition : "");
  }

  std::string Run(const std::string& text, int depth) {
    // Run calls itself for each include. The stack of conditionals is local to a call, so every
    // file has to close its own #if.
    if (depth > kMaxIncludeDepth) throw Failure{"includes nest too deeply"};
    const std::string src = StripComments(text);
    std::string out;
    std::vector<std::pair<bool, bool>> stack;  // (active, a branch was taken)
    size_t pos = 0;
    while (pos < src.size()) {
      size_t end = src.find('\n', pos);
      // The last line may lack a line end; it is then taken to the end of the text and pos moves
      // past it, which ends the loop.
      if (end == std::string::npos) end = src.size();
      const std::string line = src.substr(pos, end - pos);
      pos = end + 1;
      const std::string t = Trim(line);
      const bool active = stack.empty() || stack.back().first;
      // Tested once a line, so the text can pass the limit by what one line or include adds before
      // it is refused.
      if (out.size() > kMaxText) throw Failure{"the text grows too large"};
      if (t.empty() || t[0] != '#') {
        // A line in a skipped branch leaves just its line end.
        if (active) out += Substitute(line, 0);
        out += '\n';
        continue;
      }
      std::string directive, rest;
      size_t k = 1;
      while (k < t.size() && std::isspace(uint8_t(t[k]))) ++k;
      while (k < t.size() && IsIdent(t[k])) directive += t[k++];
      rest = Trim(t.substr(k));
      const bool parent = stack.empty() || stack.back().first;
      if (directive == "ifdef" || directive == "ifndef") {
        const bool has = defines_.count(rest) != 0;
        // Inside a skipped branch nothing is taken, whatever the test says; the entry is still
        // pushed so that its #endif has something to pop.
        const bool take = parent && (directive == "ifdef" ? has : !has);
        stack.push_back({take, take});
      } else if (directive == "if") {
        // The expression is read only where the surrounding text is active, so one that cannot be
        // read does no harm in a skipped branch.
        const bool take = parent && Evaluate(rest) != 0;
        stack.push_back({take, take});
      } else if (directive == "elif") {
        if (stack.empty()) throw Failure{"#elif without #if"};
        // The top entry is this #if itself, so the surrounding state is the one below it. For "#if
        // 0, #elif 1, #else" the top goes from (false, false) to (true, true) to (false, true):
        // the #elif text is kept and the #else text dropped.
        const bool outer = stack.size() < 2 || stack[stack.size() - 2].first;
        const bool take = outer && !stack.back().second && Evaluate(rest) != 0;
        stack.back() = {take, stack.back().second || take};
      } else if (directive == "else") {
        if (stack.empty()) throw Failure{"#else without #if"};
        const bool outer = stack.size() < 2 || stack[stack.size() - 2].first;
        // The second flag becomes true in any case, so an #elif after the #else takes nothing.
        stack.back() = {outer && !stack.back().second, true};
      } else if (directive == "endif") {
        if (stack.empty()) throw Failure{"#endif without #if"};
        stack.pop_back();
      } else if (!active) {
        // Other directives in a skipped branch are not read.
      } else if (directive == "define") {
        size_t n = 0;
        while (n < rest.size() && IsIdent(rest[n])) ++n;
        const std::string name = rest.substr(0, n);
        if (name.empty()) throw Failure{"#define without a name"};
        // Only a parenthesis right after the name makes a macro with arguments. "#define F (1)"
        // has a space between and defines F as "(1)".
        if (n < rest.size() && rest[n] == '(')
          throw Failure{"macro " + name + " takes arguments, which are not supported"};
        // Defining a name again replaces its text without complaint.
        defines_[name] = Trim(rest.substr(n));
      } else if (directive == "undef") {
        defines_.erase(rest);
      } else if (directive == "include") {
        if (rest.size() < 2 || (rest[0] != '"' && rest[0] != '<'))
          throw Failure{"#include needs a quoted name"};
        // Both forms go to the same handler with the bare name, so "a.fxh" and <a.fxh> ask for the
        // same thing.
        const char close = rest[0] == '"' ? '"' : '>';
        const size_t e = rest.find(close, 1);
        if (e == std::string::npos) throw Failure{"#include name is not closed"};
        std::string bytes;
        const std::string name = rest.substr(1, e - 1);
        // Without a handler every include fails just like a file that cannot be opened.
        if (!include_ || !include_->Open(name, &bytes))
          throw Failure{"cannot open include file " + name};
        // The included text comes back fully expanded and is appended as it is, not passed through
        // Substitute again.
        out += Run(bytes, depth + 1);
      } else if (directive == "pragma" || directive == "line") {
      } else if (directive == "error") {
        throw Failure{"#error " + rest};
      } else {
        throw Failure{"unknown directive #" + directive};
      }
      out += '\n';
    }
    // Checked at the end of each file, so an #if opened in an include cannot be closed by the file
    // that includes it.
    if (!stack.empty()) throw Failure{"#if without #endif"};
    return out;
  }

 private:
  // A macro is not expanded again inside its own expansion; the text a
  // file expands to is bounded, so chains of macros cannot grow it without
  // end.
  std::string Substitute(const std::string& line, int depth) {
    // Guards the call stack against long chains, where each macro names the next one.
    if (depth > 32) throw Failure{"macros expand too deeply"};
    std::string out;
    for (size_t i = 0; i < line.size();) {
      // Quoted text is copied whole; a macro name inside a string is left alone.
      if (line[i] == '"') {
        const size_t e = line.find('"', i + 1);
        const size_t stop = e == std::string::npos ? line.size() : e + 1;
        out.append(line, i, stop - i);
        i = stop;
      } else if (IsIdentStart(line[i])) {
        size_t j = i;
        while (j < line.size() && IsIdent(line[j])) ++j;
        const std::string word = line.substr(i, j - i);
        auto it = defines_.find(word);
        // With "#define x x + 1" the inner x is found in expanding_ and stays as written, so the
        // word x becomes "x + 1" and the expansion ends.
        if (it == defines_.end() || expanding_.count(word)) {
          out += word;
        } else {
          // The name is blocked just while its own text is expanded. Once erased, the same macro
          // may be expanded again later in the line.
          expanding_.insert(word);
          out += Substitute(it->second, depth + 1);
          expanding_.erase(word);
        }
        // Tested after each word at every level. Macros that each name the next one twice double
        // the text, and some twenty of them already reach this limit.
        if (out.size() > kMaxExpansion) throw Failure{"macros expand too far"};
        i = j;
      } else {
        out += line[i++];
      }
    }
    return out;
  }

  // #if expressions: integers, defined(X), macros, ! && || == != < > ( ).
  long Evaluate(const std::string& expr) {
    // Reads by recursive descent: Or calls And, And calls Compare, Compare calls Unary, and Unary
    // goes back to Or for parentheses. They share text_ and at_, which are set afresh for each
    // expression.
    text_ = expr;
    at_ = 0;
    nesting_ = 0;
    const long v = Or();
    Skip();
    // Text left over means an operator or suffix these methods do not know: "1 + 1" stops after
    // the first 1 and is refused here.
    if (at_ != text_.size()) throw Failure{"cannot read #if " + expr};
    return v;
  }
  void Skip() {
    while (at_ < text_.size() && std::isspace(uint8_t(text_[at_]))) ++at_;
  }
  // Moves on only when op comes next, after white space; otherwise just the white space is passed,
  // so callers can try one operator after another.
  bool Eat(const char* op) {
    Skip();
    if (text_.compare(at_, std::strlen(op), op) != 0) return false;
    at_ += std::strlen(op);
    return true;
  }
  long Or() {
    // The right side is called first in the loop below. If v came first, a true v would skip the
    // call and leave the right side's text unread.
    long v = And();
    while (Eat("||")) v = (And() != 0) || v != 0;
    return v;
  }
  long And() {
    // As in Or, the right side is read before v is looked at, so a zero on the left still consumes
    // the whole term.
    long v = Compare();
    while (Eat("&&")) v = (Compare() != 0) && v != 0;
    return v;
  }
  long Compare() {
    long v = Unary();
    // Two-character operators are tried before ">" and "<", or ">=" would be taken as ">" with a
    // stray "=". All six rank alike and group from the left: "3 > 2 > 1" is 1 > 1, which gives 0.
    for (;;) {
      if (Eat("=="))
        v = v == Unary();
      else if (Eat("!="))
        v = v != Unary();
      else if (Eat(">="))
        v = v >= Unary();
      else if (Eat("<="))
        v = v <= Unary();
      else if (Eat(">"))
        v = v > Unary();
      else if (Eat("<"))
        v = v < Unary();
      else
        return v;
    }
  }
  // Reads one operand: a sign or "!", a parenthesis, a number, defined or a macro name.
  long Unary() {
    // Counts the open calls of Unary and counts down again on every return. Signs call Unary
    // directly and parentheses come back through Or, so this one counter bounds both kinds of
    // nesting and with them the call stack.
    struct Nest {
      int& n;
      explicit Nest(int& count) : n(count) {
        if (++n > kMaxNesting) throw Failure{"#if nests too deeply"};
      }
      ~Nest() { --n; }
    } nest(nesting_);
    if (Eat("!")) return !Unary();
    if (Eat("-")) return -Unary();
    if (Eat("(")) {
      const long v = Or();
      if (!Eat(")")) throw Failure{"unbalanced ( in #if"};
      return v;
    }
    Skip();
    if (at_ < text_.size() && std::isdigit(uint8_t(text_[at_]))) {
      char* end = nullptr;
      // Base 0 takes decimal, hexadecimal and octal: "0x10" is 16 and "010" is 8. The end pointer
      // tells how far at_ has to move.
      const long v = std::strtol(text_.c_str() + at_, &end, 0);
      at_ = size_t(end - text_.c_str());
      return v;
    }
    std::string word;
    while (at_ < text_.size() && IsIdent(text_[at_])) word += text_[at_++];
    if (word.empty()) throw Failure{"cannot read #if " + text_};
    if (word == "defined") {
      // Both "defined X" and "defined(X)" are read. The name is looked up as written, without
      // expanding it.
      const bool paren = Eat("(");
      Skip();
      std::string name;
      while (at_ < text_.size() && IsIdent(text_[at_])) name += text_[at_++];
      if (paren && !Eat(")")) throw Failure{"unbalanced ( in #if"};
      return defines_.count(name) != 0;
    }
    auto it = defines_.find(word);
    // An unknown name counts as 0, as in C, so "#if FEATURE" works without a definition.
    if (it == defines_.end()) return 0;
    // The leading integer of the definition is the value: "2" gives 2, and an empty definition
    // gives 0.
    return std::strtol(it->second.c_str(), nullptr, 0);
  }

  IncludeHandler* include_;
  std::map<std::string, std::string> defines_;
  // The macros being expanded at this moment, from the outermost inwards; empty between lines.
  std::set<std::string> expanding_;
  int nesting_ = 0;
  std::string text_;
  size_t at_ = 0;
};

// ---- Tokens -----------------------------------------------------------------

struct Token {
  // A kString token holds its text without the quotes, so a comparison has to look at the kind as
  // well, as Is does. Text puts the quotes back.
  enum Kind { kIdent, kNumber, kString, kPunct, kEnd } kind;
  std::string text;
  bool gap = false;  // white space before it, kept when programs are rebuilt
};

// Splits the preprocessed text. Each punctuation character is a token of its own: "==" gives two
// "=" tokens, and as the second has no gap, Text joins them again.
std::vector<Token> Tokenise(const std::string& s) {
  std::vector<Token> out;
  bool gap = false;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    const size_t before = out.size();
    if (std::isspace(uint8_t(c))) {
      ++i;
      gap = true;
      continue;
    } else if (IsIdentStart(c)) {
      size_t j = i;
      while (j < s.size() && IsIdent(s[j])) ++j;
      out.push_back({Token::kIdent, s.substr(i, j - i)});
      i = j;
    } else if (std::isdigit(uint8_t(c)) ||
               (c == '.' && i + 1 < s.size() && std::isdigit(uint8_t(s[i + 1])))) {
      size_t j = i;
      // Letters are taken along, so "0x1F" and "1.5f" are single tokens. A sign belongs to the
      // number only right after an e: "1e-3" is one token and "1-3" is three.
      while (j < s.size() &&
             (std::isalnum(uint8_t(s[j])) || s[j] == '.' ||
              ((s[j] == '-' || s[j] == '+') && (s[j - 1] == 'e' || s[j - 1] == 'E'))))
        ++j;
      out.push_back({Token::kNumber, s.substr(i, j - i)});
      i = j;
    } else if (c == '"') {
      // There are no escapes; the next quote ends the string.
      const size_t e = s.find('"', i + 1);
      if (e == std::string::npos) throw Failure{"string is not closed"};
      out.push_back({Token::kString, s.substr(i + 1, e - i - 1)});
      i = e + 1;
    } else {
      out.push_back({Token::kPunct, std::string(1, c)});
      ++i;
    }
    // White space skips this part through continue, so gap is still set when the token after it is
    // stored, and is cleared right afterwards.
    if (out.size() > before) out.back().gap = gap;
    gap = false;
  }
  // The closing kEnd makes the list non-empty, and Peek and Next rely on that.
  out.push_back({Token::kEnd, ""});
  return out;
}

// ---- The effect ---------------------------------------------------------------

// One "Name = value;" of a pass or a sampler_state block; `index` is the
// [n] after the name (0 without).
struct Assignment {
  std::string state;
  uint32_t index = 0;
  // StatesOne keeps at most 64 tokens of a value.
  std::vector<std::string> value;  // its tokens, as written
};

// One record serves four kinds of things, so that a single handle space covers them all: a handle
// is the record's index in nodes_ plus one. Which fields mean anything depends on the kind.
struct Node {
  enum Kind { kParameter, kAnnotation, kTechnique, kPass } kind = kParameter;
  // Techniques use just its name; a pass keeps its name in pass.name.
  ParameterDesc desc;
  // Booleans and integers are held as floats too. A numeric parameter has exactly rows * columns *
  // elements of them, matrices row by row.
  std::vector<float> values;
  std::string text;
  // What SetTexture stored, for texture types; 0 until then.
  uint32_t texture = 0;
  std::vector<Handle> annotations;
  // Lets Reachable go on from a sampler to the texture it names.
  std::vector<std::string> samplerNames;  // identifiers of a sampler_state
  // Techniques: passes; passes: identifiers their states name.
  std::vector<Handle> passes;
  PassDesc pass;
  std::vector<std::string> stateNames;
  // Drawing. Parameters: the first register and how many; samplers: the
  // unit and their states. Passes: state assignments and programs (made
  // on first use).
  int32_t reg = -1;
  // In registers of four floats, or in units for a sampler. It stays set when no room was found,
  // so reg >= 0 is the test for having registers.
  uint32_t regCount = 0;
  // Where its registers are kept packed, and whether they still hold its
  // values: most parameters keep theirs over many commits.
  size_t packedAt = 0;
  bool packedFresh = false;
  // Whether packing writes every float of its registers, so none need
  // clearing first.
  bool packCovers = false;
  std::vector<Assignment> states;
  // A sampler's (or a pass's) states as the device takes them, worked out
  // from the text on first use: a texture parameter's handle, or a state and
  // its value.
  struct SamplerStep {
    // Nonzero marks a step that sets a texture; state and value are then unused.
    Handle texture = 0;
    uint32_t state = 0, value = 0;
  };
  std::vector<SamplerStep> samplerSteps;
  // A flag of its own, because a sampler without readable states has an empty list even after its
  // text was read.
  bool samplerStepsMade = false;
  bool programsMade = false;
  gpu::Handle vertexProgram = 0, pixelProgram = 0;
};

Node MakeNode(Node::Kind kind) {
  Node n;
  n.kind = kind;
  return n;
}

// Pieces of the program source in declaration order: text as written, or a
// parameter declared again at its register once registers are known.
struct SourcePiece {
  std::string text;
  // When nonzero, the piece stands for this parameter's declaration and text is not used.
  Handle parameter = 0;
};

struct Function {
  // Each token is followed by a space; Inputs splits it into words again.
  std::string parameters;  // the text between the parentheses
  // Names used in the body, which Reachable follows to other functions and to parameters.
  std::vector<std::string> identifiers;
};

// The effect built from one text. Read splits it into tokens, TopLevel stores what they declare in
// nodes_, and then vertex inputs and registers are worked out. After Read nodes_ no longer grows,
// so pointers into it stay valid. To draw, a caller sets the device, state manager and technique,
// then calls Begin, BeginPass, CommitChanges after changes within the pass, EndPass and End.
class TextEffect final : public Effect {
 public:
  void Read(const std::string& text) {
    tokens_ = Tokenise(text);
    at_ = 0;
    while (Peek().kind != Token::kEnd) TopLevel();
    // Done once the whole text is read, so a technique may stand before the functions it names.
    for (Handle t : techniques_) FillInputs(t);
    AssignRegisters();
  }
  // Compares in declaration order. The description lists parameters and techniques the way Read
  // stores them, so the same entries in another order do not match.
  bool Matches(const CompiledDesc& d) const {
    if (d.parameters.size() != parameters_.size() || d.techniques.size() != techniques_.size())
      return false;
    for (size_t i = 0; i < parameters_.size(); ++i) {
      const ParameterDesc& a = nodes_[parameters_[i] - 1].desc;
      const ParameterDesc& b = d.parameters[i];
      if (a.name != b.name || a.parameterClass != b.parameterClass || a.type != b.type ||
          a.rows != b.rows || a.columns != b.columns || a.elements != b.elements)
        return false;
    }
    for (size_t i = 0; i < techniques_.size(); ++i) {
      const Node& t = nodes_[techniques_[i] - 1];
      if (t.desc.name != d.techniques[i].name || t.passes.size() != d.techniques[i].passes)
        return false;
    }
    return true;
  }
  ~TextEffect() override {
    if (manager_) manager_->Release();
  }

  EffectDesc GetDesc() const override {
    return {uint32_t(parameters_.size()), uint32_t(techniques_.size())};
  }
  Handle GetParameter(uint32_t i) const override {
    return i < parameters_.size() ? parameters_[i] : 0;
  }
  // Names are compared exactly; of two parameters with one name the first declared is found.
  Handle GetParameterByName(std::string_view name) const override {
    for (Handle h : parameters_)
      if (nodes_[h - 1].desc.name == name) return h;
    return 0;
  }
  bool GetParameterDesc(Handle h, ParameterDesc* out) const override {
    const Node* n = Value(h);
    if (!n || !out) return false;
    *out = n->desc;
    // The stored desc does not carry the count, so it is filled in for the caller's copy.
    out->annotations = uint32_t(n->annotations.size());
    return true;
  }
  Handle GetAnnotation(Handle owner, uint32_t i) const override {
    // Any kind of handle may be the owner; a kind without annotations has an empty list and gives
    // 0.
    const Node* n = Get(owner);
    return n && i < n->annotations.size() ? n->annotations[i] : 0;
  }
  Handle GetAnnotationByName(Handle owner, std::string_view name) const override {
    const Node* n = Get(owner);
    if (!n) return 0;
    for (Handle a : n->annotations)
      if (nodes_[a - 1].desc.name == name) return a;
    return 0;
  }
  Handle GetTechnique(uint32_t i) const override {
    return i < techniques_.size() ? techniques_[i] : 0;
  }
  Handle GetTechniqueByName(std::string_view name) const override {
    for (Handle h : techniques_)
      if (nodes_[h - 1].desc.name == name) return h;
    return 0;
  }
  bool GetTechniqueDesc(Handle h, TechniqueDesc* out) const override {
    const Node* n = Get(h);
    if (!n || n->kind != Node::kTechnique || !out) return false;
    out->name = n->desc.name;
    out->passes = uint32_t(n->passes.size());
    out->annotations = uint32_t(n->annotations.size());
    return true;
  }
  Handle GetPass(Handle technique, uint32_t i) const override {
    const Node* n = Get(technique);
    return n && n->kind == Node::kTechnique && i < n->passes.size() ? n->passes[i] : 0;
  }
  bool GetPassDesc(Handle h, PassDesc* out) const override {
    const Node* n = Get(h);
    if (!n || n->kind != Node::kPass || !out) return false;
    *out = n->pass;
    out->annotations = uint32_t(n->annotations.size());
    return true;
  }
  bool IsParameterUsed(Handle parameter, Handle technique) const override {
    const Node* p = Get(parameter);
    const Node* t = Get(technique);
    if (!p || p->kind != Node::kParameter || !t || t->kind != Node::kTechnique) return false;
    // Goes by name: the technique uses a parameter if following names from its passes leads to it,
    // through functions and samplers alike.
    return Reachable(*t).count(p->desc.name) != 0;
  }

  // ---- Drawing ----
  const std::string& GetProgramSource() const override { return program_; }
  bool GetParameterRegisters(Handle h, int32_t* first, uint32_t* count) const override {
    const Node* n = Get(h);
    if (!n || n->kind != Node::kParameter) return false;
    // Both outputs are written for any parameter, even when the result is false; first is then -1.
    if (first) *first = n->reg;
    if (count) *count = n->regCount;
    return n->reg >= 0;
  }
  void SetDevice(gpu::Device* device) override {
    // Setting the same device again keeps the programs. With another one the cleared flags make
    // MakePrograms compile each pass again at its next use.
    if (device == device_) return;
    device_ = device;
    // Programs belong to the device that made them.
    for (Node& n : nodes_)
      if (n.kind == Node::kPass) n.programsMade = false, n.vertexProgram = n.pixelProgram = 0;
  }
  void SetStateManager(StateManager* manager) override {
    // The new manager is counted before the old one is released. When both are the same object,
    // the other order could drop its last reference.
    if (manager) manager->AddRef();
    if (manager_) manager_->Release();
    manager_ = manager;
  }
  StateManager* GetStateManager() const override { return manager_; }
  // Programs compiled here are kept, so a later BeginPass does not compile them again. It stops at
  // the first pass that fails.
  bool ValidateTechnique(Handle technique) override {
    const Node* t = Get(technique);
    if (!t || t->kind != Node::kTechnique) return false;
    for (Handle p : t->passes)
      if (!MakePrograms(nodes_[p - 1])) return false;
    return true;
  }
  bool SetTechnique(Handle technique) override {
    const Node* t = Get(technique);
    // Refused between Begin and End, because the pass indexes handed out by Begin belong to the
    // current technique.
    if (!t || t->kind != Node::kTechnique || inBegin_) return false;
    technique_ = technique;
    return true;
  }
  Handle GetCurrentTechnique() const override { return technique_; }
  bool Begin(uint32_t* passes, uint32_t) override {
    // Before the first SetTechnique the handle is 0, for which Get gives null.
    const Node* t = Get(technique_);
    if (!t || inBegin_) return false;
    inBegin_ = true;
    if (passes) *passes = uint32_t(t->passes.size());
    return true;
  }
  bool BeginPass(uint32_t index) override {
    const Node* t = Get(technique_);
    // Passes do not nest: pass_ must be 0, so EndPass has to come before the next BeginPass.
    if (!inBegin_ || pass_ || !t || index >= t->passes.size() || !manager_) return false;
    Node& p = nodes_[t->passes[index] - 1];
    // Tried before pass_ is set or anything is sent, so a failed compile leaves no pass open.
    if (!MakePrograms(p)) return false;
    // Set before the CommitChanges below, which refuses to work without an open pass. If that
    // reports false, the pass is still open and needs its EndPass.
    pass_ = t->passes[index];
    manager_->SetVertexShader(p.vertexProgram);
    manager_->SetPixelShader(p.pixelProgram);
    if (!p.samplerStepsMade) {
      // A pass's render states, read from its text once as a sampler's are.
      for (const Assignment& a : p.states) {
        uint32_t state, value;
        // A state whose name or value is not in the tables is left out, and the pass goes on
        // without it.
        if (RenderState(a.state, &state) && StateValue(a.value, &value))
          p.samplerSteps.push_back({0, state, value});
      }
      p.samplerStepsMade = true;
    }
    for (const Node::SamplerStep& step : p.samplerSteps)
      manager_->SetRenderState(step.state, step.value);
    return CommitChanges();
  }
  // Sends every parameter that has registers, changed or not; Pack saves the repacking, not the
  // calls.
  bool CommitChanges() override {
    const Node* t = Get(technique_);
    if (!pass_ || !t || !manager_) return false;
    const Node& p = nodes_[pass_ - 1];
    // Read once: the manager's calls leave the effect's tables as they are.
    const bool vertex = p.vertexProgram != 0, pixel = p.pixelProgram != 0;
    StateManager* const manager = manager_;
    Node* const nodes = nodes_.data();
    bool ok = true;
    for (Handle h : registered_) {
      Node& n = nodes[h - 1];
      // Samplers have units instead of constants and go through SetSampler, whose calls do not
      // affect the result.
      if (IsSampler(n.desc.type)) {
        SetSampler(n);
        continue;
      }
      const float* packed = Pack(n);
      const uint32_t reg = uint32_t(n.reg), count = n.regCount;
      // The same register number serves both programs, and a program the pass lacks is not sent
      // any constants. One refused call makes the result false, but the other parameters are still
      // sent.
      if (vertex && manager->SetVertexShaderConstantF(reg, packed, count) != gpu::Result::kOk)
        ok = false;
      if (pixel && manager->SetPixelShaderConstantF(reg, packed, count) != gpu::Result::kOk)
        ok = false;
    }
    return ok;
  }
  bool EndPass() override {
    if (!pass_) return false;
    pass_ = 0;
    return true;
  }
  bool End() override {
    if (!inBegin_) return false;
    inBegin_ = false;
    // Also closes a pass left open, so the next Begin starts without one.
    pass_ = 0;
    return true;
  }

  bool GetBool(Handle h, bool* out) const override {
    // Asking for one float makes sure that values[0] exists and that the type is numeric.
    const Node* n = Numeric(h, 1);
    if (!n || !out) return false;
    *out = n->values[0] != 0.0f;
    return true;
  }
  bool GetInt(Handle h, int32_t* out) const override {
    const Node* n = Numeric(h, 1);
    if (!n || !out) return false;
    *out = int32_t(n->values[0]);
    return true;
  }
  bool GetFloat(Handle h, float* out) const override {
    const Node* n = Numeric(h, 1);
    if (!n || !out) return false;
    *out = n->values[0];
    return true;
  }
  bool GetString(Handle h, std::string* out) const override {
    const Node* n = Value(h);
    if (!n || n->desc.type != Type::kString || !out) return false;
    *out = n->text;
    return true;
  }
  bool GetFloatArray(Handle h, float* out, uint32_t count) const override {
    const Node* n = Numeric(h, count);
    if (!n || !out) return false;
    // The values as stored, without padding: two float3 elements are six floats here but eight
    // from GetVectorArray.
    std::memcpy(out, n->values.data(), count * sizeof(float));
    return true;
  }
  bool GetVector(Handle h, float out[4]) const override { return GetVectorArray(h, out, 1); }
  bool GetVectorArray(Handle h, float* out, uint32_t count) const override {
    const Node* n = Numeric(h, 1);
    if (!n || !out) return false;
    const uint32_t per = n->desc.rows * n->desc.columns;
    // Widened to 64 bits so that a large count cannot wrap round and pass the test.
    if (uint64_t(per) * count > n->values.size()) return false;
    for (uint32_t e = 0; e < count; ++e)
      for (uint32_t c = 0; c < 4; ++c) out[e * 4 + c] = c < per ? n->values[e * per + c] : 0.0f;
    return true;
  }
  bool GetMatrix(Handle h, float out[16]) const override {
    const Node* n = Numeric(h, 1);
    if (!n || !out) return false;
    const uint32_t rows = n->desc.rows, cols = n->desc.columns;
    if (rows > 4 || cols > 4 || n->values.size() < size_t(rows) * cols) return false;
    // Indexes 0, 5, 10 and 15 are the diagonal. A float4x3 then fills three of each row's four
    // places and keeps 0, 0, 0, 1 in the last column.
    for (int i = 0; i < 16; ++i) out[i] = i % 5 == 0 ? 1.0f : 0.0f;
    for (uint32_t r = 0; r < rows; ++r)
      for (uint32_t c = 0; c < cols; ++c) out[r * 4 + c] = n->values[r * cols + c];
    return true;
  }
  bool GetMatrixTranspose(Handle h, float out[16]) const override {
    float m[16];
    // Works on the filled-up 4x4, so the identity elements are transposed along with the values.
    if (!GetMatrix(h, m) || !out) return false;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) out[c * 4 + r] = m[r * 4 + c];
    return true;
  }
  bool GetTexture(Handle h, uint32_t* texture) const override {
    const Node* n = Value(h);
    if (!n || !IsTexture(n->desc.type) || !texture) return false;
    *texture = n->texture;
    return true;
  }
  bool SetBool(Handle h, bool v) override {
    const float f = v ? 1.0f : 0.0f;
    return SetFloatArray(h, &f, 1);
  }
  bool SetInt(Handle h, int32_t v) override {
    // A float holds integers exactly up to 16777216; 16777217 is stored as 16777216.
    const float f = float(v);
    return SetFloatArray(h, &f, 1);
  }
  bool SetFloat(Handle h, float v) override { return SetFloatArray(h, &v, 1); }
  // One value written; a change in any of its bits (draws set most values
  // to what they already hold) leaves the packed registers to be made again.
  static void Put(Node& n, size_t at, float v) {
    float& kept = n.values[at];
    // Bits instead of ==: a change from 0.0 to -0.0 is noticed, and a NaN written over the same
    // NaN is not taken for a change.
    if (std::bit_cast<uint32_t>(kept) == std::bit_cast<uint32_t>(v)) return;
    kept = v;
    n.packedFresh = false;
  }
  // Put for count floats in a row: one compare of their bits.
  static void PutRun(Node& n, size_t at, const float* v, size_t count) {
    // The caller has checked that at + count lies within the values. A count of 0 compares equal
    // and changes nothing.
    float* kept = n.values.data() + at;
    if (std::memcmp(kept, v, count * sizeof(float)) == 0) return;
    std::memcpy(kept, v, count * sizeof(float));
    n.packedFresh = false;
  }
  // PutRun for one whole 4x4 matrix, the shape most draws set: its bits in
  // four wide compares, with no call.
  static void PutMatrix(Node& n, const float* v) {
    // Needs 16 values, which SetMatrix checks before calling.
    float* kept = n.values.data();
    if (SameMatrixBits(kept, v)) return;
    std::memcpy(kept, v, 16 * sizeof(float));
    n.packedFresh = false;
  }
  bool SetFloatArray(Handle h, const float* values, uint32_t count) override {
    // Numeric is const for the getters' sake; this method is not, so the node may be written. A
    // count below the size sets the first values and leaves the rest.
    Node* n = const_cast<Node*>(Numeric(h, count));
    if (!n || !values) return false;
    PutRun(*n, 0, values, count);
    return true;
  }
  bool SetVector(Handle h, const float v[4]) override { return SetVectorArray(h, v, 1); }
  bool SetVectorArray(Handle h, const float* values, uint32_t count) override {
    Node* n = const_cast<Node*>(Numeric(h, 1));
    if (!n || !values) return false;
    const uint32_t per = n->desc.rows * n->desc.columns;
    // Types with more than four values per element, such as most matrices, are refused.
    if (per > 4 || uint64_t(per) * count > n->values.size()) return false;
    // Elements of four lie in the values just as the caller gives them, so one run covers them
    // all.
    if (per == 4) {
      PutRun(*n, 0, values, size_t(count) * 4);
      return true;
    }
    // The source steps by four and the values by per: for a float3 array, element 1 goes from
    // values[4..6] to places 3 to 5.
    for (uint32_t e = 0; e < count; ++e)
      for (uint32_t c = 0; c < per; ++c) Put(*n, e * per + c, values[e * 4 + c]);
    return true;
  }
  bool SetMatrices(Handle h, const float* m, uint32_t count, bool transpose) {
    // This count is only a first test of type and size; the real bound, per * count, is checked
    // below once the shape is known.
    Node* n = const_cast<Node*>(Numeric(h, count));
    if (!n || !m) return false;
    const uint32_t rows = n->desc.rows, cols = n->desc.columns;
    const size_t per = size_t(rows) * cols;
    if (rows > 4 || cols > 4 || n->values.size() < per * count) return false;
    if (cols == 4 && !transpose) {
      // Rows of four lie in the values as in the matrices.
      for (uint32_t e = 0; e < count; ++e) PutRun(*n, e * per, m + e * 16, per);
      return true;
    }
    // One value at a time, as source and target rows differ in length or direction. Parts of the
    // 4x4 outside the declared shape are ignored.
    for (uint32_t e = 0; e < count; ++e)
      for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c)
          Put(*n, e * per + r * cols + c,
              transpose ? m[e * 16 + c * 4 + r] : m[e * 16 + r * 4 + c]);
    return true;
  }
  bool SetMatrix(Handle h, const float m[16]) override {
    Node* n = const_cast<Node*>(Numeric(h, 1));
    if (!n || !m) return false;
    const uint32_t rows = n->desc.rows, cols = n->desc.columns;
    if (rows > 4 || cols > 4 || n->values.size() < size_t(rows) * cols) return false;
    // Three ways by shape: a 4x4 goes through the wide compare, other types with four columns are
    // one run from the start of m, and narrower ones skip the unused end of each source row.
    if (cols == 4 && rows == 4) {
      PutMatrix(*n, m);
      return true;
    }
    if (cols == 4) {
      PutRun(*n, 0, m, size_t(rows) * 4);
      return true;
    }
    for (uint32_t r = 0; r < rows; ++r)
      for (uint32_t c = 0; c < cols; ++c) Put(*n, r * cols + c, m[r * 4 + c]);
    return true;
  }
  bool SetMatrixTranspose(Handle h, const float m[16]) override {
    if (!m) return false;
    // Turned into a copy first, so that shape checks and change detection stay in SetMatrix.
    float t[16];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) t[c * 4 + r] = m[r * 4 + c];
    return SetMatrix(h, t);
  }
  bool SetMatrixArray(Handle h, const float* m, uint32_t count) override {
    return SetMatrices(h, m, count, false);
  }
  bool SetMatrixTransposeArray(Handle h, const float* m, uint32_t count) override {
    return SetMatrices(h, m, count, true);
  }
  bool SetTexture(Handle h, uint32_t texture) override {
    Node* n = const_cast<Node*>(Value(h));
    if (!n || !IsTexture(n->desc.type)) return false;
    // No packed registers to mark: SetSampler looks the texture up at each commit, so the next one
    // sends the new number.
    n->texture = texture;
    return true;
  }

 private:
  // Relies on the texture types standing together in Type; a new one has to go between these two.
  static bool IsTexture(Type t) { return t >= Type::kTexture && t <= Type::kTextureCube; }
  const Node* Get(Handle h) const {
    // Handles count from 1, so 0 and anything past the last node give null.
    return h >= 1 && h <= nodes_.size() ? &nodes_[h - 1] : nullptr;
  }
  const Node* Value(Handle h) const {
    const Node* n = Get(h);
    return n && (n->kind == Node::kParameter || n->kind == Node::kAnnotation) ? n : nullptr;
  }
  // A numeric value with at least `count` floats.
  const Node* Numeric(Handle h, uint32_t count) const {
    const Node* n = Value(h);
    // Relies on the order kVoid, kBool, kInt, kFloat at the start of Type.
    if (!n || n->desc.type > Type::kFloat || n->desc.type == Type::kVoid) return nullptr;
    return n->values.size() >= count ? n : nullptr;
  }

  const Token& Peek(size_t ahead = 0) const {
    const size_t i = at_ + ahead;
    // Looking past the end gives the closing kEnd token.
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  Token Next() {
    const Token t = Peek();
    // The position stays on kEnd once it is reached, so a loop waiting for a closing token has to
    // test for kEnd itself or it would not stop.
    if (at_ < tokens_.size() - 1) ++at_;
    return t;
  }
  // A string whose text happens to be "}" or "technique" does not match.
  bool Is(const char* text) const { return Peek().text == text && Peek().kind != Token::kString; }
  bool Accept(const char* text) {
    if (!Is(text)) return false;
    Next();
    return true;
  }
  void Expect(const char* text) {
    if (!Accept(text))
      throw Failure{std::string("expected '") + text + "' before '" + Peek().text + "'"};
  }
  std::string Ident() {
    if (Peek().kind != Token::kIdent) throw Failure{"expected a name before '" + Peek().text + "'"};
    return Next().text;
  }
  // Tokens up to the brace that closes the one just read; identifiers kept.
  void SkipBlock(std::vector<std::string>* identifiers) {
    // Starts at 1 for the brace already read. Braces in strings are not counted, because their
    // tokens are of another kind.
    int depth = 1;
    while (depth > 0) {
      const Token t = Next();
      if (t.kind == Token::kEnd) throw Failure{"a block is not closed"};
      if (t.kind == Token::kPunct && t.text == "{") ++depth;
      if (t.kind == Token::kPunct && t.text == "}") --depth;
      if (identifiers && t.kind == Token::kIdent) identifiers->push_back(t.text);
    }
  }

  static bool ParseType(const std::string& word, ParameterDesc& d) {
    static const std::pair<const char*, Type> kObjects[] = {{"string", Type::kString},
                                                            {"texture", Type::kTexture},
                                                            {"texture1D", Type::kTexture1D},
                                                            {"texture2D", Type::kTexture2D},
                                                            {"texture3D", Type::kTexture3D},
                                                            {"textureCUBE", Type::kTextureCube},
                                                            {"sampler", Type::kSampler},
                                                            {"sampler1D", Type::kSampler1D},
                                                            {"sampler2D", Type::kSampler2D},
                                                            {"sampler3D", Type::kSampler3D},
                                                            {"samplerCUBE", Type::kSamplerCube},
                                                            {"pixelshader", Type::kPixelShader},
                                                            {"vertexshader", Type::kVertexShader}};
    // Object names are compared whole and first; splitting "texture2D" at its digit, as done below
    // for numbers, would lose its meaning.
    for (const auto& [name, type] : kObjects)
      if (word == name) {
        d.type = type;
        d.parameterClass = Class::kObject;
        return true;
      }
    // Splits the word into letters and shape: "float4x3" gives "float" and "4x3", which makes four
    // rows and three columns.
    std::string base;
    size_t i = 0;
    while (i < word.size() && std::isalpha(uint8_t(word[i]))) base += word[i++];
    if (base == "float" || base == "half" || base == "double")
      d.type = Type::kFloat;
    else if (base == "int" || base == "uint" || base == "dword")
      d.type = Type::kInt;
    else if (base == "bool")
      d.type = Type::kBool;
    else if (word == "vector")
      d.type = Type::kFloat, base = word;
    else if (word == "matrix")
      d.type = Type::kFloat, base = word;
    else
      return false;
    const std::string dims = word.substr(i);
    d.rows = d.columns = 1;
    d.parameterClass = Class::kScalar;
    if (word == "vector") {
      d.columns = 4;
      d.parameterClass = Class::kVector;
    } else if (word == "matrix") {
      d.rows = d.columns = 4;
      // Matrices are stored by columns unless declared row_major; TopLevel changes the class when
      // it has read that word.
      d.parameterClass = Class::kMatrixColumns;
    } else if (dims.size() == 1 && dims[0] >= '1' && dims[0] <= '4') {
      d.columns = uint32_t(dims[0] - '0');
      d.parameterClass = Class::kVector;
    } else if (dims.size() == 3 && dims[1] == 'x' && dims[0] >= '1' && dims[0] <= '4' &&
               dims[2] >= '1' && dims[2] <= '4') {
      d.rows = uint32_t(dims[0] - '0');
      d.columns = uint32_t(dims[2] - '0');
      d.parameterClass = Class::kMatrixColumns;
    } else if (!dims.empty()) {
      // Shapes outside 1 to 4, as in "float5", make the word an unknown type.
      return false;
    }
    return true;
  }

  // Numbers of an initializer, flattened ({..}, constructors, true/false).
  void Values(std::vector<float>& out) {
    // Depth counts open braces and parentheses together. A plain number leaves it at 0 and ends
    // after one round, while "{1, -2, {3, true}}" runs to its last brace and gives 1, -2, 3, 1.
    int depth = 0;
    do {
      const Token t = Next();
      if (t.kind == Token::kEnd) throw Failure{"an initializer is not closed"};
      if (t.kind == Token::kPunct && (t.text == "{" || t.text == "("))
        ++depth;
      else if (t.kind == Token::kPunct && (t.text == "}" || t.text == ")"))
        --depth;
      else if (t.kind == Token::kNumber || (t.kind == Token::kPunct && t.text == "-")) {
        bool negative = t.text == "-";
        const Token n = negative ? Next() : t;
        if (n.kind != Token::kNumber) throw Failure{"expected a number after '-'"};
        // strtof stops at a suffix, so "1.5f" gives 1.5.
        float v = std::strtof(n.text.c_str(), nullptr);
        if (out.size() >= kMaxValues) throw Failure{"an initializer is too long"};
        out.push_back(negative ? -v : v);
      } else if (t.kind == Token::kIdent && (t.text == "true" || t.text == "false")) {
        out.push_back(t.text == "true" ? 1.0f : 0.0f);
      }
    } while (depth > 0);
  }

  Handle Add(Node node) {
    // Growing the vector may move all nodes, so a node is built as a local and added when
    // finished; a reference into nodes_ must not be kept across this call.
    nodes_.push_back(std::move(node));
    return Handle(nodes_.size());
  }

  std::vector<Handle> Annotations() {
    std::vector<Handle> out;
    // Annotations are optional; without "<" nothing is read.
    if (!Accept("<")) return out;
    while (!Accept(">")) {
      Node n = MakeNode(Node::kAnnotation);
      const std::string type = Ident();
      if (!ParseType(type, n.desc)) throw Failure{"unknown annotation type " + type};
      n.desc.name = Ident();
      Expect("=");
      if (n.desc.type == Type::kString) {
        if (Peek().kind != Token::kString) throw Failure{"expected a string for " + n.desc.name};
        n.text = Next().text;
      } else {
        Values(n.values);
      }
      // Missing numbers become 0, so a getter finds the whole shape. Extra ones are kept.
      n.values.resize(std::max<size_t>(n.values.size(), n.desc.rows * n.desc.columns), 0.0f);
      Expect(";");
      // Each annotation becomes a node with its own handle, which is why the value getters work on
      // it.
      out.push_back(Add(std::move(n)));
    }
    return out;
  }

  // The tokens [from, to) as text again.
  std::string Text(size_t from, size_t to) const {
    std::string out;
    for (size_t i = from; i < to && i < tokens_.size(); ++i) {
      const Token& t = tokens_[i];
      // Any run of white space, line ends included, becomes one space, and none is put at the
      // start.
      if (t.gap && !out.empty()) out += ' ';
      out += t.kind == Token::kString ? '"' + t.text + '"' : t.text;
    }
    return out + "\n";
  }

  // "Name[n] = value;" up to the closing brace; identifiers of the values
  // also go to `names`.
  void States(std::vector<Assignment>* out, std::vector<std::string>* names) {
    while (!Accept("}")) StatesOne(out, names);
  }
  void StatesOne(std::vector<Assignment>* out, std::vector<std::string>* names) {
    Assignment a;
    a.state = Ident();
    if (Accept("[")) {
      if (Peek().kind != Token::kNumber) throw Failure{"state " + a.state + " needs an index"};
      // Digits only are used, in base 10; the token was checked to be a number.
      a.index = uint32_t(std::strtoul(Next().text.c_str(), nullptr, 10));
      Expect("]");
    }
    Expect("=");
    while (!Is(";")) {
      const Token v = Next();
      if (v.kind == Token::kEnd) throw Failure{"state " + a.state + " is not closed"};
      if (v.kind == Token::kIdent && names) names->push_back(v.text);
      // Tokens past the 64th are read up to the ";" but not stored. "Texture = <tex>;" stores "<",
      // "tex" and ">", and SetSampler later picks out the name.
      if (a.value.size() < 64) a.value.push_back(v.text);
    }
    Expect(";");
    out->push_back(std::move(a));
  }

  void TopLevel() {
    if (Accept(";")) return;
    // Remembered so that structs, functions and constants can be copied into the program source
    // from their first token.
    const size_t start = at_;
    // Techniques are not copied to the program source, which the device's compiler reads; only
    // what they name matters there.
    if (Is("technique") || Is("technique9")) {
      Next();
      Technique();
      return;
    }
    if (Accept("struct")) {
      const std::string name = Ident();
      Expect("{");
      std::string fields;
      int depth = 1;
      while (depth > 0) {
        const Token t = Next();
        if (t.kind == Token::kEnd) throw Failure{"struct " + name + " is not closed"};
        if (t.text == "{") ++depth;
        if (t.text == "}") --depth;
        // A "," is put after each ";" so that Inputs can split the fields the way it splits a
        // parameter list.
        if (depth > 0) fields += t.text + (t.text == ";" ? "," : " ");
      }
      Accept(";");
      structs_[name] = fields;
      source_.push_back({Text(start, at_), 0});
      return;
    }
    bool isStatic = false, rowMajor = false;
    std::string word = Ident();
    for (;;) {
      // Both words make a constant of the program text instead of a parameter. The remaining
      // qualifiers are passed over.
      if (word == "static" || word == "const")
        isStatic = true;
      else if (word == "row_major")
        rowMajor = true;
      else if (word != "uniform" && word != "shared" && word != "extern" &&
               word != "column_major" && word != "inline")
        break;
      word = Ident();
    }
    ParameterDesc d;
    const bool known = ParseType(word, d);
    const bool isStruct = structs_.count(word) != 0;
    // A struct name or void is accepted here because a function may return it; a variable of such
    // a type is refused further down.
    if (!known && !isStruct && word != "void") throw Failure{"unknown type " + word};
    const std::string name = Ident();
    // A parenthesis after the name tells a function from a variable.
    if (Accept("(")) {
      Function f;
      int depth = 1;
      while (depth > 0) {
        const Token t = Next();
        if (t.kind == Token::kEnd) throw Failure{"function " + name + " is not closed"};
        if (t.text == "(") ++depth;
        if (t.text == ")") --depth;
        if (depth > 0) f.parameters += t.text + " ";
      }
      // A semantic on the return value is read past; it is still part of the copied text.
      if (Accept(":")) Ident();
      Expect("{");
      SkipBlock(&f.identifiers);
      // A second function of the same name replaces the first in this table, while both stay in
      // the source.
      functions_[name] = std::move(f);
      source_.push_back({Text(start, at_), 0});
      return;
    }
    if (!known) throw Failure{"variable " + name + " has no parameter type"};
    if (rowMajor && d.parameterClass == Class::kMatrixColumns)
      d.parameterClass = Class::kMatrixRows;
    d.name = name;
    if (Accept("[")) {
      if (Peek().kind != Token::kNumber) throw Failure{"array " + name + " needs a size"};
      const long n = std::strtol(Next().text.c_str(), nullptr, 10);
      if (n < 1 || n > 4096) throw Failure{"array " + name + " has a bad size"};
      d.elements = uint32_t(n);
      Expect("]");
    }
    // Semantic and register may both be given, in either order.
    while (Accept(":")) {
      const std::string s = Ident();
      if (s == "register") {
        Expect("(");
        const std::string r = Ident();
        Expect(")");
        // Skips the letter: "c12" gives 12. Whether that place is free is decided in
        // AssignRegisters.
        if (r.size() > 1) d.reg = std::atoi(r.c_str() + 1);
      } else {
        d.semantic = s;
      }
    }
    Node node = MakeNode(Node::kParameter);
    node.desc = d;
    node.annotations = Annotations();
    if (Accept("=")) {
      if (Accept("sampler_state")) {
        Expect("{");
        States(&node.states, &node.samplerNames);
      } else if (Peek().kind == Token::kString) {
        node.text = Next().text;
      } else {
        Values(node.values);
      }
    }
    Expect(";");
    // The text is kept as written, and no handle or register is given.
    if (isStatic) {
      source_.push_back({Text(start, at_), 0});
      return;
    }
    const size_t count = size_t(d.rows) * d.columns * (d.elements ? d.elements : 1);
    if (count > kMaxValues) throw Failure{"parameter " + name + " is too large"};
    // Makes the size exact: a short initializer is filled up with zeros and a long one cut.
    // Setters and Pack compute their offsets from this size.
    if (d.parameterClass != Class::kObject) node.values.resize(count, 0.0f);
    parameters_.push_back(Add(std::move(node)));
    // Holds the parameter's place in the source; its declaration is written there once its
    // register is known.
    source_.push_back({"", parameters_.back()});
  }

  void Technique() {
    Node t = MakeNode(Node::kTechnique);
    if (Peek().kind == Token::kIdent) t.desc.name = Next().text;
    t.annotations = Annotations();
    Expect("{");
    while (!Accept("}")) {
      Expect("pass");
      Node p = MakeNode(Node::kPass);
      if (Peek().kind == Token::kIdent) p.pass.name = Next().text;
      p.annotations = Annotations();
      Expect("{");
      while (!Accept("}")) {
        // Two forms start alike, so the position is kept to go back to when this is not a compile.
        const size_t from = at_;
        const std::string state = Ident();
        if (Accept("[")) {
          Next();
          Expect("]");
        }
        Expect("=");
        if ((state == "VertexShader" || state == "PixelShader") && Accept("compile")) {
          const std::string profile = Ident();
          const std::string function = Ident();
          Expect("(");
          // Names among the arguments count as used by the technique; the arguments are not passed
          // on to the compiler.
          while (!Accept(")")) {
            if (Peek().kind == Token::kEnd) throw Failure{"a compile is not closed"};
            const Token a = Next();
            if (a.kind == Token::kIdent) p.stateNames.push_back(a.text);
          }
          // Refused while reading, so a misspelt profile is reported before anything is drawn.
          if (!ProfileVersion(profile)) throw Failure{"unknown profile " + profile};
          (state == "VertexShader" ? p.pass.vertexProfile : p.pass.pixelProfile) = profile;
          (state == "VertexShader" ? p.pass.vertexFunction : p.pass.pixelFunction) = function;
          // The starting point from which Reachable follows the program's body.
          p.stateNames.push_back(function);
          Expect(";");
        } else {
          // Read again as an assignment, keeping its index and value.
          at_ = from;
          std::vector<Assignment> one;
          StatesOne(&one, &p.stateNames);
          p.states.push_back(std::move(one.front()));
        }
      }
      // Passes are added before their technique, which is still a local holding their handles.
      t.passes.push_back(Add(std::move(p)));
    }
    techniques_.push_back(Add(std::move(t)));
  }

  std::set<std::string> Reachable(const Node& technique) const {
    // Works through a list of names. A pass gives its function, the function's body gives other
    // functions and samplers, and a sampler gives its texture. Names are all that is compared, so
    // a local variable called like a parameter counts as a use of it.
    std::set<std::string> seen;
    std::vector<std::string> todo;
    for (Handle p : technique.passes)
      for (const std::string& n : nodes_[p - 1].stateNames) todo.push_back(n);
    while (!todo.empty()) {
      const std::string n = todo.back();
      todo.pop_back();
      // Each name is followed once, which also ends functions that name each other.
      if (!seen.insert(n).second) continue;
      if (auto f = functions_.find(n); f != functions_.end())
        for (const std::string& i : f->second.identifiers) todo.push_back(i);
      if (Handle h = GetParameterByName(n))
        for (const std::string& i : nodes_[h - 1].samplerNames) todo.push_back(i);
    }
    return seen;
  }

  static void AddSemantic(const std::string& s, std::vector<Semantic>& out) {
    Semantic sem;
    // Splits off the trailing digits: "TEXCOORD3" gives TEXCOORD and 3, and "position" gives
    // POSITION and 0. An input already listed is not added twice.
    size_t e = s.size();
    while (e > 0 && std::isdigit(uint8_t(s[e - 1]))) --e;
    sem.usage = s.substr(0, e);
    for (char& c : sem.usage) c = char(std::toupper(uint8_t(c)));
    sem.index = e < s.size() ? uint32_t(std::atoi(s.c_str() + e)) : 0;
    if (std::find(out.begin(), out.end(), sem) == out.end()) out.push_back(sem);
  }

  // The semantics of a parameter list "type name : SEM, ..." (struct types
  // give their fields'); uniform and out parameters are not inputs.
  void Inputs(const std::string& list, std::vector<Semantic>& out, int depth) const {
    // Bounds structs inside structs, including one whose field names its own type.
    if (depth > 4) return;
    size_t start = 0;
    while (start < list.size()) {
      size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      std::vector<std::string> words;
      std::string w;
      // Runs one step past the piece with a blank, so that its last word is stored like the
      // others.
      for (size_t i = start; i <= end; ++i) {
        const char c = i < end ? list[i] : ' ';
        if (IsIdent(c)) {
          w += c;
        } else {
          if (!w.empty()) words.push_back(w);
          w.clear();
          // Kept as a word of its own, as it marks where the semantic begins.
          if (c == ':') words.push_back(":");
        }
      }
      start = end + 1;
      // Empty pieces occur after the last field of a struct, whose text ends in a comma.
      if (words.empty() || words[0] == "uniform" || words[0] == "out") continue;
      if (words[0] == "in" || words[0] == "inout") words.erase(words.begin());
      const auto colon = std::find(words.begin(), words.end(), ":");
      // "float4 p : POSITION" gives four words, and the one after the colon is the semantic.
      // Without a colon the first word is looked up as a struct, whose fields are then read the
      // same way.
      if (colon != words.end() && colon + 1 != words.end()) {
        AddSemantic(*(colon + 1), out);
      } else if (!words.empty()) {
        if (auto s = structs_.find(words[0]); s != structs_.end())
          Inputs(s->second, out, depth + 1);
      }
    }
  }

  void FillInputs(Handle technique) {
    for (Handle p : nodes_[technique - 1].passes) {
      PassDesc& pass = nodes_[p - 1].pass;
      if (pass.vertexFunction.empty()) continue;
      auto f = functions_.find(pass.vertexFunction);
      // A missing function is reported when the effect is made, not at the first draw.
      if (f == functions_.end())
        throw Failure{"function " + pass.vertexFunction + " is not declared"};
      Inputs(f->second.parameters, pass.vertexInputs, 0);
    }
    // Pixel programs need no input list, so their functions are just checked to exist.
    for (Handle p : nodes_[technique - 1].passes) {
      const PassDesc& pass = nodes_[p - 1].pass;
      if (!pass.pixelFunction.empty() && !functions_.count(pass.pixelFunction))
        throw Failure{"function " + pass.pixelFunction + " is not declared"};
    }
  }

  static bool IsSampler(Type t) { return t >= Type::kSampler && t <= Type::kSamplerCube; }

  // Registers: an explicit one is kept; the rest take the next free ones
  // in declaration order (float registers for numbers, units for samplers).
  // Then the program source declares every parameter at its register.
  void AssignRegisters() {
    // One table of float registers serves both kinds of program, as CommitChanges sends a
    // parameter to the same number in each.
    std::vector<bool> used(gpu::ConstFileRegisters(gpu::ConstFile::kVertexFloat), false);
    std::vector<bool> units(16, false);
    auto fits = [](const std::vector<bool>& file, int32_t at, uint32_t count) {
      // The range must lie inside the file and be free throughout.
      if (at < 0 || size_t(at) + count > file.size()) return false;
      for (uint32_t i = 0; i < count; ++i)
        if (file[size_t(at) + i]) return false;
      return true;
    };
    auto take = [](std::vector<bool>& file, Node& n) {
      for (uint32_t i = 0; i < n.regCount; ++i) file[size_t(n.reg) + i] = true;
    };
    std::vector<Node*> later;
    // Explicit registers go first, so that one declared late is not taken by an earlier parameter
    // without one.
    for (Handle h : parameters_) {
      Node& n = nodes_[h - 1];
      const bool sampler = IsSampler(n.desc.type);
      // Strings, textures and shaders are not read by programs directly and get nothing.
      if (n.desc.parameterClass == Class::kObject && !sampler) continue;
      const uint32_t elements = n.desc.elements ? n.desc.elements : 1;
      // A matrix takes one register for each row or column, as it is stored: a float4x3 takes 3 by
      // columns and 4 by rows, and an array of ten takes 30 or 40.
      const uint32_t per = sampler                                          ? 1
                           : n.desc.parameterClass == Class::kMatrixRows    ? n.desc.rows
                           : n.desc.parameterClass == Class::kMatrixColumns ? n.desc.columns
                                                                            : 1;
      n.regCount = per * elements;
      std::vector<bool>& file = sampler ? units : used;
      // An explicit register that is taken or does not fit is not an error; the parameter joins
      // those placed afterwards.
      if (n.desc.reg >= 0 && fits(file, n.desc.reg, n.regCount)) {
        n.reg = n.desc.reg;
        take(file, n);
      } else {
        // Pointers are fine here because no node is added any more.
        later.push_back(&n);
      }
    }
    for (Node* n : later) {
      std::vector<bool>& file = IsSampler(n->desc.type) ? units : used;
      // Takes the lowest gap that is wide enough. With c0 to c3 held by a matrix, a float4 gets
      // c4; a later small parameter can still fill a hole before a larger one.
      for (int32_t at = 0; size_t(at) + n->regCount <= file.size(); ++at)
        if (fits(file, at, n->regCount)) {
          n->reg = at;
          take(file, *n);
          break;
        }
      // One past the register file keeps none: a program reading it
      // fails to compile, the way the effect compiler refuses it.
    }
    // Follows the order of the text, so constants and structs still come before the functions that
    // use them.
    for (const SourcePiece& piece : source_)
      program_ += piece.parameter ? Declaration(nodes_[piece.parameter - 1]) : piece.text;
    size_t packed = 0;
    registered_.clear();
    registered_.reserve(parameters_.size());
    for (Handle h : parameters_) {
      Node& n = nodes_[h - 1];
      // Samplers are listed as well, since a commit sends them too, but they need no room in
      // packed_.
      if (n.reg >= 0) registered_.push_back(h);
      if (n.reg < 0 || IsSampler(n.desc.type)) continue;
      n.packedAt = packed;
      n.packedFresh = false;
      n.packCovers = PackCovers(n);
      // Offsets count floats: a parameter of four registers moves the next one on by 16.
      packed += size_t(n.regCount) * 4;
    }
    packed_.assign(packed, 0.0f);
  }

  // A parameter as the program sees it: numbers as floats of its shape.
  static std::string Declaration(const Node& n) {
    if (n.reg < 0) return "";
    const ParameterDesc& d = n.desc;
    std::string type;
    if (IsSampler(d.type)) {
      // A plain sampler, like a texture sampler of no particular kind, is declared as sampler2D.
      type = d.type == Type::kSampler1D     ? "sampler1D"
             : d.type == Type::kSampler3D   ? "sampler3D"
             : d.type == Type::kSamplerCube ? "samplerCUBE"
                                            : "sampler2D";
      return type + " " + d.name + " : register(s" + std::to_string(n.reg) + ");\n";
    }
    // Integers and booleans are declared as floats too, because their values are sent as float
    // constants. A two-element row_major float4x3 at register 8 reads "row_major float4x3 m[2] :
    // register(c8);".
    type = "float";
    if (d.parameterClass == Class::kVector) type += std::to_string(d.columns);
    if (d.parameterClass == Class::kMatrixRows || d.parameterClass == Class::kMatrixColumns)
      type = std::string(d.parameterClass == Class::kMatrixRows ? "row_major " : "") + "float" +
             std::to_string(d.rows) + "x" + std::to_string(d.columns);
    const std::string array = d.elements ? "[" + std::to_string(d.elements) + "]" : "";
    return type + " " + d.name + array + " : register(c" + std::to_string(n.reg) + ");\n";
  }

  // Whether Pack fills each of the parameter's registers whole: every
  // element has its values, and each register it takes gets four of them.
  static bool PackCovers(const Node& n) {
    // True for a float4 or a 4x4 matrix. A float3 leaves the fourth float of its register
    // unwritten, so Pack has to clear it first.
    const ParameterDesc& d = n.desc;
    const uint32_t elements = d.elements ? d.elements : 1;
    const uint32_t per = d.rows * d.columns;
    if (n.regCount == 0 || n.regCount % elements != 0 || n.values.size() < size_t(elements) * per)
      return false;
    const uint32_t regs = n.regCount / elements;
    // Each register holds one column here, so it is full only when there are four rows.
    if (d.parameterClass == Class::kMatrixColumns) return d.rows == 4 && regs == d.columns;
    if (d.parameterClass == Class::kMatrixRows) return d.columns == 4 && regs == d.rows;
    return per >= 4 && regs == 1;
  }

  // out[c * 4 + r] = m[r * 4 + c], by lanes: the bits are moved, not
  // worked on.
  static void Transpose4x4(const float* m, float* out) {
    using Lanes = float __attribute__((vector_size(16)));
    Lanes a, b, c, d;
    // Copied in and out with memcpy, since the pointers need not be aligned for 16-byte vectors.
    std::memcpy(&a, m, sizeof a);
    std::memcpy(&b, m + 4, sizeof b);
    std::memcpy(&c, m + 8, sizeof c);
    std::memcpy(&d, m + 12, sizeof d);
    // Lane numbers 0 to 3 pick from the first vector and 4 to 7 from the second, so ab0 is a0 b0
    // a1 b1 and cd0 is c0 d0 c1 d1. Their lower halves together give a0 b0 c0 d0, the first
    // column.
    const Lanes ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Lanes ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Lanes cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Lanes cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    const Lanes columns[4] = {__builtin_shufflevector(ab0, cd0, 0, 1, 4, 5),
                              __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7),
                              __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5),
                              __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7)};
    std::memcpy(out, columns, sizeof columns);
  }

  // The parameter's registers, four floats each, packed again only after
  // its values change.
  const float* Pack(Node& n) {
    float* packed = packed_.data() + n.packedAt;
    if (n.packedFresh) return packed;
    // The setters clear this flag when a value really changes, so code that writes values another
    // way must clear it too.
    n.packedFresh = true;
    const ParameterDesc& d = n.desc;
    // Places that no value reaches must be 0 in what the device gets.
    if (!n.packCovers) std::fill_n(packed, size_t(n.regCount) * 4, 0.0f);
    const uint32_t elements = d.elements ? d.elements : 1;
    const uint32_t per = d.rows * d.columns;
    for (uint32_t e = 0; e < elements; ++e) {
      const float* v = n.values.data() + size_t(e) * per;
      // An element without all its values is not read; its registers stay at zero.
      if (size_t(e + 1) * per > n.values.size()) break;
      // Every element starts on a register of its own: for an array of float3 the values step by 3
      // and the registers by 4.
      float* r = packed + size_t(e) * (n.regCount / elements) * 4;
      // The common shapes with their sizes known, so the copies unroll.
      if (d.parameterClass == Class::kMatrixColumns && d.rows == 4 && d.columns == 4) {
        Transpose4x4(v, r);
      } else if (d.parameterClass == Class::kMatrixColumns) {
        // Register c receives column c, gathered from the row-by-row values; a float4x3 fills
        // three registers of four floats.
        for (uint32_t c = 0; c < d.columns; ++c)
          for (uint32_t row = 0; row < d.rows; ++row) r[c * 4 + row] = v[row * d.columns + c];
      } else if (d.parameterClass == Class::kMatrixRows && d.columns == 4) {
        std::memcpy(r, v, size_t(d.rows) * 4 * sizeof(float));
      } else if (d.parameterClass == Class::kMatrixRows) {
        for (uint32_t row = 0; row < d.rows; ++row)
          for (uint32_t c = 0; c < d.columns; ++c) r[row * 4 + c] = v[row * d.columns + c];
      } else {
        // Scalars and vectors take one register per element, from its first float on.
        for (uint32_t c = 0; c < per && c < 4; ++c) r[c] = v[c];
      }
    }
    return packed;
  }

  // Every commit sets each sampler again, so its text is read only once.
  void SetSampler(Node& n) {
    if (!n.samplerStepsMade) {
      for (const Assignment& a : n.states) {
        // The value's tokens are tried one by one and the brackets around the name match no
        // parameter. The handle is stored, not the texture, as SetTexture may change that between
        // commits.
        if (Same(a.state, "Texture")) {
          for (const std::string& v : a.value)
            if (Handle t = GetParameterByName(v); t && IsTexture(nodes_[t - 1].desc.type))
              n.samplerSteps.push_back({t, 0, 0});
          continue;
        }
        uint32_t state, value;
        // States or values not in the tables are left out.
        if (SamplerState(a.state, &state) && StateValue(a.value, &value))
          n.samplerSteps.push_back({0, state, value});
      }
      n.samplerStepsMade = true;
    }
    for (const Node::SamplerStep& step : n.samplerSteps) {
      // The sampler's register is its unit, for textures and states alike.
      if (step.texture)
        manager_->SetTexture(uint32_t(n.reg), nodes_[step.texture - 1].texture);
      else
        manager_->SetSamplerState(uint32_t(n.reg), step.state, step.value);
    }
  }

  bool MakePrograms(Node& p) {
    if (p.programsMade) return true;
    // Without a device nothing can be compiled, so BeginPass and ValidateTechnique fail until
    // SetDevice is called.
    if (!device_) return false;
    auto make = [&](const std::string& function, const std::string& profile, gpu::Handle* out) {
      *out = 0;
      // A pass may lack either program; its handle stays 0 and that counts as success.
      if (function.empty()) return true;
      std::vector<uint8_t> blob;
      // The whole program source is compiled for each program, with the function's name choosing
      // where it starts.
      return device_->CompileProgram({program_, function, profile}, &blob, nullptr) ==
                 gpu::Result::kOk &&
             device_->CreateProgram(blob, out) == gpu::Result::kOk;
    };
    if (!make(p.pass.vertexFunction, p.pass.vertexProfile, &p.vertexProgram) ||
        !make(p.pass.pixelFunction, p.pass.pixelProfile, &p.pixelProgram))
      return false;
    // Set only when both programs exist. After a failure it stays false and the next use tries
    // again.
    p.programsMade = true;
    return true;
  }

  static bool Same(const std::string& a, const char* b) {
    // State names and values are compared without regard to case, unlike the names of parameters
    // and functions.
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
  }
  static bool Lookup(const std::string& name, const std::pair<const char*, uint32_t>* table,
                     size_t count, uint32_t* out) {
    for (size_t i = 0; i < count; ++i)
      if (Same(name, table[i].first)) return *out = table[i].second, true;
    return false;
  }
  static bool RenderState(const std::string& name, uint32_t* out) {
    static const std::pair<const char*, uint32_t> kStates[] = {
        {"ZEnable", gpu::rs::kZEnable},
        {"FillMode", gpu::rs::kFillMode},
        {"ZWriteEnable", gpu::rs::kZWriteEnable},
        {"AlphaTestEnable", gpu::rs::kAlphaTestEnable},
        {"SrcBlend", gpu::rs::kSrcBlend},
        {"DestBlend", gpu::rs::kDestBlend},
        {"CullMode", gpu::rs::kCullMode},
        {"ZFunc", gpu::rs::kZFunc},
        {"AlphaRef", gpu::rs::kAlphaRef},
        {"AlphaFunc", gpu::rs::kAlphaFunc},
        {"AlphaBlendEnable", gpu::rs::kAlphaBlendEnable},
        {"FogEnable", gpu::rs::kFogEnable},
        {"SpecularEnable", gpu::rs::kSpecularEnable},
        {"Lighting", gpu::rs::kLighting},
        {"ColorWriteEnable", gpu::rs::kColorWriteEnable},
        {"BlendOp", gpu::rs::kBlendOp}};
    return Lookup(name, kStates, std::size(kStates), out);
  }
  static bool SamplerState(const std::string& name, uint32_t* out) {
    static const std::pair<const char*, uint32_t> kStates[] = {
        {"AddressU", gpu::ss::kAddressU},   {"AddressV", gpu::ss::kAddressV},
        {"AddressW", gpu::ss::kAddressW},   {"BorderColor", gpu::ss::kBorderColor},
        {"MagFilter", gpu::ss::kMagFilter}, {"MinFilter", gpu::ss::kMinFilter},
        {"MipFilter", gpu::ss::kMipFilter}};
    return Lookup(name, kStates, std::size(kStates), out);
  }
  // A state's value: a number, true/false or one of the named values.
  static bool StateValue(const std::vector<std::string>& value, uint32_t* out) {
    static const std::pair<const char*, uint32_t> kValues[] = {
        {"true", 1},
        {"false", 0},
        {"Zero", gpu::blend::kZero},
        {"One", gpu::blend::kOne},
        {"SrcColor", gpu::blend::kSrcColor},
        {"InvSrcColor", gpu::blend::kInvSrcColor},
        {"SrcAlpha", gpu::blend::kSrcAlpha},
        {"InvSrcAlpha", gpu::blend::kInvSrcAlpha},
        {"DestAlpha", gpu::blend::kDestAlpha},
        {"InvDestAlpha", gpu::blend::kInvDestAlpha},
        {"DestColor", gpu::blend::kDestColor},
        {"InvDestColor", gpu::blend::kInvDestColor},
        {"Never", gpu::cmp::kNever},
        {"Less", gpu::cmp::kLess},
        {"Equal", gpu::cmp::kEqual},
        {"LessEqual", gpu::cmp::kLessEqual},
        {"Greater", gpu::cmp::kGreater},
        {"NotEqual", gpu::cmp::kNotEqual},
        {"GreaterEqual", gpu::cmp::kGreaterEqual},
        {"Always", gpu::cmp::kAlways},
        {"None", gpu::cull::kNone},
        {"CW", gpu::cull::kClockwise},
        {"CCW", gpu::cull::kCounterClockwise},
        {"Wrap", gpu::address::kWrap},
        {"Mirror", gpu::address::kMirror},
        {"Clamp", gpu::address::kClamp},
        {"Border", gpu::address::kBorder},
        {"Point", gpu::filter::kPoint},
        {"Linear", gpu::filter::kLinear}};
    // One token only: "-1" is two tokens and is refused, as is any combination of names.
    if (value.size() != 1) return false;
    const std::string& v = value[0];
    if (!v.empty() && std::isdigit(uint8_t(v[0]))) {
      char* end = nullptr;
      // Base 0 reads "0xFF" as 255. Anything left after the digits, as in "1.5", or a number
      // beyond 32 bits is refused.
      const unsigned long n = std::strtoul(v.c_str(), &end, 0);
      if (*end != '\0' || n > 0xFFFFFFFFul) return false;
      *out = uint32_t(n);
      return true;
    }
    return Lookup(v, kValues, std::size(kValues), out);
  }

  std::vector<Token> tokens_;
  size_t at_ = 0;
  // All parameters, annotations, passes and techniques; a handle minus one is the index here.
  std::vector<Node> nodes_;
  std::vector<Handle> parameters_;
  std::vector<Handle> registered_;  // those given registers, as declared: what a commit sends
  std::vector<Handle> techniques_;
  std::map<std::string, Function> functions_;
  std::map<std::string, std::string> structs_;
  std::vector<SourcePiece> source_;
  std::string program_;
  gpu::Device* device_ = nullptr;
  StateManager* manager_ = nullptr;
  // Both 0 for none. No technique is chosen when the effect is read, so SetTechnique has to come
  // before Begin.
  Handle technique_ = 0, pass_ = 0;
  bool inBegin_ = false;
  std::vector<float> packed_;  // every parameter's registers, by its packedAt
};

}  // namespace

bool Preprocess(const std::string& text, const Macro* macros, IncludeHandler* include,
                std::string* out, std::string* errors) {
  try {
    Preprocessor pre(macros, include);
    // A failure throws before the assignment, so out keeps what it held.
    if (out) *out = pre.Run(text, 0);
    return true;
  } catch (const Failure& f) {
    if (errors) *errors = "effect: " + f.message;
    return false;
  }
}

namespace {

// Reads a compiled effect from front to back. Both readers check what is left before they move, so
// at_ stays within the bytes.
class Bytes {
 public:
  explicit Bytes(const std::string& b) : b_(b) {}
  uint32_t U(size_t n) {
    // Written as a subtraction because at_ + n could wrap for a large n, while at_ is at most the
    // size.
    if (b_.size() - at_ < n) throw Failure{"the compiled effect ends early"};
    uint32_t v = 0;
    // The lowest byte comes first: 02 01 is read as 0x0102. Callers ask for at most four bytes.
    for (size_t i = 0; i < n; ++i) v |= uint32_t(uint8_t(b_[at_ + i])) << (8 * i);
    at_ += n;
    return v;
  }
  std::string Text(size_t n) {
    if (b_.size() - at_ < n) throw Failure{"the compiled effect ends early"};
    std::string s = b_.substr(at_, n);
    at_ += n;
    return s;
  }
  bool AtEnd() const { return at_ == b_.size(); }

 private:
  const std::string& b_;
  size_t at_ = 0;
};

// Text shorter than the mark is plain text, not a damaged compiled effect.
bool IsCompiled(const std::string& bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), kCompiledMagic, 4) == 0;
}

}  // namespace

bool ReadCompiled(const std::string& bytes, CompiledDesc* out, std::string* errors) {
  try {
    if (!IsCompiled(bytes)) throw Failure{"not a compiled effect"};
    Bytes b(bytes);
    // Steps over the mark that IsCompiled has just compared.
    b.U(4);
    if (const uint32_t v = b.U(4); v != kCompiledVersion)
      throw Failure{"compiled effect version " + std::to_string(v) + " is not 1"};
    const uint32_t parameters = b.U(4), techniques = b.U(4);
    // Each record takes at least 10 or 6 bytes: counts past the file are
    // refused before anything is reserved.
    if (uint64_t(parameters) * 10 + uint64_t(techniques) * 6 > bytes.size())
      throw Failure{"the compiled effect's counts are larger than the file"};
    // Filled as a local and moved out at the end, so a failure halfway leaves out untouched.
    CompiledDesc d;
    for (uint32_t i = 0; i < parameters; ++i) {
      ParameterDesc p;
      p.name = b.Text(b.U(2));
      // Both enums are based on uint8_t, so any byte can be held until the range test below
      // refuses unknown ones.
      p.parameterClass = Class(b.U(1));
      p.type = Type(b.U(1));
      p.rows = b.U(1);
      p.columns = b.U(1);
      p.elements = b.U(4);
      if (p.parameterClass > Class::kStruct || p.type > Type::kVertexShader)
        throw Failure{"parameter " + p.name + " has an unknown class or type"};
      d.parameters.push_back(std::move(p));
    }
    for (uint32_t i = 0; i < techniques; ++i) {
      TechniqueDesc t;
      t.name = b.Text(b.U(2));
      t.passes = b.U(4);
      d.techniques.push_back(std::move(t));
    }
    // The source length comes from the file too; Text refuses one that runs past the end.
    d.source = b.Text(b.U(4));
    if (!b.AtEnd()) throw Failure{"bytes follow the compiled effect's source"};
    if (out) *out = std::move(d);
    return true;
  } catch (const Failure& f) {
    if (errors) *errors = "effect: " + f.message;
    return false;
  }
}

std::unique_ptr<Effect> CreateEffect(const std::string& text, const Macro* macros,
                                     IncludeHandler* include, std::string* errors) {
  try {
    // Owned from the start, so a failure while reading destroys the half-built effect.
    auto effect = std::make_unique<TextEffect>();
    if (IsCompiled(text)) {
      CompiledDesc d;
      std::string why;
      // Cuts the eight characters of "effect: " that ReadCompiled put in front, since the handler
      // below adds them again.
      if (!ReadCompiled(text, &d, &why)) throw Failure{why.substr(8)};
      // This source was preprocessed before it was stored, so the caller's macros and include
      // handler are not used.
      effect->Read(d.source);
      // The description is not used to build anything; it only has to agree with what the source
      // declares.
      if (!effect->Matches(d)) throw Failure{"the compiled effect's source does not match it"};
      return effect;
    }
    Preprocessor pre(macros, include);
    effect->Read(pre.Run(text, 0));
    return effect;
  } catch (const Failure& f) {
    if (errors) *errors = "effect: " + f.message;
    return nullptr;
  }
}

}  // namespace plat::fx
