// XmlSerializer: the trained-cluster sections.
#include <cmath>
#include <cwchar>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "analysis/engine/event_accessor.h"
#include "analysis/engine/topmost_result.h"
#include "analysis/store/classified_events_in_xml.h"
#include "analysis/store/dictionary_xml.h"
#include "analysis/store/xml_serializer.h"
#include "platform/oleaut/utf8.h"
#include "platform/xml/variant_element.h"
#include "platform/xml/xml_element.h"
#include "platform/xml/xml_text.h"

namespace orvane {
namespace {

// Rows times columns of a stored event, refused when it cannot be a real event (so a damaged
// length cannot make the loader allocate gigabytes).
std::size_t cellCount(std::int32_t rows, std::int32_t width, const char* what, std::size_t position) {
  // The product is taken in 64 bits so two large 32-bit counts cannot wrap. The limit is 2^28 =
  // 268,435,456 cells, so 70,000 rows of 4,000 values (280,000,000) are refused. A negative rows
  // or width is refused as well.
  constexpr std::int64_t kMaxCells = std::int64_t{1} << 28;
  if (rows < 0 || width < 0 || std::int64_t{rows} * width > kMaxCells)
    throw std::runtime_error(std::string(what) + " " + std::to_string(position + 1) + " has an impossible size (" +
                             std::to_string(rows) + " rows of " + std::to_string(width) + " values)");
  // Both counts are known to be non-negative and their product small here, so the casts and the
  // multiplication cannot wrap.
  return static_cast<std::size_t>(rows) * static_cast<std::size_t>(width);
}

// Refuses a count of values that the stored arrays cannot hold, before room for it is made: a
// few hundred bytes of document must not make the loader allocate and zero gigabytes.
void requirePresent(const XmlElement& e, std::initializer_list<const wchar_t*> arrays, std::size_t cells,
                    const char* what, std::size_t position) {
  // Each named array is checked against the claimed count of float values before the caller
  // resizes anything. One short array refuses the whole element.
  for (const wchar_t* name : arrays)
    if (!e.mayHoldArray(name, cells, sizeof(float)))
      throw std::runtime_error(std::string(what) + " " + std::to_string(position + 1) + " claims " +
                               std::to_string(cells) + " values, more than its '" + toUtf8(name) + "' holds");
}

// Only a shortfall is refused. A vector longer than n passes, and the saves write only its first n
// entries.
void requireCount(const std::vector<float>& v, std::size_t n, const char* name) {
  if (v.size() < n)
    throw std::invalid_argument(std::string("The basis events need ") + std::to_string(n) + " " + name + ", not " +
                                std::to_string(v.size()));
}

// A basis event is a training event, so each of its discrete values is an entry of its
// column's dictionary; one that is not would fail (or read outside the dictionary) wherever
// the event is shown or classified against, so the section is refused when it is read.
void requireDictionaryEntries(const CompiledEvent& event, const ModelStatistics& statistics, std::size_t position) {
  // Row r is indexed by statistics column c, so the event's width must match statistics.size().
  // loadBasisEventsList makes its events that wide for this reason.
  for (std::int32_t r = 0; r < event.rowCount(); ++r) {
    for (std::size_t c = 0; c < statistics.size(); ++c) {
      const ColumnStatistics& column = statistics[c];
      // Continuous columns and entries without a definition have no dictionary to check.
      if (!column.column || !column.column->isDiscrete()) continue;
      // The stored float is truncated toward zero before the range test. With a dictionary of 4
      // entries, 3.0 and 3.9 pass but 4.0 is refused.
      const double index = std::trunc(static_cast<double>(event.values(r)[c]));
      // The test is written negated so that a NaN value, for which both comparisons are false, is
      // refused too.
      if (!(index >= 0.0 && index < static_cast<double>(column.dictionary.size())))
        throw std::runtime_error("Basis event " + std::to_string(position + 1) + " holds a value of column '" +
                                 toUtf8(column.column->name) + "' that its dictionary does not have (row " +
                                 std::to_string(r + 1) + ")");
    }
  }
}

// Chart 2 becomes "Properties3D_2", so each chart's view has its own child of the root.
std::wstring chartElementName(std::int32_t chart) { return L"Properties3D_" + std::to_wstring(chart); }

}  // namespace

// Every entry is validated before the document is touched, so a refusal leaves the stored section
// as it was.
void XmlSerializer::saveModelStatistics(const ModelStatistics& statistics) {
  for (std::size_t c = 0; c < statistics.size(); ++c) {
    const ColumnStatistics& s = statistics[c];
    if (!s.column) throw std::invalid_argument("Column statistics without their column definition cannot be saved");
    // A plain discrete column needs one probability per dictionary entry plus one more. A 5-entry
    // dictionary needs at least 6 floats, and exactly 6 are written below.
    if (s.column->isDiscrete() && !s.column->useSmartStrings &&
        s.probabilities.size() < static_cast<std::size_t>(s.dictionary.size()) + 1)
      throw std::invalid_argument("The statistics of column '" + toUtf8(s.column->name) + "' are not finalised");
  }
  XmlElement section(ensureChildElement(root(), L"ModelStatistics"));
  // Old ColumnStatistics children are dropped, while the section element itself and its place
  // under the root are kept.
  removeAllChildren(section.node());
  section.ensureAttribute(L"longestSequence").setLong(statistics.longestSequence);
  // Elements are written in column order. loadModelStatistics pairs them with columns by position,
  // not by columnName.
  for (const ColumnStatistics& s : statistics) {
    const ColumnDefinition& d = *s.column;
    XmlElement e(appendChildElement(section.node(), L"ColumnStatistics"));
    e.ensureAttribute(L"columnName").setString(d.name);
    if (!d.isDiscrete()) {
      e.ensureAttribute(L"N").setLong(s.N);
      e.ensureAttribute(L"sigma").setFloat(s.sigma);
      // The sums are kept in double: written exactly, so a model trained further starts from
      // the same figures.
      e.ensureAttribute(L"sum").setUtf8(shortestDoubleText(s.sum));
      e.ensureAttribute(L"sumOfSquares").setUtf8(shortestDoubleText(s.sumOfSquares));
      e.ensureAttribute(L"weightDivSigma").setFloat(s.weightDivSigma);
      continue;
    }
    // The dictionary is written for every discrete column, with or without smart strings.
    writeValueDictionary(e.node(), L"Dictionary", s.dictionary);
    if (d.useSmartStrings) {
      const StringMatrix* matrix = s.stringStatistics.matrix();
      e.ensureAttribute(L"weighDivNColumns").setFloat(s.stringStatistics.weighDivNColumns);
      // Without a matrix, a 12-entry dictionary is written as a 12 by 12 matrix size.
      e.ensureAttribute(L"StringMatrixWidth").setLong(matrix ? matrix->width() : s.dictionary.size());
      e.ensureAttribute(L"StringMatrixHeight").setLong(matrix ? matrix->height() : s.dictionary.size());
    } else {
      // The count comes from the dictionary, not from probabilities.size(). Any probabilities
      // beyond dictionary size + 1 are not written.
      e.writeFloatArray(L"probabilities", s.probabilities.data(), static_cast<std::size_t>(s.dictionary.size()) + 1);
      e.ensureAttribute(L"weightDivNStates2").setFloat(s.weightDivNStates2);
    }
  }
}

void XmlSerializer::loadModelStatistics(const ModelColumns& columns, ModelStatistics& statistics, bool) {
  // Fresh statistics are built from the columns and filled in aside. The caller's record changes
  // only through the swap at the end, so any throw leaves it untouched.
  ModelStatistics loaded(columns);
  const XmlElement section(requireChildElement(root(), L"ModelStatistics"));
  loaded.longestSequence = section.attribute(L"longestSequence").getLong();
  // ColumnStatistics elements are gathered from any depth under the section, in document order.
  const std::vector<XmlNode> elements = descendantElements(section.node(), L"ColumnStatistics");
  if (elements.size() > loaded.size())
    throw std::runtime_error("The model statistics describe " + std::to_string(elements.size()) +
                             " columns, but the model has " + std::to_string(loaded.size()));
  for (std::size_t c = 0; c < elements.size(); ++c) {
    const XmlElement e(elements[c]);
    // Element c fills column c. The stored columnName is not compared with the definition here.
    ColumnStatistics& s = loaded[c];
    const ColumnDefinition& d = *s.column;
    if (!d.isDiscrete()) {
      s.N = e.attribute(L"N").getLong();
      s.sigma = e.attribute(L"sigma").getFloat();
      s.sum = e.attribute(L"sum").getDouble();
      s.sumOfSquares = e.attribute(L"sumOfSquares").getDouble();
      s.weightDivSigma = e.attribute(L"weightDivSigma").getFloat();
      continue;
    }
    readValueDictionary(e.node(), L"Dictionary", s.dictionary);
    if (d.useSmartStrings) {
      s.stringStatistics.weighDivNColumns = e.attribute(L"weighDivNColumns").getFloat();
      // These two reads keep no value. A missing or non-numeric attribute still fails the load.
      e.attribute(L"StringMatrixWidth").getLong();
      e.attribute(L"StringMatrixHeight").getLong();
    } else {
      // The probability count follows the dictionary just read: a 7-entry dictionary gives 8
      // zeroed floats, which the array read then fills.
      s.probabilities.assign(static_cast<std::size_t>(s.dictionary.size()) + 1, 0.0f);
      e.readFloatArray(L"probabilities", s.probabilities.data(), s.probabilities.size());
      s.weightDivNStates2 = e.attribute(L"weightDivNStates2").getFloat();
    }
  }
  statistics.swap(loaded);
}

void XmlSerializer::saveBasisEventsList(const LearningResults& results, const CompiledEventList& basisEvents,
                                        const ModelStatistics& statistics, const std::vector<float>& xWeights,
                                        const std::vector<float>& yWeights, const std::vector<float>& zWeights) {
  const std::size_t n = basisEvents.size();
  requireCount(results.weights, n, "weights");
  requireCount(results.memberships, n, "memberships");
  requireCount(xWeights, n, "x weights");
  requireCount(yWeights, n, "y weights");
  requireCount(zWeights, n, "z weights");
  // With no events the width is 0. Otherwise every event must match the first one, since each
  // element's cell count uses this single width.
  const std::int32_t w = n ? basisEvents[0].width() : 0;
  for (const CompiledEvent& event : basisEvents)
    if (event.width() != w) throw std::invalid_argument("The basis events do not all have the same width");

  // Written in place (large arrays need the document for their side files); a failure leaves
  // the section partly written, which reaches the file only through a later commit.
  XmlNode list = ensureChildElement(root(), L"BasisEventsList");
  removeAllChildren(list);
  // The description written under each BasisEvent is labelled with these names.
  const StandardTopmostNames names{L"Basis Event", L"Typical Event", L"", L"", L""};
  const RawColumnSet noRawColumns;
  // The description is built from the event and statistics alone, with no raw columns and a
  // default verdict.
  const TopmostResult noVerdict;
  for (std::size_t i = 0; i < n; ++i) {
    const CompiledEvent& event = basisEvents[i];
    XmlElement e(appendChildElement(list, L"BasisEvent"));
    // Ids start at 1, so the event at index 0 is written with id 1.
    e.ensureAttribute(L"id").setLong(static_cast<std::int32_t>(i + 1));
    e.ensureAttribute(L"length").setLong(event.rowCount());
    // For an event with no rows, a null pointer and a count of 0 are passed instead of reaching
    // into an empty event.
    const std::size_t cells = static_cast<std::size_t>(event.rowCount()) * static_cast<std::size_t>(w);
    e.writeFloatArray(L"Values", cells ? event.values(0) : nullptr, cells);
    e.writeFloatArray(L"CompiledValues", cells ? event.compiledValues(0) : nullptr, cells);
    ClassifiedEventsInXML description(e.node(), names);
    description.add(EventAccessor(event, statistics, &noRawColumns), results.memberships[i], &noVerdict,
                    EventCoordinates{}, nullptr);
  }

  // The element is reused if present. Attributes set elsewhere, such as trainingPublication,
  // trainingRun and trainedAt, survive this save, while the attributes below are overwritten.
  XmlElement r(ensureChildElement(root(), L"LearningResults"));
  r.ensureAttribute(L"algorithmType").setLong(results.algorithmType);
  r.ensureAttribute(L"etta").setFloat(results.etta);
  r.ensureAttribute(L"quadraticForm").setFloat(results.quadraticForm);
  r.writeFloatArray(L"weights", results.weights.data(), n);
  r.writeFloatArray(L"memberships", results.memberships.data(), n);
  r.writeFloatArray(L"xweights", xWeights.data(), n);
  r.writeFloatArray(L"yweights", yWeights.data(), n);
  r.writeFloatArray(L"zweights", zWeights.data(), n);
  r.ensureAttribute(L"xcenter").setFloat(results.xcenter);
  r.ensureAttribute(L"ycenter").setFloat(results.ycenter);
  r.ensureAttribute(L"zcenter").setFloat(results.zcenter);
}

void XmlSerializer::loadBasisEventsList(const ModelStatistics& statistics, LearningResults& results,
                                        CompiledEventList& basisEvents) {
  // BasisEvent elements are collected from anywhere under the root. Their count sets n for the
  // events and for every LearningResults array.
  const std::vector<XmlNode> elements = descendantElements(root(), L"BasisEvent");
  const std::size_t n = elements.size();
  // Each event gets one value per statistics column. The stored document records no width for
  // basis events.
  const auto w = static_cast<std::int32_t>(statistics.size());
  CompiledEventList events;
  events.appendEvents(n, w, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const XmlElement e(elements[i]);
    const std::int32_t length = e.attribute(L"length").getLong();
    // The size is vetted before resize below can allocate, and before the arrays are checked for
    // that many values.
    const std::size_t cells = cellCount(length, w, "Basis event", i);
    requirePresent(e, {L"Values", L"CompiledValues"}, cells, "Basis event", i);
    CompiledEvent& event = events[i];
    event.resize(length);
    e.readFloatArray(L"Values", cells ? event.values(0) : nullptr, cells);
    e.readFloatArray(L"CompiledValues", cells ? event.compiledValues(0) : nullptr, cells);
    // Checked after both arrays are read, against the same statistics the caller will use the
    // events with.
    requireDictionaryEntries(event, statistics, i);
  }
  // A missing LearningResults section refuses the whole load after the events are read. Nothing
  // has reached the caller at that point.
  const XmlElement r(requireChildElement(root(), L"LearningResults"));
  LearningResults loaded;
  loaded.algorithmType = r.attribute(L"algorithmType").getLearningAlgorithm();
  loaded.basisEventIndices.resize(n);
  // The indices are the positions 0 to n-1, so three basis events give 0, 1, 2.
  for (std::size_t i = 0; i < n; ++i) loaded.basisEventIndices[i] = static_cast<std::int64_t>(i);
  loaded.etta = r.attribute(L"etta").getFloat();
  loaded.quadraticForm = r.attribute(L"quadraticForm").getFloat();
  loaded.weights.resize(n);
  loaded.memberships.resize(n);
  r.readFloatArray(L"weights", loaded.weights.data(), n);
  r.readFloatArray(L"memberships", loaded.memberships.data(), n);
  loaded.xcenter = r.attribute(L"xcenter").getFloat();
  loaded.ycenter = r.attribute(L"ycenter").getFloat();
  loaded.zcenter = r.attribute(L"zcenter").getFloat();
  loaded.xweights.resize(n);
  loaded.yweights.resize(n);
  loaded.zweights.resize(n);
  r.readFloatArray(L"xweights", loaded.xweights.data(), n);
  r.readFloatArray(L"yweights", loaded.yweights.data(), n);
  r.readFloatArray(L"zweights", loaded.zweights.data(), n);
  // Results and events are handed over only after every read has succeeded.
  results = std::move(loaded);
  basisEvents.swap(events);
}

void XmlSerializer::loadCoordinateWeights(std::vector<float>& x, std::vector<float>& y, std::vector<float>& z) {
  // The expected array length is the number of stored basis events. With none, the three vectors
  // come back empty, as long as LearningResults exists.
  const std::size_t n = descendantElements(root(), L"BasisEvent").size();
  const XmlElement r(requireChildElement(root(), L"LearningResults"));
  std::vector<float> xs(n), ys(n), zs(n);
  r.readFloatArray(L"xweights", xs.data(), n);
  r.readFloatArray(L"yweights", ys.data(), n);
  r.readFloatArray(L"zweights", zs.data(), n);
  x = std::move(xs);
  y = std::move(ys);
  z = std::move(zs);
}

// Unlike basis events, each precedent stores its own width as colNum. Precedents of different
// widths can therefore share the section.
void XmlSerializer::savePrecedents(const PrecedentSet& precedents) {
  XmlNode list = ensureChildElement(root(), L"Precedents");
  removeAllChildren(list);
  for (const Precedent& p : precedents) {
    XmlElement e(appendChildElement(list, L"Precedent"));
    e.ensureAttribute(L"colNum").setLong(p.width());
    e.ensureAttribute(L"length").setLong(p.rowCount());
    const std::size_t cells = static_cast<std::size_t>(p.rowCount()) * static_cast<std::size_t>(p.width());
    e.writeFloatArray(L"Values", cells ? p.values(0) : nullptr, cells);
    e.ensureAttribute(L"membership").setFloat(p.membership);
    e.ensureAttribute(L"includeInTraining").setBool(p.includeInTraining);
    e.ensureAttribute(L"creationTime").setDate(p.creationTime);
    writeVariantList(e.node(), L"LiteralValue", p.literalValues);
  }
}

void XmlSerializer::loadPrecedents(PrecedentSet& precedents) {
  const XmlNode section = childElement(root(), L"Precedents");
  // Precedents are optional: with no section, the caller's set is left as it was and no error is
  // raised.
  if (!section) return;
  // Every element is parsed into this vector first, so a refusal part way through adds nothing to
  // the caller's set.
  std::vector<Precedent> loaded;
  const std::vector<XmlNode> elements = descendantElements(section, L"Precedent");
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const XmlElement e(elements[i]);
    const std::int32_t width = e.attribute(L"colNum").getLong();
    const std::int32_t length = e.attribute(L"length").getLong();
    const double creationTime = e.attribute(L"creationTime").getDate();
    const bool includeInTraining = e.attribute(L"includeInTraining").getBool();
    const float membership = e.attribute(L"membership").getFloat();
    // The size is checked after the scalar attributes are read, so a missing attribute is reported
    // before a bad size.
    const std::size_t cells = cellCount(length, width, "Precedent", i);
    requirePresent(e, {L"Values"}, cells, "Precedent", i);
    Precedent p(width, membership, includeInTraining, creationTime);
    p.resize(length);
    e.readFloatArray(L"Values", cells ? p.values(0) : nullptr, cells);
    readVariantList(e.node(), L"LiteralValue", p.literalValues);
    loaded.push_back(std::move(p));
  }
  // Loaded precedents are added to whatever the set already holds. Nothing in it is cleared here.
  for (Precedent& p : loaded) precedents.insert(std::move(p));
}

void XmlSerializer::saveProperties3D(std::int32_t chart, const Properties3D& v) {
  // Only these twelve attributes are written. Other attributes of an existing chart element are
  // left in place.
  XmlElement e(ensureChildElement(root(), chartElementName(chart)));
  e.ensureAttribute(L"xCenter").setDouble(v.xCenter);
  e.ensureAttribute(L"yCenter").setDouble(v.yCenter);
  e.ensureAttribute(L"zCenter").setDouble(v.zCenter);
  e.ensureAttribute(L"xAngle").setLong(v.xAngle);
  e.ensureAttribute(L"yAngle").setLong(v.yAngle);
  e.ensureAttribute(L"zAngle").setLong(v.zAngle);
  e.ensureAttribute(L"HorAuto").setLong(v.HorAuto);
  e.ensureAttribute(L"left").setLong(v.left);
  e.ensureAttribute(L"right").setLong(v.right);
  e.ensureAttribute(L"VerAuto").setLong(v.VerAuto);
  e.ensureAttribute(L"top").setLong(v.top);
  e.ensureAttribute(L"bottom").setLong(v.bottom);
}

void XmlSerializer::loadProperties3D(std::int32_t chart, Properties3D& view) {
  const XmlElement e(requireChildElement(root(), chartElementName(chart)));
  // The view is read into a local copy, so a missing attribute leaves the caller's view unchanged.
  Properties3D v;
  v.xCenter = e.attribute(L"xCenter").getDouble();
  v.yCenter = e.attribute(L"yCenter").getDouble();
  v.zCenter = e.attribute(L"zCenter").getDouble();
  v.xAngle = e.attribute(L"xAngle").getLong();
  v.yAngle = e.attribute(L"yAngle").getLong();
  v.zAngle = e.attribute(L"zAngle").getLong();
  v.HorAuto = e.attribute(L"HorAuto").getLong();
  v.left = e.attribute(L"left").getLong();
  v.right = e.attribute(L"right").getLong();
  v.VerAuto = e.attribute(L"VerAuto").getLong();
  v.top = e.attribute(L"top").getLong();
  v.bottom = e.attribute(L"bottom").getLong();
  view = v;
}

// This tests only whether the element exists, not whether its arrays are complete.
bool XmlSerializer::hasLearningResults() { return static_cast<bool>(childElement(root(), L"LearningResults")); }

void XmlSerializer::saveTrainingPublication(const std::wstring& mark) {
  // A publication can only be recorded once LearningResults exists. Otherwise the required lookup
  // fails.
  XmlElement results(requireChildElement(root(), L"LearningResults"));
  // An empty mark removes the attribute, which loadTrainingPublication then reads back as an empty
  // string.
  if (mark.empty())
    results.removeAttribute(L"trainingPublication");
  else
    results.ensureAttribute(L"trainingPublication").setString(mark);
}

std::wstring XmlSerializer::loadTrainingPublication() {
  const XmlNode results = childElement(root(), L"LearningResults");
  // No results section and no attribute both give the same empty mark.
  if (!results) return {};
  const XmlElement e(results);
  return e.isAttributeMissing(L"trainingPublication") ? std::wstring() : e.attribute(L"trainingPublication").getString();
}

void XmlSerializer::saveTrainingStamp(const TrainingStamp& stamp) {
  XmlElement results(requireChildElement(root(), L"LearningResults"));
  // An empty run clears both attributes together, so the time is never kept without a run.
  if (stamp.run.empty()) {
    results.removeAttribute(L"trainingRun");
    results.removeAttribute(L"trainedAt");
    return;
  }
  results.ensureAttribute(L"trainingRun").setString(stamp.run);
  // The time is stored as decimal text, for example 42 as "42".
  results.ensureAttribute(L"trainedAt").setString(std::to_wstring(stamp.at));
}

TrainingStamp XmlSerializer::loadTrainingStamp() {
  TrainingStamp stamp;
  const XmlNode results = childElement(root(), L"LearningResults");
  if (!results) return stamp;
  const XmlElement e(results);
  // Without a run, the default stamp is returned even if trainedAt is present.
  if (e.isAttributeMissing(L"trainingRun")) return stamp;
  stamp.run = e.attribute(L"trainingRun").getString();
  if (!e.isAttributeMissing(L"trainedAt")) {
    // A time that does not read leaves the stamp without one: the run still tells the baseline.
    const std::wstring at = e.attribute(L"trainedAt").getString();
    wchar_t* end = nullptr;
    const long long seconds = std::wcstoll(at.c_str(), &end, 10);
    // The whole text must parse. "42" gives 42, while "42x" leaves end at 'x' and keeps the
    // default time. The empty check refuses text with no digits.
    if (!at.empty() && end && *end == L'\0') stamp.at = seconds;
  }
  return stamp;
}

void XmlSerializer::clearLearningResults() {
  // Both sections go together. Afterwards hasLearningResults is false and the training stamp and
  // publication are gone, since they are attributes of LearningResults. loadBasisEventsList and
  // loadCoordinateWeights then fail on the missing section.
  removeChildElement(root(), L"BasisEventsList");
  removeChildElement(root(), L"LearningResults");
}

}  // namespace orvane
