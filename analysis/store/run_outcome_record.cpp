/*
 * Turns a RunOutcomeRecord into a small UTF-8 XML document and back, and places that document per
 * cluster: in the family's folder for trainings, in the report's folder for Analyze runs. Saves go
 * through saveFileAtomically; loads read at most 1 MiB and parse with runOutcomeOfBytes, which
 * throws with the file's name for anything outside what runOutcomeBytes writes. Both kinds of
 * record share one file name, built from the cluster's GUID after checkStoreName; an empty path,
 * as for a model without a family, makes a save do nothing and a load return none. The enums are
 * kept in the file as words, through small tables that map each word to its enum value.
 */
#include "analysis/store/run_outcome_record.h"

#include <pugixml.hpp>

#include <charconv>
#include <ctime>
#include <sstream>
#include <stdexcept>

#include "analysis/base/guid_string.h"
#include "analysis/store/concrete_model.h"
#include "analysis/store/model_tree.h"
#include "analysis/store/store_names.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/path_utilities.h"
#include "platform/xml/xml_text.h"

namespace orvane {

namespace {

// A record holds a few lines of text; a file far larger is no record of ours.
constexpr std::uint64_t kLargestRecordBytes = std::uint64_t{1} << 20;

// Both the name runOutcomeBytes gives the root element and the name runOutcomeOfBytes requires of
// it.
constexpr const char* kRoot = "RunOutcome";

// One word as the file spells it, with the enum value it stands for.
struct Word {
  const char* text;
  int value;
};
// The first entry of each table is also what wordOf writes for a value the table lacks.
constexpr Word kStatusWords[] = {{"successful", static_cast<int>(RunStatus::Successful)},
                                 {"failed", static_cast<int>(RunStatus::Failed)},
                                 {"stopped", static_cast<int>(RunStatus::Stopped)}};
constexpr Word kMailWords[] = {{"notAsked", static_cast<int>(MailStep::NotAsked)},
                               {"sent", static_cast<int>(MailStep::Sent)},
                               {"notSent", static_cast<int>(MailStep::NotSent)},
                               {"unconfirmed", static_cast<int>(MailStep::Unconfirmed)}};

// Looks the value up in the table; a value not in it writes the first word, so a RunStatus cast
// from 7 is written "successful".
template <std::size_t N>
const char* wordOf(const Word (&words)[N], int value) {
  for (const Word& word : words)
    if (word.value == value) return word.text;
  return words[0].text;
}

// An exact, case-sensitive match: "Successful" or "" gives none, which the reader turns into an
// error.
template <std::size_t N>
std::optional<int> valueOf(const Word (&words)[N], const char* text) {
  for (const Word& word : words)
    if (std::string_view(word.text) == text) return word.value;
  return std::nullopt;
}

// The message names the file through what, converted to UTF-8.
[[noreturn]] void unreadable(const std::wstring& what, const std::string& why) {
  throw std::runtime_error("The record of the last run '" + toUtf8(what) + "' cannot be read: " + why);
}

// An empty text writes no element; on reading, a missing element yields pugixml's empty text.
void addText(pugi::xml_node root, const char* name, const std::wstring& text) {
  if (!text.empty()) root.append_child(name).text().set(xmlEscapedUtf8(text).c_str());
}

// Throws when xmlUnescapedText rejects the element's text.
std::wstring textOf(pugi::xml_node root, const char* name, const std::wstring& what) {
  const std::optional<std::wstring> text = xmlUnescapedText(root.child(name).text().get());
  if (!text) unreadable(what, std::string("its ") + name + " is not a text this program wrote");
  return *text;
}

std::wstring recordFileName(const ConcreteModel& model) {
  return L"cluster-" + checkStoreName(model.clusterGUID(), "cluster") + L".outcome";
}

// Reads at most 1 << 20 = 1,048,576 bytes; no bytes read gives none, and bytes that are read but
// not understood throw.
std::optional<RunOutcomeRecord> loadRecord(const std::wstring& path) {
  if (path.empty()) return std::nullopt;
  const std::optional<std::string> bytes = readWholeDataFile(path, kLargestRecordBytes);
  if (!bytes) return std::nullopt;
  return runOutcomeOfBytes(*bytes, path);
}

// An empty path (no family) saves nothing and throws nothing.
void saveRecord(const std::wstring& path, const RunOutcomeRecord& record) {
  if (!path.empty()) saveFileAtomically(path, runOutcomeBytes(record));
}

}  // namespace

// A record naming work speaks only beside that run: work "A" with inPlace "A" is true, with "B"
// false. A record without work speaks when the work names no run or is its own: run "R" with
// inPlace "" or "R" is true, with "S" false.
bool speaksBeside(const RunOutcomeRecord& record, const std::wstring& inPlace) {
  if (record.work) return *record.work == inPlace;
  return inPlace.empty() || record.run == inPlace;
}

std::wstring newRunId() { return createGuidString(kGuidWithoutBraces); }

std::int64_t runClockNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// A model without a family gives "", which the save and load above treat as no record.
std::wstring trainingOutcomePath(const ConcreteModel& model) {
  return model.family() ? concatPath(model.family()->folderPath(), recordFileName(model)) : std::wstring();
}

std::wstring analyzeOutcomePath(const Classification& report, const ConcreteModel& model) {
  return concatPath(report.folderPath(), recordFileName(model));
}

void saveTrainingOutcome(const ConcreteModel& model, const RunOutcomeRecord& record) {
  saveRecord(trainingOutcomePath(model), record);
}

void saveAnalyzeOutcome(const Classification& report, const ConcreteModel& model, const RunOutcomeRecord& record) {
  saveRecord(analyzeOutcomePath(report, model), record);
}

std::optional<RunOutcomeRecord> loadTrainingOutcome(const ConcreteModel& model) {
  return loadRecord(trainingOutcomePath(model));
}

std::optional<RunOutcomeRecord> loadAnalyzeOutcome(const Classification& report, const ConcreteModel& model) {
  return loadRecord(analyzeOutcomePath(report, model));
}

// Removes whichever record lives in folder, since both kinds share the file name.
void removeRunOutcome(const std::wstring& folder, const ConcreteModel& model) {
  deleteFile(concatPath(folder, recordFileName(model)));
}

// Scalars go in attributes of the root and free texts in child elements; optional parts are left
// out when absent.
std::string runOutcomeBytes(const RunOutcomeRecord& record) {
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-8";
  pugi::xml_node root = document.append_child(kRoot);
  root.append_attribute("run") = xmlEscapedUtf8(record.run).c_str();
  root.append_attribute("at") = std::to_string(record.at).c_str();
  root.append_attribute("status") = wordOf(kStatusWords, static_cast<int>(record.status));
  root.append_attribute("mail") = wordOf(kMailWords, static_cast<int>(record.mail));
  // The attribute's presence, not its value, tells the reader that work is set, so a work of ""
  // reads back as "" and not as none.
  if (record.work) root.append_attribute("work") = xmlEscapedUtf8(*record.work).c_str();
  addText(root, "Details", record.details);
  addText(root, "Source", record.source);
  addText(root, "MailStep", record.mailText);
  // 0 means no instant was kept, so the element, with its text, is written only for a nonzero
  // time.
  if (record.mailAcceptedAt != 0) {
    pugi::xml_node accepted = root.append_child("MailAccepted");
    accepted.append_attribute("at") = std::to_string(record.mailAcceptedAt).c_str();
    accepted.text().set(xmlEscapedUtf8(record.mailAcceptedText).c_str());
  }
  std::ostringstream out;
  document.save(out, "\t", pugi::format_indent, pugi::encoding_utf8);
  return out.str();
}

// Checks run in file order and the first failure throws; details, source and mail text may be
// absent and then read as "".
RunOutcomeRecord runOutcomeOfBytes(const std::string& bytes, const std::wstring& what) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size());
  if (!parsed) unreadable(what, std::string("it is no well-formed XML (") + parsed.description() + ")");
  const pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != kRoot) unreadable(what, "it is no record of a run");
  RunOutcomeRecord record;
  const std::optional<std::wstring> run = xmlUnescapedText(root.attribute("run").value());
  if (!run) unreadable(what, "its run is not a text this program wrote");
  record.run = *run;
  // from_chars must consume the whole value: "42" is read, but "", "42x" and " 42" throw.
  const std::string_view at = root.attribute("at").value();
  if (at.empty() || std::from_chars(at.data(), at.data() + at.size(), record.at).ptr != at.data() + at.size())
    unreadable(what, "its time is no number");
  const std::optional<int> status = valueOf(kStatusWords, root.attribute("status").value());
  if (!status) unreadable(what, "its status is none this program writes");
  record.status = static_cast<RunStatus>(*status);
  const std::optional<int> mail = valueOf(kMailWords, root.attribute("mail").value());
  if (!mail) unreadable(what, "its mail step is none this program writes");
  record.mail = static_cast<MailStep>(*mail);
  // Checked by presence, so a record without the attribute keeps work as none.
  if (const pugi::xml_attribute work = root.attribute("work")) {
    const std::optional<std::wstring> run = xmlUnescapedText(work.value());
    if (!run) unreadable(what, "its work is not a text this program wrote");
    record.work = *run;
  }
  record.details = textOf(root, "Details", what);
  record.source = textOf(root, "Source", what);
  record.mailText = textOf(root, "MailStep", what);
  // Records written before the instant was kept have none: their sentence is shown as written.
  if (const pugi::xml_node accepted = root.child("MailAccepted")) {
    const std::string_view instant = accepted.attribute("at").value();
    if (instant.empty() ||
        std::from_chars(instant.data(), instant.data() + instant.size(), record.mailAcceptedAt).ptr !=
            instant.data() + instant.size())
      unreadable(what, "the time its report was accepted is no number");
    // The sentence is the MailAccepted element's own text.
    record.mailAcceptedText = textOf(root, "MailAccepted", what);
  }
  return record;
}

}  // namespace orvane
