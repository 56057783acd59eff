/*
 * Keeps the process's one dialog service and turns caught failures into warning boxes.
 * userDialogs() returns whatever current() points at: the Qt dialogs, or the service a
 * ScopedUserDialogs put in place until its destructor restores the one before. reportError and the
 * error-report sink both show errorText-style messages through the service in use.
 */
#include "platform/ui/user_dialogs.h"

#include <QString>
#include <new>
#include <stdexcept>

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include "platform/com/error_guard.h"
#include "platform/oleaut/com_error.h"
#include "platform/ui/qt_user_dialogs.h"


namespace orvane {
namespace {

// Returns a reference to the pointer itself, so ScopedUserDialogs can swap the service in use.
UserDialogs*& current() {
  static QtUserDialogs real;
  static UserDialogs* inUse = &real;
  return inUse;
}

std::wstring widen(const char* text) {
  // what() texts of our exceptions are UTF-8; QString decodes them without a code page.
  return QString::fromUtf8(text).toStdWString();
}

}  // namespace

UserDialogs& userDialogs() { return *current(); }

ScopedUserDialogs::ScopedUserDialogs(UserDialogs& dialogs) : previous_(current()) {
  current() = &dialogs;
}

ScopedUserDialogs::~ScopedUserDialogs() { current() = previous_; }

std::wstring errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ComError& e) {
    if (!e.description().empty()) return e.description();
    return widen(("Operation failed with HRESULT " + hresultText(e.hr())).c_str());
  } catch (const std::bad_alloc&) {
    return L"Out of memory";
  } catch (const std::exception& e) {
    return widen(e.what());
  } catch (...) {
    // An exception that carries no text of its own still gets a message the user can read.
    return L"Unexpected error.";
  }
}

void reportError(QWidget* owner, const std::wstring& caption, const std::exception_ptr& error) {
  userDialogs().showMessage(owner, MessageIcon::Warning, caption, errorText(error),
                            Modality::Application);
}

}  // namespace orvane

namespace orvane {

void showErrorReportsInDialogs() {
  setErrorReportSink([](const ErrorReport& report) {
    const auto show = [&report] {
      userDialogs().showMessage(nullptr, MessageIcon::Warning, report.caption, report.text,
                                Modality::Application);
    };
    QCoreApplication* application = QCoreApplication::instance();
    // With no application object, or on its thread, the box is shown at once. Otherwise the
    // blocking call waits until the box closes, which keeps report, captured by reference, alive.
    if (!application || QThread::currentThread() == application->thread())
      show();
    else
      QMetaObject::invokeMethod(application, show, Qt::BlockingQueuedConnection);
  });
}

}  // namespace orvane
