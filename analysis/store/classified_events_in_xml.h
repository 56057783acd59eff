// ClassifiedEventsInXML: the sink of classified events that writes each event it receives as a
// "ClassifiedEvent" element appended to a target element: its membership, every row with the
// decoded, stored and compiled value of every model column and the decoded and stored value of
// every raw column, and its verdict with the cells that explain it. The model serializer
// describes each basis event this way.
//
//   <ClassifiedEvent membership>
//     <Sequence><SequenceElement indexInSequence>
//       <Column ModelColumn="True" Name Value ValueIndex CompiledValue/>...   model columns
//       <Column ModelColumn="False" Name Value ValueIndex/>...                raw columns
//     </SequenceElement>...</Sequence>
//     <TopmostImpacts Variety?><Column Column indexInSequence Impact/>...</TopmostImpacts>
//   </ClassifiedEvent>
//
// "Variety": the typical-event name for the typical verdict, the basis-event name for the
// basis and the standard verdicts, the reclassified-event name when a precedent decided, the
// classified-by-rule name followed by the rule's name when a rule decided; none otherwise.
// Coordinates and impacts are not written.
//
// The target element must outlive the sink (it belongs to a document). One thread at a time.
#pragma once

#include "analysis/engine/classified_event_collection.h"
#include "platform/xml/xml_document.h"

namespace orvane {

class ClassifiedEventsInXML final : public ClassifiedEventCollection {
 public:
  ClassifiedEventsInXML(XmlNode target, const StandardTopmostNames& names_p)
      : ClassifiedEventCollection(names_p), target_(target) {}

  // Counts the event (base), then appends its element. What the accessor or the XML layer
  // throws (a value that cannot be stored, text XML cannot hold) leaves the event counted and
  // no element appended.
  void add(const EventAccessor& event, float membership, const TopmostResult* verdict,
           const EventCoordinates& coordinates, const float* impacts) override;

 private:
  XmlNode target_;
};

}  // namespace orvane
