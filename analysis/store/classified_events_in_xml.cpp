/*
 * Records each classified event as XML under a target node, after the base collection has counted
 * it. add builds the event's element in a scratch document first. It writes the membership, then
 * every row's model-column and raw-column cells, then the verdict's variety and the cells that
 * explain it. Only the finished element is copied into the target.
 */
#include "analysis/store/classified_events_in_xml.h"

#include "analysis/engine/compiled_event.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/filter/event_rule.h"
#include "platform/xml/xml_element.h"

namespace orvane {

void ClassifiedEventsInXML::add(const EventAccessor& event, float membership, const TopmostResult* verdict,
                                const EventCoordinates& coordinates, const float* impacts) {
  // The base add runs first, so the event stays counted even when building the XML below throws.
  ClassifiedEventCollection::add(event, membership, verdict, coordinates, impacts);
  // Built beside the document and appended whole, so a failure leaves no half event.
  pugi::xml_document scratch;
  XmlElement classified(scratch.append_child("ClassifiedEvent"));
  classified.ensureAttribute(L"membership").setFloat(membership);
  XmlNode sequence = appendChildElement(classified.node(), L"Sequence");
  const CompiledEvent& compiled = event.event();
  const RawColumnSet* raw = event.rawColumns();
  // A missing raw column set counts as zero raw columns, so each row then holds only model
  // columns.
  const std::int32_t rawCount = raw ? raw->size() : 0;
  for (std::int32_t r = 0; r < event.rowCount(); ++r) {
    XmlElement row(appendChildElement(sequence, L"SequenceElement"));
    row.ensureAttribute(L"indexInSequence").setLong(r);
    for (std::int32_t c = 0; c < event.columnCount(); ++c) {
      XmlElement column(appendChildElement(row.node(), L"Column"));
      column.ensureAttribute(L"ModelColumn").setBool(true);
      column.ensureAttribute(L"Name").setString(event.columnName(c));
      column.ensureAttribute(L"Value").setVariant(event.value(r, c));
      column.ensureAttribute(L"ValueIndex").setFloat(compiled.values(r)[c]);
      column.ensureAttribute(L"CompiledValue").setFloat(compiled.compiledValues(r)[c]);
    }
    for (std::int32_t k = 0; k < rawCount; ++k) {
      XmlElement column(appendChildElement(row.node(), L"Column"));
      column.ensureAttribute(L"ModelColumn").setBool(false);
      column.ensureAttribute(L"Name").setString(raw->column(k).name);
      column.ensureAttribute(L"Value").setVariant(event.rawValue(r, k));
      // Raw stored values go out as double, while model ValueIndex is float, and raw cells get no
      // CompiledValue attribute.
      column.ensureAttribute(L"ValueIndex").setDouble(compiled.rawValues(r)[k]);
    }
  }
  XmlElement topmost(appendChildElement(classified.node(), L"TopmostImpacts"));
  // Verdicts are matched by address against the collection's shared verdict objects, and these
  // checks come before the precedent and rule checks. A shared verdict therefore never gets a rule
  // or precedent variety, whatever it carries.
  if (verdict == &typicalEventVerdict) {
    topmost.ensureAttribute(L"Variety").setString(names.typicalEvent);
  } else if (verdict == &basisEventVerdict || verdict == &standardEventVerdict) {
    topmost.ensureAttribute(L"Variety").setString(names.basisEvent);
  } else if (verdict && verdict->precedent) {
    topmost.ensureAttribute(L"Variety").setString(names.reclassifiedEvent);
  } else if (verdict && verdict->rule) {
    // The rule's name is appended straight after the prefix, with no separator added here.
    topmost.ensureAttribute(L"Variety").setString(names.classifiedByRule + verdict->rule->name);
  }
  // A null verdict still leaves an empty TopmostImpacts element, with no Variety.
  if (verdict) {
    for (const TopmostEntry& entry : verdict->entries) {
      XmlElement column(appendChildElement(topmost.node(), L"Column"));
      // An entry without a column writes an empty Column attribute rather than skipping the cell.
      column.ensureAttribute(L"Column").setString(entry.column ? entry.column->name : std::wstring());
      column.ensureAttribute(L"indexInSequence").setLong(entry.row);
      column.ensureAttribute(L"Impact").setFloat(entry.share);
    }
  }
  // The target receives a copy of the finished element; the scratch document and its original die
  // on return.
  target_.append_copy(classified.node());
}

}  // namespace orvane
