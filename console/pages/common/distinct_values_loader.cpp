#include "console/pages/common/distinct_values_loader.h"

#include <QProgressDialog>

#include <exception>
#include <new>
#include <thread>

#include "analysis/base/notificator.h"
#include "analysis/datasource/source_factory.h"
#include "analysis/store/family_config.h"
#include "console/pages/common/module_strings.h"
#include "console/runs/gui_thread_queue.h"
#include "platform/win32/string_resources.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"
#include "platform/ui/plain_text.h"

namespace orvane {
namespace {

constexpr const wchar_t* kLoadCaption = L"Load Distinct Values";

void showLoadFailure(QWidget* owner, const std::exception_ptr& failure) {
  std::wstring text;
  try {
    std::rethrow_exception(failure);
  } catch (const ComError& error) {
    text = comErrorText(error, kStrAutomationError);
  } catch (const std::bad_alloc&) {
    text = L"Error: " + pageText(kStrOutOfMemory);
  } catch (const std::exception& error) {
    text = L"Error: " + fromUtf8(error.what());
  }
  userDialogs().showMessage(owner, MessageIcon::Critical, kLoadCaption, text);
}

// Reads up to the cap (one more tells that the list is cut) until the end or a stop.
void readValues(const DataSourceDescription& description, const std::wstring& column,
                const StopFlagNotificator& stop, DistinctValues& result) {
  std::shared_ptr<DataSource> rows = openDistinctRows(description, {column}, nullptr, nullptr, nullptr, &stop);
  if (!rows) {
    result.cut = true;
    return;
  }
  for (; !rows->atEof(); rows->moveNext(false)) {
    if (stop.isAborted()) {
      result.cut = true;
      break;
    }
    if (result.values.size() == kMaxDistinctValues) {
      result.cut = true;
      break;
    }
    const Variant value = rows->getValue(column);
    result.values.push_back(value.isEmptyOrNull() ? std::wstring() : toText(value));
  }
  rows->close();
}

// A source whose log file (or table) is not chosen yet has nothing to read: that is no error,
// only no values to offer.
bool namesSomethingToRead(const DataSourceDescription& description) { return !description.tableOrView.empty(); }

}  // namespace

bool SourceDistinctValuesLoader::available() {
  DataSourceDescription description;
  try {
    return config_.loadDataSourceFor(description, report_ == nullptr, report_).first &&
           namesSomethingToRead(description);
  } catch (const std::exception&) {
    return false;
  }
}

DistinctValues SourceDistinctValuesLoader::load(const std::wstring& column) {
  DistinctValues result;
  DataSourceDescription description;
  try {
    if (!config_.loadDataSourceFor(description, report_ == nullptr, report_).first) return result;
    if (!namesSomethingToRead(description)) return result;
  } catch (...) {
    showLoadFailure(owner_, std::current_exception());
    return result;
  }

  QProgressDialog progress(QString(), QStringLiteral("Stop"), 0, 0, owner_);
  // The column's name is data (a CSV header, a log's field name).
  progress.setLabel(newPlainLabel(QStringLiteral("Reading the values of ") + plainOneLine(column) + QStringLiteral("...")));
  progress.setWindowTitle(toQString(kLoadCaption));
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumDuration(0);
  StopFlagNotificator stop;
  std::exception_ptr failure;
  GuiThreadQueue toGui;  // made after the window and gone before it: a call still queued is dropped
  std::thread worker([&] {
    // Stop reaches the reads of the source's files too: one that waits is given up.
    const StopRequestScope stoppable(&stop);
    try {
      readValues(description, column, stop, result);
    } catch (...) {
      failure = std::current_exception();
    }
    toGui.post([&progress] { progress.done(QDialog::Accepted); });
  });
  if (progress.exec() != QDialog::Accepted || progress.wasCanceled()) stop.requestStop();
  worker.join();
  // A read given up at the user's Stop ends the list as a stop does.
  if (failure && stop.isAborted() && isInterruption(failure)) {
    result.cut = true;
    failure = nullptr;
  }
  if (failure) {
    showLoadFailure(owner_, failure);
    return DistinctValues();
  }
  result.loaded = true;
  return result;
}

}  // namespace orvane
