/*
 * Saves filter trees and rules as XML and reads them back. Saving walks the tree with a visitor
 * that appends one element per clause, entering a group's element when the group opens and leaving
 * it when it closes. writeWhole builds everything in a scratch document and copies it only after
 * the whole write succeeded. Loading recurses through loadClause, which binds each condition's
 * column through the binder and returns an empty pointer for the whole filter as soon as any part
 * fails.
 */
#include "analysis/filter/filter_xml.h"

#include <stdexcept>
#include <vector>

#include "platform/xml/variant_element.h"
#include "platform/xml/xml_element.h"

namespace orvane {
namespace {

const wchar_t* const kClause = L"EventFilterClause";

class FilterInXMLSaveVisitor final : public EventFilterVisitor {
 public:
  explicit FilterInXMLSaveVisitor(XmlNode target) : current_(target) {}

  bool visitCondition(const FilterConditionRef& ref, bool negated) override {
    const FilterCondition& c = ref.condition;
    XmlElement e(appendChildElement(current_, kClause));
    e.ensureAttribute(L"type").setString(L"condition");
    e.ensureAttribute(L"isNegative").setBool(negated);
    e.ensureAttribute(L"isRawData").setBool(c.isRawData);
    e.ensureAttribute(L"offsetInSequence").setLong(c.offsetInSequence);
    e.ensureAttribute(L"columnName").setString(c.columnName);
    e.ensureAttribute(L"variantComparer").setComparisonOperation(ref.code);
    writeVariantElement(e.node(), L"Argument", c.argument, true);
    return true;
  }

  // Each grouping is visited twice, opening and closing; the stack holds the parent element that
  // closing returns to, so the visits must pair up.
  bool visitGrouping(int op, bool negated, bool opening) override {
    if (!opening) {
      current_ = stack_.back();
      stack_.pop_back();
      return true;
    }
    XmlElement e(appendChildElement(current_, kClause));
    stack_.push_back(current_);
    current_ = e.node();
    const bool notGroup = op == kFilterNotAnd || op == kFilterNotOr;
    e.ensureAttribute(L"type").setString(L"group");
    // NOT-AND and NOT-OR are written as "and" or "or" with the flag inverted: a negated NOT-AND
    // (true != true) writes false, which reads back as a plain AND.
    e.ensureAttribute(L"isNegative").setBool(negated != notGroup);
    e.ensureAttribute(L"groupingOp").setString(op == kFilterAnd || op == kFilterNotAnd ? L"and" : L"or");
    return true;
  }

 private:
  XmlNode current_;
  std::vector<XmlNode> stack_;
};

// Everything is written into a scratch document first and copied when it is complete, so a
// value that cannot be stored leaves the target as it was.
template <typename Write>
void writeWhole(XmlNode target, bool replaceChildren, Write write) {
  pugi::xml_document scratch;
  XmlNode holder = scratch.append_child("holder");
  write(holder);
  if (replaceChildren) removeAllChildren(target);
  for (XmlNode child : holder.children()) target.append_copy(child);
}

EventFilterClausePtr loadClause(const XmlNode& node, const FilterColumnBinder& binder, int depth) {
  // The root is depth 0, so levels 0 through kMaxFilterXmlDepth are read and one level deeper
  // throws.
  if (depth > kMaxFilterXmlDepth) throw std::runtime_error("The filter is nested too deeply to be read");
  const XmlElement e(node);
  if (e.attribute(L"type").getString() == L"condition") {
    const bool isRawData = e.attribute(L"isRawData").getBool();
    const std::int32_t offset = e.attribute(L"offsetInSequence").getLong();
    const std::wstring name = e.attribute(L"columnName").getString();
    std::int32_t index = -1;
    // A raw condition is bound only when the binder has raw columns; otherwise it keeps index -1
    // and still loads. An unknown model name, or a raw name missing from a given set, makes the
    // whole filter empty.
    if (isRawData) {
      if (binder.hasRawColumns()) {
        index = binder.rawColumnIndex(name);
        if (index < 0) return {};
      }
    } else {
      index = binder.modelColumnIndex(name);
      if (index < 0) return {};
    }
    Variant argument;
    readVariantElement(node, L"Argument", argument);
    const std::int32_t op = e.attribute(L"variantComparer").getComparisonOperation();
    EventFilterClausePtr clause =
        makeConditionClause(op, FilterCondition{isRawData, offset, index, name, std::move(argument)});
    clause->setNegated(e.readBool(L"isNegative", false));
    return clause;
  }
  const std::wstring groupingOp = e.attribute(L"groupingOp").getString();
  const bool isNegative = e.attribute(L"isNegative").getBool();
  int op;
  // Only the first letter decides, in either case, and the negation is folded into the operator:
  // groupingOp "or" with isNegative true gives kFilterNotOr.
  const wchar_t first = groupingOp.empty() ? L'\0' : groupingOp[0];
  if (first == L'a' || first == L'A') {
    op = isNegative ? kFilterNotAnd : kFilterAnd;
  } else if (first == L'o' || first == L'O') {
    op = isNegative ? kFilterNotOr : kFilterOr;
  } else {
    return {};
  }
  EventFilterClausePtr group = makeGroupingClause(op);
  auto* children = dynamic_cast<EventFilterGroupingBase*>(group.get());
  for (XmlNode child : node.children()) {
    if (child.type() != pugi::node_element || std::string(child.name()) != "EventFilterClause") continue;
    EventFilterClausePtr loaded = loadClause(child, binder, depth + 1);
    // One child that fails to bind empties this group and, through the recursion, the whole
    // filter.
    if (!loaded) return {};
    children->add(std::move(loaded));
  }
  return group;
}

}  // namespace

void saveEventFilterClause(XmlNode element, const EventFilterClausePtr& filter) {
  if (!filter) throw std::invalid_argument("An empty filter has no XML form");
  writeWhole(element, false, [&](XmlNode holder) {
    FilterInXMLSaveVisitor visitor(holder);
    filter->accept(visitor);
  });
}

EventFilterClausePtr loadEventFilterClause(const XmlNode& element, const FilterColumnBinder& binder) {
  return loadClause(element, binder, 0);
}

void saveEventRule(XmlNode element, const EventRule& rule) {
  if (!rule.filter) throw std::invalid_argument("A rule without a filter has no XML form");
  // The filter is checked before the element changes.
  pugi::xml_document scratch;
  XmlNode holder = scratch.append_child("holder");
  // The filter goes into a scratch holder before element changes, so an empty or unstorable filter
  // throws with element untouched; it then becomes element's last child.
  saveEventFilterClause(holder, rule.filter);
  XmlElement e(element);
  e.ensureAttribute(L"name").setString(rule.name);
  e.ensureAttribute(L"membership").setFloat(rule.membership);
  e.ensureAttribute(L"disabled").setBool(rule.disabled);
  element.append_copy(holder.first_child());
}

void saveEventRules(XmlNode element, const EventRuleList& rules) {
  // Rules without a filter are skipped. Because the rules are written into the holder first, a
  // throw leaves element with its old children.
  writeWhole(element, true, [&](XmlNode holder) {
    for (std::size_t i = 0; i < rules.size(); ++i) {
      const EventRule& rule = rules.at(i);
      if (rule.filter) saveEventRule(appendChildElement(holder, L"EventRule"), rule);
    }
  });
}

bool loadEventRule(const XmlNode& element, const FilterColumnBinder& binder, EventRule& rule) {
  const XmlElement e(element);
  EventRule loaded;
  loaded.name = e.attribute(L"name").getString();
  loaded.membership = e.attribute(L"membership").getFloat();
  loaded.disabled = e.attribute(L"disabled").getBool();
  loaded.filter = loadEventFilterClause(requireChildElement(element, kClause), binder);
  if (!loaded.filter) return false;
  // The rule is read into a fresh object and swapped in only when its filter bound, so an empty
  // filter or a throw leaves the caller's rule as it was.
  rule.swap(loaded);
  return true;
}

std::int32_t loadEventRules(const XmlNode& element, const FilterColumnBinder& binder, EventRuleList& rules) {
  const std::vector<XmlNode> found = descendantElements(element, L"EventRule");
  std::vector<EventRule> loaded;
  for (const XmlNode& node : found) {
    EventRule rule;
    if (loadEventRule(node, binder, rule)) loaded.push_back(std::move(rule));
  }
  // Every rule is loaded before any is inserted, so a throw appends nothing. The count is of
  // elements found: three elements with one unbound filter return 3 and append 2.
  for (const EventRule& rule : loaded) rules.insert(rule, rules.size());
  return static_cast<std::int32_t>(found.size());
}

}  // namespace orvane
