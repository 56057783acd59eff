#include "analysis/streams/interval_recognizer.h"

#include <algorithm>

#include "platform/oleaut/conversion.h"

namespace orvane {

namespace {

// The first of the ascending nodes whose id is not below id, searched outwards from the answer
// for the previous successor: the successors of consecutive events mostly rise with them, so
// the answer is usually a step or two away, and never more than a binary search's work.
template <typename Node>
std::size_t lowerBoundNear(const std::vector<Node>& nodes, std::int32_t id, std::size_t hint) {
  const auto below = [](const Node& n, std::int32_t wanted) { return n.id < wanted; };
  if (nodes[hint].id == id) return hint;
  if (hint + 1 < nodes.size() && nodes[hint + 1].id == id) return hint + 1;
  std::size_t from = 0, to = 0;  // the answer lies in [from, to]
  if (nodes[hint].id < id) {
    std::size_t reach = 1;
    while (hint + reach < nodes.size() && nodes[hint + reach].id < id) reach *= 2;
    from = hint + reach / 2 + 1;
    to = std::min(hint + reach, nodes.size());
  } else {
    std::size_t reach = 1;
    while (reach <= hint && nodes[hint - reach].id >= id) reach *= 2;
    from = reach > hint ? 0 : hint - reach + 1;
    to = hint - reach / 2;
  }
  return static_cast<std::size_t>(
      std::lower_bound(nodes.begin() + static_cast<std::ptrdiff_t>(from),
                       nodes.begin() + static_cast<std::ptrdiff_t>(to), id, below) -
      nodes.begin());
}

}  // namespace

void sequence_builder::link(std::int32_t a, std::int32_t b) { links_.emplace_back(a, b); }

void sequence_builder::layOutNodes() {
  // From the sorted table the links of a period come in order already.
  if (!std::is_sorted(links_.begin(), links_.end())) std::sort(links_.begin(), links_.end());
  links_.erase(std::unique(links_.begin(), links_.end()), links_.end());
  nodes_.clear();
  successors_.clear();
  for (const auto& [a, b] : links_) {
    if (nodes_.empty() || nodes_.back().id != a) {
      const auto at = static_cast<std::uint32_t>(successors_.size());
      nodes_.push_back(node{a, at, at});
    }
    successors_.push_back(b);
    nodes_.back().endSuccessor = static_cast<std::uint32_t>(successors_.size());
  }
  links_.clear();
}

void sequence_builder::findSuccessorNodes() {
  successorNodes_.resize(successors_.size());
  std::size_t hint = 0;
  for (std::size_t k = 0; k < successors_.size(); ++k) {
    const std::int32_t id = successors_[k];
    const std::size_t at = lowerBoundNear(nodes_, id, hint);
    const bool found = at < nodes_.size() && nodes_[at].id == id;
    successorNodes_[k] = found ? static_cast<std::uint32_t>(at) : kNoNode;
    hint = std::min(at, nodes_.size() - 1);
  }
}

void sequence_builder::walkFrom(std::uint32_t start) {
  // The deepest event reached: its id, the node the walk came from and its depth.
  std::int32_t endId = nodes_[start].id;
  std::uint32_t endPredecessor = kNoNode;
  std::size_t length = 1;

  stack_.clear();
  nodes_[start].predecessor = kWalkStart;
  stack_.push_back(frame{start, nodes_[start].firstSuccessor});
  while (!stack_.empty()) {
    frame& top = stack_.back();
    if (top.next == nodes_[top.node].endSuccessor) {
      stack_.pop_back();
      continue;
    }
    const std::uint32_t k = top.next++;
    const std::uint32_t parent = top.node;  // top is invalidated by a push
    const std::size_t depth = stack_.size() + 1;
    const std::uint32_t child = successorNodes_[k];
    if (child == kNoNode) {
      // An event without links ends the walk there, however many walks reach it.
      if (length < depth) endId = successors_[k], endPredecessor = parent, length = depth;
      continue;
    }
    node& next = nodes_[child];
    if (next.predecessor != kNoNode) continue;
    next.predecessor = parent;
    stack_.push_back(frame{child, next.firstSuccessor});
    if (length < depth) endId = next.id, endPredecessor = parent, length = depth;
  }
  if (length < 2) return;

  // Back from the deepest event along the nodes the walk came from.
  const std::size_t begin = sequenceIds_.size();
  sequenceIds_.resize(begin + length);
  std::size_t k = begin + length - 1;
  sequenceIds_[k] = endId;
  for (std::uint32_t on = endPredecessor; k > begin; on = nodes_[on].predecessor) {
    sequenceIds_[--k] = nodes_[on].id;
  }
  sequenceEnds_.push_back(sequenceIds_.size());
}

void sequence_builder::walk() {
  sequenceIds_.clear();
  sequenceEnds_.clear();
  layOutNodes();
  findSuccessorNodes();
  for (std::uint32_t n = 0; n < nodes_.size(); ++n) {
    if (nodes_[n].predecessor == kNoNode) walkFrom(n);
  }
}

std::vector<std::vector<std::int32_t>> sequence_builder::finish() {
  walk();
  std::vector<std::vector<std::int32_t>> output;
  output.reserve(sequenceCount());
  for (std::size_t k = 0; k < sequenceCount(); ++k) {
    const auto ids = sequence(k);
    output.emplace_back(ids.begin(), ids.end());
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
  builder_.dropLinks();
  if (auto* table = dynamic_cast<IntervalTableSource*>(&intervals)) return stepTable(*table, sink);
  if (intervals.atEof()) return false;
  const Variant key = intervals.getValue(distanceColumn_);
  std::int64_t count = 0;
  while (!intervals.atEof()) {
    if (!(intervals.getValue(distanceColumn_) == key)) break;
    builder_.link(toInt32(intervals.getValue(firstIdColumn_)),
                  toInt32(intervals.getValue(secondIdColumn_)));
    ++count;
    intervals.moveNext(false);
  }
  report(count, sink);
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
  const std::span<const IntervalInfo> rows = intervals.remaining();
  const std::int32_t key = rows.front().*distance;
  std::size_t count = 0;
  for (; count < rows.size() && rows[count].*distance == key; ++count) {
    builder_.link(rows[count].*first, rows[count].*second);
  }
  intervals.advance(count);
  report(static_cast<std::int64_t>(count), sink);
  return true;
}

void interval_recognizer::report(std::int64_t count, callback& sink) {
  if (count < shortestSequenceLength_) {
    builder_.dropLinks();
    return;
  }
  builder_.walk();
  // Longest first, equal lengths in the order of their walks: counted by length, as a period
  // of jittered gaps has thousands of short sequences.
  const std::size_t sequences = builder_.sequenceCount();
  std::size_t longest = 0;
  for (std::size_t k = 0; k < sequences; ++k) longest = std::max(longest, builder_.sequence(k).size());
  lengthStarts_.assign(longest + 2, 0);
  for (std::size_t k = 0; k < sequences; ++k) ++lengthStarts_[longest - builder_.sequence(k).size() + 1];
  for (std::size_t l = 1; l < lengthStarts_.size(); ++l) lengthStarts_[l] += lengthStarts_[l - 1];
  reportOrder_.resize(sequences);
  for (std::size_t k = 0; k < sequences; ++k) {
    reportOrder_[lengthStarts_[longest - builder_.sequence(k).size()]++] = k;
  }
  for (const std::size_t k : reportOrder_) {
    const auto ids = builder_.sequence(k);
    reported_.assign(ids.begin(), ids.end());
    sink.on_sequence(reported_);
  }
}

}  // namespace orvane
