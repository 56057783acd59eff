/*
 * Stores a class's members as entries with two indexes: a case-folded name maps to its dispatch
 * id, and an id maps to the positions of its entries, one for each kind. add checks each
 * declaration and records it. invoke picks the entry for the id and the call flags, checks the
 * argument count, fills omitted trailing arguments from the entry's defaults, and then runs the
 * bound call.
 */
#include "platform/com/member_table.h"

#include <stdexcept>

#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"

namespace orvane {

namespace {

// Only this pair counts as an omitted argument.
bool isOmitted(const Variant& v) { return v.vt() == VT_ERROR && v.scode() == DISP_E_PARAMNOTFOUND; }

}  // namespace

void MemberTableCore::add(std::wstring_view name, DispId id, Kind kind, std::size_t parameters,
                          std::vector<Variant> defaults, Call call) {
  if (defaults.size() > parameters)
    throw std::logic_error("member " + toUtf8(name) + " has more defaults than parameters");
  const std::wstring key = foldCase(name);
  // A name seen before must come back with the same id, so a property's get and put share one id.
  auto [known, inserted] = idsByFoldedName_.emplace(key, id);
  if (!inserted && known->second != id)
    throw std::logic_error("member " + toUtf8(name) + " is declared under two ids");
  auto& sameId = entriesById_[id];
  for (std::size_t index : sameId) {
    // Entries under one id must differ in kind and share one folded name, so two different names
    // cannot share an id.
    if (entries_[index].kind == kind || foldCase(entries_[index].name) != key)
      throw std::logic_error("member " + toUtf8(name) + ": id or kind declared twice");
  }
  // The index is taken before push_back, so it equals the new entry's position.
  sameId.push_back(entries_.size());
  entries_.push_back({std::wstring(name), id, kind, parameters, std::move(defaults), std::move(call)});
}

std::optional<DispId> MemberTableCore::findName(std::wstring_view name) const {
  auto found = idsByFoldedName_.find(foldCase(name));
  if (found == idsByFoldedName_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::pair<std::wstring, DispId>> MemberTableCore::names() const {
  std::vector<std::pair<std::wstring, DispId>> out;
  for (const auto& entry : entries_) {
    bool seen = false;
    // The first entry of an id wins, so a property is listed under the spelling it was first added
    // with.
    for (const auto& [name, id] : out) seen = seen || id == entry.id;
    if (!seen) out.emplace_back(entry.name, entry.id);
  }
  return out;
}

const MemberTableCore::Entry* MemberTableCore::select(DispId id, InvokeFlags flags) const {
  auto found = entriesById_.find(id);
  if (found == entriesById_.end()) return nullptr;
  auto ofKind = [&](Kind kind) -> const Entry* {
    for (std::size_t index : found->second)
      if (entries_[index].kind == kind) return &entries_[index];
    return nullptr;
  };
  // Put flags take precedence: a put on an id that has only a Get entry finds nothing.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return ofKind(Kind::Put);
  if (flags & DISPATCH_METHOD)
    if (const Entry* method = ofKind(Kind::Method)) return method;
  if (flags & DISPATCH_PROPERTYGET) return ofKind(Kind::Get);
  return nullptr;
}

Variant MemberTableCore::invoke(Dispatch& self, DispId id, InvokeFlags flags,
                                std::span<const Variant> args, const Around* around) const {
  const Entry* entry = select(id, flags);
  if (!entry) throw ComError(DISP_E_MEMBERNOTFOUND, L"Member not found");
  // With 3 parameters and 1 default, 2 are required, so 2 or 3 arguments pass.
  const std::size_t required = entry->parameters - entry->defaults.size();
  if (args.size() < required || args.size() > entry->parameters)
    throw ComError(DISP_E_BADPARAMCOUNT, L"Wrong number of arguments to " + entry->name);
  // The usual call passes every argument: no copy then.
  bool allGiven = args.size() == entry->parameters;
  for (const auto& arg : args) allGiven = allGiven && !isOmitted(arg);
  if (allGiven) return entry->call(self, args, around);
  std::vector<Variant> complete;
  complete.reserve(entry->parameters);
  for (std::size_t i = 0; i < entry->parameters; ++i) {
    // A position past the arguments given counts as omitted, as does an explicit omitted marker.
    const bool given = i < args.size() && !isOmitted(args[i]);
    if (given) {
      complete.push_back(args[i]);
    } else if (i >= required) {
      // With 2 required, position 2 takes defaults[0].
      complete.push_back(entry->defaults[i - required]);
    } else {
      // An omitted argument before the optional ones cannot be filled.
      throw ComError(DISP_E_PARAMNOTOPTIONAL,
                     L"Argument " + std::to_wstring(i + 1) + L" of " + entry->name + L" is not optional");
    }
  }
  return entry->call(self, complete, around);
}

}  // namespace orvane
