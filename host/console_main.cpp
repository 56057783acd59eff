// orvane-console: the console host. Loads the Orvane snap-in by class id through the registry
// (register the modules with orvane-regsvr first) and shows its scope tree.
//
//   orvane-console [--screenshot FILE]
//
// --screenshot (or ORVANE_CONSOLE_SCREENSHOT): once the window is shown and the root expanded,
// save a picture of it to FILE; the program goes on running.
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "host/console_window.h"
#include "host/crash_handler.h"
#include "host/registered_modules.h"
#include "idl/orvane_management.h"
#include "platform/registry/registry.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"

namespace {

// True when any of the three variables is set and non-empty; QT_QPA_PLATFORM counts because it can
// name a platform that needs neither X nor Wayland.
bool hasDisplay() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return true;
  }
  return false;
}

// XDG_CONFIG_HOME when set and non-empty, otherwise .config in the home folder, with
// orvane/orvane-console.ini appended.
QString settingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const QString folder = config && *config ? QString::fromLocal8Bit(config) : QDir::homePath() + QStringLiteral("/.config");
  return folder + QStringLiteral("/orvane/orvane-console.ini");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvane;
  // Checked before QApplication is built, so this message, not Qt's, is what a user without a
  // display sees; exit code 2 marks it.
  if (!hasDisplay()) {
    std::fprintf(stderr,
                 "orvane-console needs a graphical display, and none is set (DISPLAY is empty).\n"
                 "Run it from a desktop session, or start it with scripts/run, which starts a virtual\n"
                 "display (xvfb-run -a) when there is none.\n");
    return 2;
  }
  const std::string crashReportPath = defaultCrashReportPath();
  if (crashReportPath.empty())
    std::fprintf(stderr,
                 "orvane-console: no private folder of yours for crash reports was found (set XDG_STATE_HOME or "
                 "HOME); a crash will leave no report.\n");
  // Installed before Qt starts, so a crash during start-up is caught too. With an empty path the
  // handler still runs but only writes to the terminal.
  installCrashHandler(crashReportPath);
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("orvane-console"));
  QString screenshot = qEnvironmentVariable("ORVANE_CONSOLE_SCREENSHOT");
  const QStringList arguments = app.arguments();
  // The command line wins over the environment, and --screenshot counts only when a value follows
  // it.
  if (const qsizetype at = arguments.indexOf(QStringLiteral("--screenshot")); at >= 0 && at + 1 < arguments.size())
    screenshot = arguments[at + 1];
  showErrorReportsInDialogs();

  // Said before anything loads, on the terminal first: the box waits for the user.
  if (const std::wstring missing = missingModulesMessage(missingRegisteredModules(Registry())); !missing.empty()) {
    std::fprintf(stderr, "orvane-console: %s\n", QString::fromStdWString(missing).toLocal8Bit().constData());
    userDialogs().showMessage(nullptr, MessageIcon::Critical, L"Orvane Console", missing, Modality::Application);
    return 1;
  }
  // The window registers itself as the host's listener, so it must exist before start, whose
  // insertions build its tree.
  ScopeHost host;
  ConsoleWindow window(host, settingsPath());
  try {
    host.start(CLSID_MMCSnapIn, registeredSnapIn(CLSID_MMCSnapIn).name);
  } catch (...) {
    reportError(nullptr, L"Orvane Console",
                std::current_exception());
    std::fprintf(stderr, "orvane-console: the Orvane snap-in could not be started: %s\n",
                 QString::fromStdWString(errorText(std::current_exception())).toLocal8Bit().constData());
    return 1;
  }
  window.restoreLayout();
  window.show();
  window.openRoot();
  // Taking the notice removes the marker file, so one crash is announced once, over the shown
  // window.
  if (const auto notice = takeLastCrashNotice(crashReportPath))
    userDialogs().showMessage(&window, MessageIcon::Warning, L"Orvane Console", QString::fromStdString(*notice).toStdWString());
  if (!screenshot.isEmpty()) {
    // The 500 ms delay leaves time for the expanded tree to paint. The timer is parented to the
    // window, and the window lives until exec returns.
    QTimer::singleShot(500, &window, [&window, screenshot] {
      if (!window.grab().save(screenshot)) std::fprintf(stderr, "orvane-console: cannot save %s\n", qPrintable(screenshot));
      else std::fprintf(stderr, "orvane-console: screenshot saved to %s\n", qPrintable(screenshot));
    });
  }
  return app.exec();
}
