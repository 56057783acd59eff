#include "platform/ui/qt_user_dialogs.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "platform/ui/plain_text.h"
#include "platform/ui/qt_text.h"

namespace orvane {
namespace {

QMessageBox::Icon qtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// QFileDialog takes only a folder that exists; a folder chooser here also takes a new one typed
// in, for whoever asked to create (an export writes into a folder it makes itself). Its Choose
// button agrees: QFileDialog greys it for a folder that is not there, and it is lit again
// whenever Return would take the folder.
class NewFolderTakingDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  // Once the dialog's own widgets are made (after its options are set).
  void keepChooseButtonInStep() {
    auto* buttons = findChild<QDialogButtonBox*>();
    choose_ = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (choose_) choose_->installEventFilter(this);
  }

  void accept() override {
    if (takesNewFolder()) {
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == choose_ && event->type() == QEvent::EnabledChange && !choose_->isEnabled() && takesNewFolder())
      choose_->setEnabled(true);
    return QFileDialog::eventFilter(watched, event);
  }

 private:
  bool takesNewFolder() const {
    const QStringList files = selectedFiles();
    return files.size() == 1 && !files.first().isEmpty() && !QFileInfo::exists(files.first());
  }

  QPushButton* choose_ = nullptr;
};

std::optional<std::wstring> chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return fromQString(path);
}

}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* owner, MessageIcon icon, const std::wstring& caption,
                                            const std::wstring& text, QMessageBox::StandardButtons buttons) {
  // Messages quote names, paths and values that came from files and logs: no markup, and no
  // layout but the message's own line breaks.
  auto box = std::make_unique<QMessageBox>(qtIcon(icon), plainOneLine(caption), QString(), buttons, owner);
  box->setTextFormat(Qt::PlainText);
  box->setText(plainLines(text));
  return box;
}

void QtUserDialogs::showMessage(QWidget* owner, MessageIcon icon, const std::wstring& caption,
                                const std::wstring& text, Modality modality) {
  const std::unique_ptr<QMessageBox> box = makeMessageBox(owner, icon, caption, text, QMessageBox::Ok);
  box->setWindowModality(modality == Modality::Application || !owner ? Qt::ApplicationModal
                                                                     : Qt::WindowModal);
  box->exec();
}

Answer QtUserDialogs::ask(QWidget* owner, MessageIcon icon, const std::wstring& caption,
                          const std::wstring& text, QuestionButtons buttons) {
  QMessageBox::StandardButtons offered;
  switch (buttons) {
    case QuestionButtons::YesNo: offered = QMessageBox::Yes | QMessageBox::No; break;
    case QuestionButtons::YesNoCancel:
      offered = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
    case QuestionButtons::OkCancel: offered = QMessageBox::Ok | QMessageBox::Cancel; break;
  }
  const std::unique_ptr<QMessageBox> box = makeMessageBox(owner, icon, caption, text, offered);
  switch (box->exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Ok: return Answer::Ok;
    default: return buttons == QuestionButtons::YesNo ? Answer::No : Answer::Cancel;
  }
}

std::optional<std::wstring> QtUserDialogs::chooseOpenFile(QWidget* owner, const std::wstring& caption,
                                                          const std::wstring& start,
                                                          const std::wstring& filter) {
  return chosen(QFileDialog::getOpenFileName(owner, toQString(caption), toQString(start),
                                             toQString(filter)));
}

std::unique_ptr<QFileDialog> makeSaveFileDialog(QWidget* owner, const std::wstring& caption,
                                                const std::wstring& start, const std::wstring& filter,
                                                const std::wstring& defaultSuffix) {
  auto dialog = std::make_unique<QFileDialog>(owner, toQString(caption), toQString(start), toQString(filter));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
  // QFileDialog adds the suffix itself, before its check for an existing file; adding it to the
  // answer afterwards would replace that file without asking.
  dialog->setDefaultSuffix(toQString(defaultSuffix));
  return dialog;
}

std::optional<std::wstring> QtUserDialogs::chooseSaveFile(QWidget* owner, const std::wstring& caption,
                                                          const std::wstring& start, const std::wstring& filter,
                                                          const std::wstring& defaultSuffix) {
  const std::unique_ptr<QFileDialog> dialog = makeSaveFileDialog(owner, caption, start, filter, defaultSuffix);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
  return chosen(dialog->selectedFiles().constFirst());
}

std::unique_ptr<QFileDialog> makeFolderDialog(QWidget* owner, const std::wstring& caption, const std::wstring& start) {
  auto dialog = std::make_unique<NewFolderTakingDialog>(owner, toQString(caption), toQString(start));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  // The platform's own dialog would check the folder itself.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->keepChooseButtonInStep();
  return dialog;
}

std::optional<std::wstring> QtUserDialogs::chooseFolder(QWidget* owner, const std::wstring& caption,
                                                        const std::wstring& start) {
  const std::unique_ptr<QFileDialog> dialog = makeFolderDialog(owner, caption, start);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
  return chosen(dialog->selectedFiles().constFirst());
}

bool QtUserDialogs::openDocument(const std::wstring& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(toQString(path)));
}

int QtUserDialogs::trackMenu(QMenu& menu, QPoint globalPosition) {
  const QAction* action = menu.exec(globalPosition);
  return action ? action->data().toInt() : 0;
}

}  // namespace orvane
