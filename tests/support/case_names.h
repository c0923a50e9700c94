#pragma once
// The one name generator of every parameterised test: names that read as the
// case and stay the same from run to run (never bytes or addresses).
//
//   INSTANTIATE_TEST_SUITE_P(Table, WidescreenTest, ::testing::Values(...), CaseName());
//
// A case with a `name` member is named by it. Otherwise the name is the case's
// position and then its values: numbers, truth values, enums, text and the
// fields of plain structs (up to eight, nested ones too), joined by '_'.
// Pointers and functions are left out. Names keep letters, digits and '_'.
#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace case_names {

// Letters and digits stay; anything else becomes one '_'.
inline void AppendClean(std::string* out, std::string_view text) {
  bool gap = !out->empty() && out->back() == '_';
  for (char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (keep) {
      out->push_back(c);
      gap = false;
    } else if (!gap) {
      out->push_back('_');
      gap = true;
    }
  }
}

// Converts to anything a field can be initialised from, to count fields.
struct AnyField {
  template <class T>
  operator T() const;
};

template <class T, class... A>
consteval std::size_t FieldCount() {
  if constexpr (sizeof...(A) > 8) {
    return 99;  // too many to spell
  } else if constexpr (requires { T{{std::declval<A>()}..., {AnyField{}}}; }) {
    // Each field braced on its own, so an array field counts once.
    return FieldCount<T, A..., AnyField>();
  } else {
    return sizeof...(A);
  }
}

template <class T>
void AppendValue(std::string* out, const T& v);

template <class T>
concept Textual = std::convertible_to<const T&, std::string_view>;
template <class T>
concept WideText = std::convertible_to<const T&, std::u16string_view>;
template <class T>
concept HasName = requires(const T& v) {
  { v.name } -> std::convertible_to<std::string_view>;
};
template <class T>
concept Listed = requires(const T& v) {
  v.begin();
  v.end();
  v.size();
};

template <class... F>
void AppendFields(std::string* out, const F&... f) {
  (AppendValue(out, f), ...);
}

template <class T>
void AppendAggregate(std::string* out, const T& v) {
  constexpr std::size_t n = FieldCount<T>();
  if constexpr (n == 1) {
    const auto& [a] = v;
    AppendFields(out, a);
  } else if constexpr (n == 2) {
    const auto& [a, b] = v;
    AppendFields(out, a, b);
  } else if constexpr (n == 3) {
    const auto& [a, b, c] = v;
    AppendFields(out, a, b, c);
  } else if constexpr (n == 4) {
    const auto& [a, b, c, d] = v;
    AppendFields(out, a, b, c, d);
  } else if constexpr (n == 5) {
    const auto& [a, b, c, d, e] = v;
    AppendFields(out, a, b, c, d, e);
  } else if constexpr (n == 6) {
    const auto& [a, b, c, d, e, f] = v;
    AppendFields(out, a, b, c, d, e, f);
  } else if constexpr (n == 7) {
    const auto& [a, b, c, d, e, f, g] = v;
    AppendFields(out, a, b, c, d, e, f, g);
  } else if constexpr (n == 8) {
    const auto& [a, b, c, d, e, f, g, h] = v;
    AppendFields(out, a, b, c, d, e, f, g, h);
  }
}

inline void AppendNumber(std::string* out, double x) {
  char buf[32];
  if (std::isnan(x)) {
    std::snprintf(buf, sizeof buf, "nan");
  } else if (std::isinf(x)) {
    std::snprintf(buf, sizeof buf, "%sinf", x < 0 ? "minus" : "");
  } else {
    std::snprintf(buf, sizeof buf, "%.6g", x);
  }
  std::string text;
  for (const char* p = buf; *p; ++p) {
    if (*p == '-') {
      text += "minus";
    } else if (*p == '.') {
      text += 'p';
    } else if (*p == '+') {
      continue;
    } else {
      text += *p;
    }
  }
  AppendClean(out, text);
}

template <class T>
void AppendValue(std::string* out, const T& v) {
  if (!out->empty() && out->back() != '_') out->push_back('_');
  if constexpr (std::is_same_v<T, bool>) {
    *out += v ? "yes" : "no";
  } else if constexpr (std::is_enum_v<T>) {
    // Named where the enum has a printer, else its number.
    const std::string printed = ::testing::PrintToString(v);
    if (printed.find("byte object") == std::string::npos) {
      AppendClean(out, printed);
    } else {
      AppendValue(out, static_cast<std::underlying_type_t<T>>(v));
    }
  } else if constexpr (std::is_integral_v<T>) {
    if (v < 0) *out += "minus";
    *out +=
        std::to_string(v < 0 ? 0 - static_cast<std::uintmax_t>(v) : static_cast<std::uintmax_t>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    AppendNumber(out, static_cast<double>(v));
  } else if constexpr (std::is_same_v<std::decay_t<T>, const char*> ||
                       std::is_same_v<std::decay_t<T>, char*>) {
    if (v == nullptr) {
      *out += "null";
    } else {
      AppendValue(out, std::string_view(v));
    }
  } else if constexpr (Textual<T>) {
    const std::string_view text = v;
    if (text.empty()) {
      *out += "empty";
    } else {
      AppendClean(out, text);
    }
  } else if constexpr (WideText<T>) {
    const std::u16string_view text = v;
    std::string narrow;
    for (char16_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '_');
    if (narrow.empty()) {
      *out += "empty";
    } else {
      AppendClean(out, narrow);
    }
  } else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>) {
    AppendValue(out, std::string_view(v, strnlen(v, std::extent_v<T>)));
  } else if constexpr (std::is_array_v<T>) {
    for (const auto& item : v) AppendValue(out, item);
  } else if constexpr (std::is_pointer_v<T> || std::is_member_pointer_v<T> ||
                       std::is_function_v<T>) {
    // Addresses change between runs.
  } else if constexpr (Listed<T>) {
    if (v.size() == 0) {
      *out += "none";
    } else {
      for (const auto& item : v) AppendValue(out, item);
    }
  } else if constexpr (requires { std::tuple_size<T>::value; }) {
    std::apply([out](const auto&... parts) { AppendFields(out, parts...); }, v);
  } else if constexpr (requires { v.x, v.y, v.z; }) {
    AppendFields(out, v.x, v.y, v.z);  // a vector
  } else if constexpr (std::is_aggregate_v<T> && FieldCount<T>() <= 8) {
    AppendAggregate(out, v);
  }
  // Anything else (a callable, a class with hidden state) is left out.
}

}  // namespace case_names

struct CaseName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    std::string name;
    if constexpr (case_names::HasName<T>) {
      case_names::AppendClean(&name, std::string_view(info.param.name));
    } else {
      name = std::to_string(info.index);
      case_names::AppendValue(&name, info.param);
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    if (name.empty()) name = std::to_string(info.index);
    // Long values cut short; the position in front keeps names apart.
    constexpr std::size_t kLongest = 80;
    if (name.size() > kLongest) name.resize(kLongest);
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
  }
};
