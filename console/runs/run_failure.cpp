/*
 * Turns an exception that escaped a run into the text listed after its failure prefix, by
 * rethrowing it and catching the known types in order.
 */
#include "console/runs/run_failure.h"

#include <new>

#include "analysis/engine/learning_memory.h"
#include "analysis/runs/cluster_training.h"
#include "console/runs/run_strings.h"
#include "console/shell/failure_rule.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/qt_text.h"

namespace orvane {

std::wstring runFailureText(const std::exception_ptr& error) {
  try {
    // An exception not derived from std::exception matches no handler and leaves this function.
    std::rethrow_exception(error);
  } catch (const ComError& e) {
    return comErrorText(e, kAutomationErrorText);
  } catch (const std::bad_alloc&) {
    return run_text::kOutOfMemory;
  } catch (const ModelWithoutColumns&) {
    return std::wstring(run_text::kModelWithoutColumns) + L" " + run_text::kWhereColumnsAreChosen;
  } catch (const LearningTooLarge& e) {
    // inUseNow picks the text for memory already in use. The events, the memory needed and
    // available, the events that fit and the total memory fill the placeholders in that order.
    return fromQString(toQString(e.inUseNow ? run_text::kLearningMemoryInUse : run_text::kLearningTooLarge)
                           .arg(e.events)
                           .arg(toQString(memoryText(e.neededBytes)), toQString(memoryText(e.availableBytes)))
                           .arg(e.fittingEvents)
                           .arg(toQString(memoryText(e.totalBytes))));
  } catch (const std::exception& e) {
    // what() is read as UTF-8.
    return fromUtf8(e.what());
  }
}

}  // namespace orvane
