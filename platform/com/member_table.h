// MemberTable: the members a Dispatch class offers by name (see the usage note in dispatch.h).
//
// A table lists members: a name (unique ignoring case), a dispatch id, what the member is
// (method, property get, property put) and the member function that runs it. A property with
// a get and a put is two entries with one name and one id. The last parameters of a member may
// be optional, each with the value an omitted argument takes (Variant::missing() to let the
// member see that it was omitted).
//
// Arguments are converted to the member function's parameter types with the automation
// conversions in the user locale (platform/oleaut/conversion.h), results back to Variant.
// Building a table with two names equal but for case, or one name under two ids, throws
// std::logic_error (a table is built once, when first used).
//
// A built table is immutable and may be shared by threads; invoking runs on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

// Conversion of one C++ parameter or result type from and to Variant.
template <class V>
struct ArgTraits;

template <>
struct ArgTraits<Variant> {
  static Variant from(const Variant& v) { return v; }
  static Variant to(Variant v) { return v; }
};
template <>
struct ArgTraits<std::wstring> {
  static std::wstring from(const Variant& v) {
    const Variant& value = v.deref();
    return value.vt() == VT_BSTR ? value.bstr() : toText(value);
  }
  static Variant to(std::wstring v) { return Variant(std::move(v)); }
};
template <>
struct ArgTraits<bool> {
  static bool from(const Variant& v) { return toBool(v); }
  static Variant to(bool v) { return Variant::fromBool(v); }
};
template <>
struct ArgTraits<std::uint8_t> {
  static std::uint8_t from(const Variant& v) { return changeType(v, VT_UI1).ui1(); }
  static Variant to(std::uint8_t v) { return Variant(v); }
};
template <>
struct ArgTraits<std::int16_t> {
  static std::int16_t from(const Variant& v) { return changeType(v, VT_I2).i2(); }
  static Variant to(std::int16_t v) { return Variant(v); }
};
template <>
struct ArgTraits<std::int32_t> {
  static std::int32_t from(const Variant& v) { return toInt32(v); }
  static Variant to(std::int32_t v) { return Variant(v); }
};
template <>
struct ArgTraits<std::int64_t> {
  static std::int64_t from(const Variant& v) { return toInt64(v); }
  static Variant to(std::int64_t v) { return Variant(v); }
};
template <>
struct ArgTraits<float> {
  static float from(const Variant& v) { return changeType(v, VT_R4).r4(); }
  static Variant to(float v) { return Variant(v); }
};
template <>
struct ArgTraits<double> {
  static double from(const Variant& v) { return toDouble(v); }
  static Variant to(double v) { return Variant(v); }
};
template <>
struct ArgTraits<SafeArray> {
  static SafeArray from(const Variant& v) {
    if (!v.deref().isArray()) throw ComError(DISP_E_TYPEMISMATCH, L"Type mismatch: an array was expected");
    return v.deref().array();
  }
  static Variant to(SafeArray v) { return Variant::fromArray(std::move(v)); }
};
template <class D>
  requires std::is_base_of_v<Dispatch, D>
struct ArgTraits<ComPtr<D>> {
  static ComPtr<D> from(const Variant& v) {
    ComPtr<Dispatch> object = dispatchOf(v);
    if constexpr (std::is_same_v<D, Dispatch>) {
      return object;
    } else {
      ComPtr<D> typed = queryObject<D>(object);
      if (object && !typed)
        throw ComError(DISP_E_TYPEMISMATCH, L"Type mismatch: an object of another kind was given");
      return typed;
    }
  }
  static Variant to(ComPtr<D> v) { return Variant::fromDispatch(ComPtr<Unknown>(v)); }
};

// What a bound member function is: its class, its signature as a plain function type and its
// parameter count (const and noexcept members alike).
template <class F>
struct MemberFunction;
template <class C, class R, class... A>
struct MemberFunction<R (C::*)(A...)> {
  using Class = C;
  using Signature = R(A...);
  static constexpr std::size_t arity = sizeof...(A);
};
template <class C, class R, class... A>
struct MemberFunction<R (C::*)(A...) const> : MemberFunction<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MemberFunction<R (C::*)(A...) noexcept> : MemberFunction<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MemberFunction<R (C::*)(A...) const noexcept> : MemberFunction<R (C::*)(A...)> {};

// The part of a table that does not depend on the class: lookup and argument checks.
class MemberTableCore {
 public:
  enum class Kind : std::uint8_t { Method, Get, Put };

  std::optional<DispId> findName(std::wstring_view name) const;

  // A call of one member, valid only while the Around that receives it runs.
  class MemberCall {
   public:
    template <class F>
    explicit MemberCall(F& call) noexcept
        : call_(&call), run_([](void* c) { return (*static_cast<F*>(c))(); }) {}
    Variant operator()() const { return run_(call_); }

   private:
    void* call_;
    Variant (*run_)(void*);
  };
  // Runs a member once its arguments are converted: a class may run its members under a guard
  // (error_guard.h) without also guarding the conversions, whose errors are the caller's.
  using Around = std::function<Variant(const MemberCall& member)>;

  // Checks the member, the kind and the argument count, fills in omitted optional arguments,
  // converts them and runs the member on self (through around, when given). Throws ComError
  // as dispatch.h says.
  Variant invoke(Dispatch& self, DispId id, InvokeFlags flags, std::span<const Variant> args,
                 const Around* around = nullptr) const;

  // The names of the members with their ids, in table order (each name once).
  std::vector<std::pair<std::wstring, DispId>> names() const;

 protected:
  using Call = std::function<Variant(Dispatch& self, std::span<const Variant> args, const Around* around)>;
  struct Entry {
    std::wstring name;
    DispId id;
    Kind kind;
    std::size_t parameters;
    std::vector<Variant> defaults;  // of the last defaults.size() parameters
    Call call;
  };
  void add(std::wstring_view name, DispId id, Kind kind, std::size_t parameters,
           std::vector<Variant> defaults, Call call);

 private:
  const Entry* select(DispId id, InvokeFlags flags) const;

  std::vector<Entry> entries_;
  std::unordered_map<std::wstring, DispId> idsByFoldedName_;
  std::unordered_map<DispId, std::vector<std::size_t>> entriesById_;
};

template <class T>
class MemberTable : public MemberTableCore {
 public:
  // A method. defaults are the values of the last parameters when omitted.
  template <class F>
  MemberTable&& method(std::wstring_view name, DispId id, F fn, std::initializer_list<Variant> defaults = {}) && {
    addBound(name, id, Kind::Method, fn, defaults);
    return std::move(*this);
  }
  // A property get (its parameters, if any, are indices).
  template <class F>
  MemberTable&& get(std::wstring_view name, DispId id, F fn, std::initializer_list<Variant> defaults = {}) && {
    addBound(name, id, Kind::Get, fn, defaults);
    return std::move(*this);
  }
  // A property put: the member function's last parameter is the new value.
  template <class F>
  MemberTable&& put(std::wstring_view name, DispId id, F fn) && {
    addBound(name, id, Kind::Put, fn, {});
    return std::move(*this);
  }
  // A property with a get and a put.
  template <class G, class P>
  MemberTable&& property(std::wstring_view name, DispId id, G getter, P setter) && {
    addBound(name, id, Kind::Get, getter, {});
    addBound(name, id, Kind::Put, setter, {});
    return std::move(*this);
  }

 private:
  template <class F>
  static Call bind(F fn) {
    return bindAs(fn, static_cast<typename MemberFunction<F>::Signature*>(nullptr));
  }
  template <class F, class R, class... A>
  static Call bindAs(F fn, R (*)(A...)) {
    static_assert(std::is_base_of_v<typename MemberFunction<F>::Class, T>,
                  "the member function belongs to another class");
    return [fn](Dispatch& self, std::span<const Variant> args, const Around* around) {
      return run<R, A...>(static_cast<T&>(self), fn, args, around, std::index_sequence_for<A...>{});
    };
  }

  // Arguments are converted first to last (braced initialisation keeps the order), so the
  // first bad argument is the one reported.
  template <class R, class... A, class Fn, std::size_t... I>
  static Variant run(T& self, Fn fn, [[maybe_unused]] std::span<const Variant> args, const Around* around,
                     std::index_sequence<I...>) {
    std::tuple<std::decay_t<A>...> converted{convert<std::decay_t<A>>(args, I)...};
    auto member = [&]() -> Variant {
      if constexpr (std::is_void_v<R>) {
        std::apply([&](auto&... a) { (self.*fn)(a...); }, converted);
        return Variant();
      } else {
        return ArgTraits<std::decay_t<R>>::to(std::apply([&](auto&... a) { return (self.*fn)(a...); }, converted));
      }
    };
    return around ? (*around)(MemberCall(member)) : member();
  }

  template <class V>
  static V convert(std::span<const Variant> args, std::size_t index) {
    try {
      return ArgTraits<V>::from(args[index]);
    } catch (const ComError& e) {
      throw ComError(e.hr(), e.description() + L" (argument " + std::to_wstring(index + 1) + L")", e.source());
    }
  }

  template <class F>
  void addBound(std::wstring_view name, DispId id, Kind kind, F fn, std::initializer_list<Variant> defaults) {
    add(name, id, kind, MemberFunction<F>::arity, std::vector<Variant>(defaults), bind(fn));
  }
};

}  // namespace orvane
