#pragma once
// dynamic_cast with a first look for the kinds a renderer meets every frame:
// an object whose type is exactly one of Likely needs no walk of the class
// tree. Any other object gets the plain cast, so the answer is the same.
#include <typeinfo>

template <class To, class... Likely, class From>
To* NiDX9CastLikely(From* p) {
  if (!p) return nullptr;
  const std::type_info& type = typeid(*p);
  To* out = nullptr;
  const bool found =
      ((&type == &typeid(Likely) ? (out = static_cast<Likely*>(p), true) : false) || ...);
  return found ? out : dynamic_cast<To*>(p);
}
