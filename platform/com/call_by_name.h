// Calling members of any Dispatch object by name: how controls call their observers, how the
// automation objects call script callbacks, and how scripts call our objects.
//
// The one-shot helpers look the name up on every call. NamedMember looks it up once (for a
// callback called per row); made with kOptional, a name the object lacks is remembered as
// DISPID_UNKNOWN and every call to it is skipped, returning EMPTY.
//
// Errors are those of dispatch.h (ComError); a null object is ComError E_POINTER.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"

namespace orvane {

Variant callMethod(Dispatch& object, std::wstring_view name, const std::vector<Variant>& args = {});
Variant getProperty(Dispatch& object, std::wstring_view name, const std::vector<Variant>& args = {});
void putProperty(Dispatch& object, std::wstring_view name, const Variant& value);

enum MemberPresence { kRequired, kOptional };

class NamedMember {
 public:
  NamedMember() = default;
  // Looks the name up now: a required name the object lacks is ComError DISP_E_UNKNOWNNAME.
  NamedMember(ComPtr<Dispatch> object, std::wstring_view name, MemberPresence presence = kRequired);

  // False for an optional name the object lacks (and for a default-made member).
  bool exists() const noexcept { return id_ != DISPID_UNKNOWN; }
  DispId id() const noexcept { return id_; }
  const std::wstring& name() const noexcept { return name_; }

  // The call as a method; EMPTY without a call when the member does not exist.
  Variant call(const std::vector<Variant>& args = {}) const;
  Variant get(const std::vector<Variant>& args = {}) const;
  void put(const Variant& value) const;

 private:
  ComPtr<Dispatch> object_;
  std::wstring name_;
  DispId id_ = DISPID_UNKNOWN;
};

// A callback's answer as a truth value: EMPTY (a handler that returned nothing) is false,
// anything else converts as a Boolean (ComError when it cannot).
bool callbackResultIsTrue(const Variant& result);

}  // namespace orvane
