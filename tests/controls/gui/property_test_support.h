// Shared helpers of the property grid tests: a grid shown offscreen, arrays as hosts pass them,
// and an observer that records what the grid tells it.
#pragma once

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "controls/gui/property_editors.h"
#include "controls/gui/property_list.h"
#include "controls/gui/property_objects.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/qt_test_application.h"

namespace orvane::testing {

inline Variant bstrArray(const std::vector<std::wstring>& texts) {
  SafeArray array = SafeArray::vector(static_cast<std::int64_t>(texts.size()), VT_BSTR);
  for (std::size_t i = 0; i < texts.size(); ++i) array.data()[i] = Variant(texts[i]);
  return Variant::fromArray(std::move(array));
}

inline Variant variantArray(std::vector<Variant> values) {
  SafeArray array = SafeArray::vector(static_cast<std::int64_t>(values.size()), VT_VARIANT);
  for (std::size_t i = 0; i < values.size(); ++i) array.data()[i] = values[i];
  return Variant::fromArray(std::move(array));
}

// What the observer heard: the kind of wrapper and the row's id.
struct Heard {
  std::string kind;
  int id = 0;
  friend bool operator==(const Heard&, const Heard&) = default;
};

inline Heard describe(const ComPtr<Dispatch>& wrapper) {
  Unknown* p = wrapper.get();
  if (auto* c = dynamic_cast<PropCategory*>(p)) return {"category", c->uniqueId()};
  if (auto* s = dynamic_cast<StringProperty*>(p)) return {"string", s->uniqueId()};
  if (auto* b = dynamic_cast<BoolProperty*>(p)) return {"bool", b->uniqueId()};
  if (auto* c = dynamic_cast<ChoiceProperty*>(p)) return {"choice", c->uniqueId()};
  if (auto* f = dynamic_cast<PathProperty*>(p)) return {"path", f->uniqueId()};
  return {"?", 0};
}

class RecordingObserver : public PropertyListObserver {
 public:
  Variant onDataChanged(const ComPtr<Dispatch>& changed) override {
    changes.push_back(describe(changed));
    if (onChange) onChange(changed);
    return answer;
  }
  Variant onDropdownRequest(const ComPtr<Dispatch>& row) override {
    dropdowns.push_back(describe(row));
    return dropdownAnswer;
  }
  std::vector<Heard> changes;
  std::vector<Heard> dropdowns;
  Variant answer;  // EMPTY: no rebuild
  Variant dropdownAnswer;
  std::function<void(const ComPtr<Dispatch>&)> onChange;
};

// A grid shown (offscreen) and active, so that focus changes happen as on a desktop.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list = std::make_unique<PropertyList>();
    list->resize(480, 360);
    list->show();
    list->activateWindow();
    QApplication::setActiveWindow(list.get());
    list->setFocus();
    observer = std::make_shared<RecordingObserver>();
    list->setObserver(observer);
  }

  ComPtr<PropCategory> category(std::int32_t id, const std::wstring& name) {
    return list->categories()->addCategory(id, name);
  }
  // The row index of the item or category with this name, -1 when not listed.
  int rowNamed(const std::wstring& name) const {
    for (int i = 0; i < list->rowCount(); ++i) {
      if (list->rowAt(i)->name() == name) return i;
    }
    return -1;
  }
  std::vector<std::wstring> rowNames() const {
    std::vector<std::wstring> names;
    for (int i = 0; i < list->rowCount(); ++i) names.push_back(list->rowAt(i)->name());
    return names;
  }
  QPoint at(int row, int x) const { return QPoint(x, list->rowRect(row).center().y()); }
  QPoint inValue(int row) const { return at(row, list->viewport()->width() * 3 / 4); }
  QPoint inName(int row) const { return at(row, 40); }
  void click(QPoint point) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point); }

  std::unique_ptr<PropertyList> list;
  std::shared_ptr<RecordingObserver> observer;
  // Boxes and choosers: recorded, answered from queues (none: the user cancels).
  ScriptedDialogs dialogs;
  ScopedUserDialogs dialogsInUse{dialogs};
  std::vector<std::wstring> errors() const { return dialogs.messageTexts(); }
};

}  // namespace orvane::testing
