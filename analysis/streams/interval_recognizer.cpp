#include "analysis/streams/interval_recognizer.h"

#include <algorithm>
#include <stdexcept>

#include "platform/oleaut/conversion.h"

namespace orvane {

void sequence_builder::link(std::int32_t a, std::int32_t b) { links_.emplace_back(a, b); }

sequence_builder::node* sequence_builder::find(std::int32_t id) {
  const auto found = std::lower_bound(nodes_.begin(), nodes_.end(), id,
                                      [](const node& n, std::int32_t wanted) { return n.id < wanted; });
  return found != nodes_.end() && found->id == id ? &*found : nullptr;
}

sequence_builder::path_record sequence_builder::walkFrom(node& first) {
  path_record record{first.id, first.id, kNoPredecessor, 1};
  struct frame {
    node* n;
    std::uint32_t next;
  };
  std::vector<frame> stack;
  const auto enter = [&](node& n, std::int32_t id, std::int32_t parent) {
    stack.push_back(frame{&n, n.firstSuccessor});
    const auto depth = static_cast<std::int32_t>(stack.size());
    if (record.length < depth) {
      record.end = id;
      record.length = depth;
      record.predecessorOfEnd = parent;
    }
    n.visited = true;
  };

  enter(first, first.id, kNoPredecessor);
  while (!stack.empty()) {
    frame& top = stack.back();
    if (top.next == top.n->endSuccessor) {
      stack.pop_back();
      continue;
    }
    const std::int32_t s = successors_[top.next++];
    node* child = find(s);
    if (child == nullptr) {
      child = &leaf_;
      leaf_.visited = false;
    }
    if (!child->visited) {
      const std::int32_t parent = top.n->id;  // top is invalidated by the push
      child->predecessor = parent;
      enter(*child, s, parent);
    }
  }
  return record;
}

std::vector<std::vector<std::int32_t>> sequence_builder::finish() {
  std::sort(links_.begin(), links_.end());
  links_.erase(std::unique(links_.begin(), links_.end()), links_.end());
  nodes_.clear();
  successors_.clear();
  successors_.reserve(links_.size());
  for (const auto& [a, b] : links_) {
    if (nodes_.empty() || nodes_.back().id != a) {
      const auto at = static_cast<std::uint32_t>(successors_.size());
      nodes_.push_back(node{a, at, at});
    }
    successors_.push_back(b);
    nodes_.back().endSuccessor = static_cast<std::uint32_t>(successors_.size());
  }
  leaf_ = node{};

  std::vector<path_record> records;
  for (node& n : nodes_) {
    if (!n.visited) records.push_back(walkFrom(n));
  }
  std::vector<std::vector<std::int32_t>> output;
  for (const path_record& record : records) {
    if (record.length < 2) continue;
    std::vector<std::int32_t> sequence(static_cast<std::size_t>(record.length));
    std::size_t k = sequence.size() - 1;
    sequence[k] = record.end;
    sequence[--k] = record.predecessorOfEnd;
    while (k > 0) {
      const node* on = find(sequence[k]);
      if (on == nullptr) throw std::out_of_range("A sequence passes an event without links");
      sequence[k - 1] = on->predecessor;
      --k;
    }
    output.push_back(std::move(sequence));
  }
  return output;
}

interval_recognizer::interval_recognizer(std::wstring firstIdColumn, std::wstring secondIdColumn,
                                         std::wstring distanceColumn,
                                         std::int32_t shortestSequenceLength)
    : firstIdColumn_(std::move(firstIdColumn)),
      secondIdColumn_(std::move(secondIdColumn)),
      distanceColumn_(std::move(distanceColumn)),
      shortestSequenceLength_(shortestSequenceLength) {}

bool interval_recognizer::step(DataSource& intervals, callback& sink) {
  if (auto* table = dynamic_cast<IntervalTableSource*>(&intervals)) return stepTable(*table, sink);
  if (intervals.atEof()) return false;
  const Variant key = intervals.getValue(distanceColumn_);
  std::int64_t count = 0;
  sequence_builder builder;
  while (!intervals.atEof()) {
    if (!(intervals.getValue(distanceColumn_) == key)) break;
    builder.link(toInt32(intervals.getValue(firstIdColumn_)),
                 toInt32(intervals.getValue(secondIdColumn_)));
    ++count;
    intervals.moveNext(false);
  }
  report(builder, count, sink);
  return true;
}

bool interval_recognizer::stepTable(IntervalTableSource& intervals, callback& sink) {
  if (intervals.atEof()) return false;
  // The columns as the table's getValue names them: "firstID", "SecondID", any other Distance.
  const auto field = [](const std::wstring& name) {
    return name == L"firstID" ? &IntervalInfo::firstID : name == L"SecondID" ? &IntervalInfo::SecondID
                                                                              : &IntervalInfo::Distance;
  };
  const auto first = field(firstIdColumn_), second = field(secondIdColumn_), distance = field(distanceColumn_);
  const std::int32_t key = intervals.row().*distance;
  std::int64_t count = 0;
  sequence_builder builder;
  while (!intervals.atEof()) {
    const IntervalInfo& row = intervals.row();
    if (row.*distance != key) break;
    builder.link(row.*first, row.*second);
    ++count;
    intervals.moveNext(false);
  }
  report(builder, count, sink);
  return true;
}

void interval_recognizer::report(sequence_builder& builder, std::int64_t count, callback& sink) const {
  if (count < shortestSequenceLength_) return;
  std::vector<std::vector<std::int32_t>> sequences = builder.finish();
  std::stable_sort(sequences.begin(), sequences.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (const auto& sequence : sequences) sink.on_sequence(sequence);
}

}  // namespace orvane
