#include "analysis/streams/interval_recognizer.h"

#include <algorithm>

#include "platform/oleaut/conversion.h"

namespace orvane {

void sequence_builder::link(std::int32_t a, std::int32_t b) {
  node& n = nodes_[a];
  n.successors.insert(b);
  n.predecessor = kNoPredecessor;
  n.visited = false;
}

sequence_builder::path_record sequence_builder::walkFrom(std::int32_t start, node& first) {
  path_record record{start, start, kNoPredecessor, 1};
  struct frame {
    std::int32_t id;
    node* n;
    std::set<std::int32_t>::const_iterator next;
  };
  std::vector<frame> stack;
  const auto enter = [&](std::int32_t id, node& n, std::int32_t parent) {
    stack.push_back(frame{id, &n, n.successors.begin()});
    const auto depth = static_cast<std::int32_t>(stack.size());
    if (record.length < depth) {
      record.end = id;
      record.length = depth;
      record.predecessorOfEnd = parent;
    }
    n.visited = true;
  };

  enter(start, first, kNoPredecessor);
  while (!stack.empty()) {
    frame& top = stack.back();
    if (top.next == top.n->successors.end()) {
      stack.pop_back();
      continue;
    }
    const std::int32_t s = *top.next++;
    node* child;
    if (const auto found = nodes_.find(s); found != nodes_.end()) {
      child = &found->second;
    } else {
      child = &leaf_;
      leaf_.visited = false;
    }
    if (!child->visited) {
      const std::int32_t parent = top.id;  // top is invalidated by the push
      child->predecessor = parent;
      enter(s, *child, parent);
    }
  }
  return record;
}

std::vector<std::vector<std::int32_t>> sequence_builder::finish() {
  std::vector<path_record> records;
  for (auto& [id, n] : nodes_) {
    if (!n.visited) records.push_back(walkFrom(id, n));
  }
  std::vector<std::vector<std::int32_t>> output;
  for (const path_record& record : records) {
    if (record.length < 2) continue;
    std::vector<std::int32_t> sequence(static_cast<std::size_t>(record.length));
    std::size_t k = sequence.size() - 1;
    sequence[k] = record.end;
    sequence[--k] = record.predecessorOfEnd;
    while (k > 0) {
      sequence[k - 1] = nodes_.at(sequence[k]).predecessor;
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
  if (count < shortestSequenceLength_) return true;

  std::vector<std::vector<std::int32_t>> sequences = builder.finish();
  std::stable_sort(sequences.begin(), sequences.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (const auto& sequence : sequences) sink.on_sequence(sequence);
  return true;
}

}  // namespace orvane
