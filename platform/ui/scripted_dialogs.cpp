/*
 * Answers the UserDialogs calls without showing any dialog. Each call appends a record to shown,
 * in call order. Replies come from queues filled beforehand (answers, paths, menuChoices), each
 * entry used once from the front. An empty queue answers as a user who cancelled: No for a yes/no
 * question, Cancel otherwise, no path, command 0.
 */
#include "platform/ui/scripted_dialogs.h"

#include <QAction>
#include <QMenu>

#include "platform/ui/qt_text.h"

namespace orvane {

std::vector<std::wstring> ScriptedDialogs::messageTexts() const {
  std::vector<std::wstring> texts;
  for (const Shown& s : shown)
    if (s.kind == Shown::Kind::Message) texts.push_back(s.text);
  return texts;
}

void ScriptedDialogs::showMessage(QWidget*, MessageIcon icon, const std::wstring& caption,
                                  const std::wstring& text, Modality modality) {
  shown.push_back({Shown::Kind::Message, icon, modality, caption, text});
  // The hook runs after the record is appended, so a callback sees the message as shown.back() and
  // acts as if from inside it.
  if (whileMessageShown) whileMessageShown(shown.back());
}

Answer ScriptedDialogs::ask(QWidget*, MessageIcon icon, const std::wstring& caption,
                            const std::wstring& text, QuestionButtons buttons) {
  // ask takes no modality, so each question is recorded as Modality::Window.
  shown.push_back({Shown::Kind::Question, icon, Modality::Window, caption, text});
  if (answers.empty()) return buttons == QuestionButtons::YesNo ? Answer::No : Answer::Cancel;
  const Answer answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<std::wstring> ScriptedDialogs::nextPath(Shown::Kind kind, const std::wstring& caption,
                                                      const std::wstring& start) {
  // The start folder is recorded in the text field.
  shown.push_back({kind, MessageIcon::Information, Modality::Window, caption, start});
  if (paths.empty()) return std::nullopt;
  std::optional<std::wstring> path = paths.front();
  paths.pop_front();
  return path;
}

std::optional<std::wstring> ScriptedDialogs::chooseOpenFile(QWidget*, const std::wstring& caption,
                                                            const std::wstring& start,
                                                            const std::wstring&) {
  return nextPath(Shown::Kind::OpenFile, caption, start);
}

std::optional<std::wstring> ScriptedDialogs::chooseSaveFile(QWidget*, const std::wstring& caption,
                                                            const std::wstring& start, const std::wstring&,
                                                            const std::wstring& defaultSuffix) {
  std::optional<std::wstring> path = nextPath(Shown::Kind::SaveFile, caption, start);
  // nextPath has just pushed this dialog's record, so back() is that record.
  shown.back().defaultSuffix = defaultSuffix;
  return path;
}

bool ScriptedDialogs::openDocument(const std::wstring& path) {
  shown.push_back({Shown::Kind::Document, MessageIcon::Information, Modality::Window, L"", path});
  return true;
}

std::optional<std::wstring> ScriptedDialogs::chooseFolder(QWidget*, const std::wstring& caption,
                                                          const std::wstring& start) {
  return nextPath(Shown::Kind::Folder, caption, start);
}

int ScriptedDialogs::trackMenu(QMenu& menu, QPoint globalPosition) {
  std::vector<MenuItem> items;
  bool offered = false;
  // The entry is used up even when this menu does not offer it, so each menu tracked consumes
  // exactly one choice.
  const int wanted = menuChoices.empty() ? 0 : menuChoices.front();
  if (!menuChoices.empty()) menuChoices.pop_front();
  for (const QAction* action : menu.actions()) {
    MenuItem item;
    item.separator = action->isSeparator();
    if (!item.separator) {
      item.text = fromQString(action->text());
      item.command = action->data().toInt();
      item.isDefault = menu.defaultAction() == action;
      item.enabled = action->isEnabled();
      // Only an enabled item carrying the wanted command counts as chosen. Wanted 5 on a disabled
      // item 5 answers 0, as a dismissed menu does.
      if (item.enabled && item.command == wanted) offered = true;
    }
    items.push_back(item);
  }
  // menus and menuPositions grow together: entry n of each describes the n-th menu tracked.
  menus.push_back(std::move(items));
  menuPositions.push_back(globalPosition);
  return offered ? wanted : 0;
}

}  // namespace orvane
