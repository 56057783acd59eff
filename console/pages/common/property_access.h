// Reading and writing a page's properties by unique id, in the form the model needs, through
// the property list's category object (reached by name, as every control member is).
//
//   PropCategoryRef general(categoryObject);
//   std::wstring server = general[kServerId].getText();
//   general[kUseProxyId].setBool(true);
//
// Kinds as the category's getPropertyType reports them: 0 string, 1 secret, 2 path, 3 check box,
// 4 choice list, 5 pop-up editor. Failures of the control's members propagate as ComError;
// getInteger of an empty string property throws std::runtime_error "Integer Value expected".
// Text-to-number conversions use the user locale. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"

namespace orvane {

// A class id as the braced text that names a control ("{A52231BF-...}"): what a node returns as
// its result view, and what a splitter takes as a pane's class.
inline std::wstring guidToBstr(const Guid& id) { return guidText(id); }

class PropertyRef {
 public:
  PropertyRef(ComPtr<Dispatch> category, std::int32_t id) : category_(std::move(category)), id_(id) {}

  // string, secret, path: the value; choice: the selected entry's text; others: empty.
  std::wstring getText() const;
  // A check box's state.
  bool getBool() const;
  // string: the text as a number; choice: the selected index.
  std::int32_t getInteger() const;
  float getFloat() const;
  double getDouble() const;
  void setBool(bool on) const;

 private:
  std::int32_t kind() const;
  ComPtr<Dispatch> find(const wchar_t* finder) const;
  std::wstring stringValue() const;

  ComPtr<Dispatch> category_;
  std::int32_t id_;
};

class PropCategoryRef {
 public:
  explicit PropCategoryRef(ComPtr<Dispatch> category) : category_(std::move(category)) {}
  PropertyRef operator[](std::int32_t id) const { return PropertyRef(category_, id); }
  PropertyRef at(std::int32_t id) const { return PropertyRef(category_, id); }

 private:
  ComPtr<Dispatch> category_;
};

}  // namespace orvane
