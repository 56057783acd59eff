#include "console/runs/progress_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

#include "console/runs/run_strings.h"
#include "platform/ui/plain_text.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {

namespace {

constexpr int kTickMilliseconds = 1000;

SteadyClock orSystemClock(SteadyClock clock) {
  if (clock) return clock;
  return [] { return std::chrono::steady_clock::now(); };
}

}  // namespace

CNotificatorDlg::CNotificatorDlg(QWidget* parent, SteadyClock clock)
    : QDialog(parent), clock_(orSystemClock(std::move(clock))), log_(clock_()) {
  setWindowTitle(toQString(run_text::kProcessStatus));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A line (a stop's count, a failure's reason, a path) wraps within the window rather than
  // running past its edge behind a scroll bar.
  list_->setWordWrap(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setResizeMode(QListView::Adjust);
  list_->setTextElideMode(Qt::ElideRight);
  // Lines quote paths, names and failures whose text came from files: each stays one line.
  showItemsOnOneLine(*list_);
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  button_ = new QPushButton(toQString(run_text::kStop), this);
  button_->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(button_);
  buttons->addStretch();
  layout->addLayout(buttons);
  const int character = fontMetrics().averageCharWidth();
  resize(character * 80, fontMetrics().height() * 20);
  connect(button_, &QPushButton::clicked, this, [this] { pressed(); });
  timer_.setInterval(kTickMilliseconds);
  connect(&timer_, &QTimer::timeout, this, [this] {
    log_.tick(clock_());
    showLines();
  });
}

CNotificatorDlg::~CNotificatorDlg() {
  if (worker_.joinable()) worker_.join();
}

void CNotificatorDlg::run(const std::function<void(RunNotificator&)>& work) {
  QTimer::singleShot(0, this, [this, work] { startWorker(work); });
  exec();
  if (worker_.joinable()) worker_.join();
}

void CNotificatorDlg::startWorker(const std::function<void(RunNotificator&)>& work) {
  timer_.start();
  worker_ = std::thread([this, work] {
    try {
      work(*this);
    } catch (...) {
      notify(errorText(std::current_exception()), LineKind::Progress);
    }
    finish();
  });
}

void CNotificatorDlg::notify(const std::wstring& text, LineKind kind) {
  if (finishSent_.load(std::memory_order_acquire)) return;
  queue_.post([this, text, kind] {
    log_.addLine(text, kind, clock_());
    showLines();
  });
}

void CNotificatorDlg::showMessage(const std::wstring& text, const std::wstring&) { notify(text, LineKind::Progress); }

void CNotificatorDlg::callOnGuiThread(const std::function<void()>& call) {
  if (QThread::currentThread() == thread())
    throw std::logic_error("the progress window's worker asks the GUI thread; the GUI thread cannot ask itself");
  queue_.call(call);
}

int CNotificatorDlg::runModal(const ModalQuestion& question) {
  if (QThread::currentThread() == thread())
    throw std::logic_error("a question of the progress window must come from its worker");
  if (!question || finishSent_.load(std::memory_order_acquire)) return 0;
  int answer = 0;
  queue_.call([this, &question, &answer] { answer = question(this); });
  return answer;
}

void CNotificatorDlg::finish() {
  if (finishSent_.exchange(true, std::memory_order_acq_rel)) return;
  queue_.post([this] { ended(); });
}

void CNotificatorDlg::ended() {
  timer_.stop();
  log_.finish(clock_());
  showLines();
  button_->setText(toQString(run_text::kOk));
  button_->setEnabled(true);
  if (closesAtEnd_) accept();
}

void CNotificatorDlg::pressed() {
  if (log_.state() == ProgressLog::State::Finished)
    accept();
  else
    requestStop();
}

void CNotificatorDlg::requestStop() {
  if (!log_.requestStop()) return;
  stop_.store(true, std::memory_order_release);
  // Heard at once: a further press could otherwise land on "OK" as the run ends and close the
  // window before its end was seen.
  button_->setText(toQString(run_text::kStopping));
  button_->setEnabled(false);
}

void CNotificatorDlg::askToStop() {
  if (log_.state() != ProgressLog::State::Running) return;
  const Answer answer = userDialogs().ask(this, MessageIcon::Question, run_text::kProcessStatus,
                                          run_text::kStopRunQuestion, QuestionButtons::YesNo);
  // The run may have ended while the question was open: then there is nothing left to stop.
  if (answer == Answer::Yes) requestStop();
}

void CNotificatorDlg::reject() {
  if (log_.state() == ProgressLog::State::Finished)
    accept();
  else
    askToStop();
}

void CNotificatorDlg::showLines() {
  // Only the lines from the first changed one on are given to the list: a long run lists
  // hundreds of lines and changes only its last few at each one it adds or each tick.
  const std::vector<std::wstring>& lines = log_.lines();
  std::size_t same = 0;
  while (same < lines.size() && same < shown_.size() && lines[same] == shown_[same]) ++same;
  if (same == lines.size() && same == shown_.size()) return;
  while (list_->count() > static_cast<int>(lines.size())) delete list_->takeItem(list_->count() - 1);
  for (std::size_t i = same; i < lines.size(); ++i) {
    const QString text = toQString(lines[i]);
    if (static_cast<int>(i) < list_->count()) {
      list_->item(static_cast<int>(i))->setText(text);
    } else {
      list_->addItem(text);
    }
  }
  shown_ = lines;
  list_->scrollToBottom();
}

void runBehindWindow(QWidget* parent, SteadyClock clock, const std::function<bool(RunNotificator&)>& work) {
  CNotificatorDlg dialog(parent, std::move(clock));
  dialog.setClosesAtEnd(true);
  std::exception_ptr failure;
  dialog.run([&](RunNotificator& notificator) {
    bool keepOpen = false;
    try {
      keepOpen = work(notificator);
    } catch (...) {
      failure = std::current_exception();
    }
    if (keepOpen) dialog.callOnGuiThread([&dialog] { dialog.setClosesAtEnd(false); });
    notificator.finish();
  });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace orvane
