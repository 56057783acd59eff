/*
 * Implements "Reports" and its report nodes. Classifications builds one child per report, choosing
 * ClassificationGroupPreBuilt when the family has a type name and ClassificationGroup otherwise,
 * and passes every cluster addition or removal to each child. Rename and delete live in
 * ClassificationGroupBase, which brackets each store change with ReleaseResults and ReloadResults
 * so the report's page lets go of its results first. Each kind adds an Export command: the custom
 * kind writes every cluster into a chosen folder, and the built-in kind writes its first cluster
 * to a chosen CSV file. Either way the command ends in message boxes.
 */
#include "console/nodes/report_nodes.h"

#include <QApplication>
#include <optional>
#include <stdexcept>

#include "analysis/base/diagnostic_log.h"
#include "console/nodes/concrete_model_node.h"
#include "console/pages/report/export_mail_controller.h"
#include "console/runs/cluster_results_export.h"
#include "console/shell/folder_chooser.h"
#include "console/nodes/report_cluster_nodes.h"
#include "console/runs/report_export.h"
#include "console/runs/report_export_with_progress.h"
#include "console/shell/export_to_csv.h"
#include "platform/com/guid.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {

namespace {

// Console node-type ids: one for "Reports" and one for each kind of report node.
constexpr Guid kReportsNodeType = guid("6AA3EA4E-89C6-4959-B6D8-A3673EFA0A40");
constexpr Guid kClassificationGroupNodeType = guid("C23CE994-3093-494D-B321-8D0928C7EA7C");
constexpr Guid kClassificationGroupPreBuiltNodeType = guid("1FB1AC9D-90F0-4E24-8E7D-63BE3B0350B8");

// Base of new report names; uniqueClassificationName adds the free number, as in "Report1".
constexpr const wchar_t* kReportPrefix = L"Report";
// Both the menu item's name and the caption of every export message.
constexpr const wchar_t* kExport = L"Export";

// Replaces only the first "%1": "Report %1" with "A" gives "Report A", and a text without "%1"
// comes back unchanged.
std::wstring replaceInsert(std::wstring text, const std::wstring& insert) {
  const auto at = text.find(L"%1");
  if (at != std::wstring::npos) text.replace(at, 2, insert);
  return text;
}

// A family whose document cannot be read shows as a custom one: nothing is offered that needs
// its type.
bool hasTypeName(ModelFamily& family) {
  try {
    return family.hasTypeName();
  } catch (const std::exception&) {
    return false;
  }
}

// Offered only where the console allows new items, also for an item placed at the top.
HRESULT addMenuItem(IContextMenuCallback* callback, long* allowed, const wchar_t* name, long commandId,
                    long insertionPoint = CCM_INSERTIONPOINTID_PRIMARY_TOP, long specialFlags = 0) {
  // With no callback, or when the console does not allow new items, nothing is added and S_OK is
  // returned.
  if (!callback || !allowed || !(*allowed & CCM_INSERTIONALLOWED_NEW)) return S_OK;
  ContextMenuItem item;
  item.name = name;
  item.statusText = name;
  item.commandId = commandId;
  item.insertionPoint = insertionPoint;
  item.specialFlags = specialFlags;
  return callback->AddItem(item);
}

// The exports the report's row limit cut, each said in the same words, in one box.
// The Export's closing box: the files hold the table alone, so it names the run each is of.
void showExported(const std::wstring& text) {
  // An empty text shows no box.
  if (!text.empty()) userDialogs().showMessage(nullptr, MessageIcon::Information, kExport, text, Modality::Application);
}

void showExportFailures(const std::vector<ClusterExportFailure>& failures) {
  if (failures.empty()) return;
  std::wstring text = L"These clusters were not exported:";
  // One line per failed cluster, as "cluster: reason".
  for (const ClusterExportFailure& failure : failures) text += L"\n" + failure.cluster + L": " + failure.reason;
  userDialogs().showMessage(nullptr, MessageIcon::Warning, kExport, text, Modality::Application);
}

}  // namespace

// ---- "Reports" ----

std::shared_ptr<Classifications> makeReportsNode(const ModelFamilyPtr& family) {
  try {
    // The first report is created only when the family has none. A failure here is swallowed so
    // that the node is still made.
    if (family->hasNoClassifications()) family->createClassification(family->uniqueClassificationName(kReportPrefix));
  } catch (const std::exception&) {
    // A family whose folder takes no report still opens; its "Reports" stays empty.
  }
  return std::make_shared<Classifications>(family);
}

Classifications::Classifications(ModelFamilyPtr family) : family_(std::move(family)) {
  // Children follow the family's iteration order over its reports.
  for (auto it = family_->classificationsBegin(); it != family_->classificationsEnd(); ++it)
    children_.append(*this, makeReportNode(it->second));
}

std::shared_ptr<ClassificationGroupBase> Classifications::makeReportNode(const ClassificationPtr& report) {
  // The family's type name is checked again on each call. A family that cannot be read gets the
  // custom kind.
  if (hasTypeName(*family_)) return std::make_shared<ClassificationGroupPreBuilt>(family_, report);
  return std::make_shared<ClassificationGroup>(family_, report);
}

std::wstring Classifications::GetDisplayName(int) { return L"Reports"; }

Guid Classifications::GetNodeType() const { return kReportsNodeType; }

HRESULT Classifications::OnExpand(IConsoleNameSpace2* nameSpace, IConsole2*, ScopeItem item) {
  // Hands over nameSpace_ and item_, which OnMenuCommand later passes to showNewChild.
  return expandOnceAt(children_, nameSpace, item, nameSpace_, item_);
}

HRESULT Classifications::OnAddMenuItems(IContextMenuCallback* callback, long* allowed) {
  // Custom families get no "Add new report" item.
  if (!hasTypeName(*family_)) return S_OK;
  return addMenuItem(callback, allowed, L"Add new report", kAddReportCommand, CCM_INSERTIONPOINTID_PRIMARY_NEW,
                     CCM_SPECIAL_DEFAULT_ITEM);
}

HRESULT Classifications::OnMenuCommand(IConsole2* console, IConsoleNameSpace2* nameSpace, long commandId,
                                       IDataObject*) {
  // Other commands are ignored with S_OK, and so is this one when the family no longer has a type
  // name.
  if (commandId != kAddReportCommand || !hasTypeName(*family_)) return S_OK;
  selectOwnItem(console);
  const std::wstring name = family_->uniqueClassificationName(kReportPrefix);
  // An empty name means no free name was found; the throw is left to the caller's failure
  // handling.
  if (name.empty()) throw std::runtime_error("No free name is left for a new report.");
  const auto position = family_->createClassification(name);
  auto node = makeReportNode(position->second);
  children_.append(*this, node);
  // The node's own scope item comes from the parent when there is one, otherwise from the item
  // kept on expansion.
  const ScopeItem own = parent() ? parent()->GetChildScopeItem(this) : item_;
  return showNewChild(children_, *node, console, nameSpace, own, nameSpace_, item_);
}

void Classifications::addClusterNode(const ConcreteModelPtr& model) {
  // The cast holds because every child here comes from makeReportNode, through the constructor or
  // OnMenuCommand.
  for (const auto& entry : children_.entries())
    static_cast<ClassificationGroupBase&>(*entry.node).AddModelNode(model);
}

void Classifications::removeClusterNode(const ConcreteModelPtr& model) {
  for (const auto& entry : children_.entries())
    static_cast<ClassificationGroupBase&>(*entry.node).RemoveModelNode(model);
}

// ---- a report ----

ClassificationGroupBase::ClassificationGroupBase(ModelFamilyPtr family, ClassificationPtr report)
    : DataSourceNodeHolder(*family, report, false), family_(std::move(family)), report_(std::move(report)) {}

// Reports of custom families answer S_FALSE and enable no verbs.
HRESULT ClassificationGroupBase::OnSelect(IConsole2* console, bool, bool select) {
  if (!hasTypeName(*family_)) return S_FALSE;
  return enableVerbsOnSelect(console, select, {MMC_VERB_RENAME, MMC_VERB_DELETE});
}

HRESULT ClassificationGroupBase::OnRename(const std::wstring& newName) {
  // Rename notifications have no failure rule: nothing may leave this function.
  try {
    // Checked before anything is released, so a taken name leaves the page's results untouched.
    if (!family_->isClassificationNameFree(newName)) {
      userDialogs().showMessage(nullptr, MessageIcon::Information, L"Report already exists",
                                replaceInsert(L"Report with the name '%1' already exists.", newName),
                                Modality::Application);
      return S_FALSE;
    }
    const auto position = family_->findClassification(report_->name());
    // Looked up by the report's current name. Reaching the end means the store no longer has it,
    // which the catch below turns into a warning and E_FAIL.
    if (position == family_->classificationsEnd()) throw std::runtime_error("The report is no longer in its model.");
    // The page lets go of its results before the store renames the report. ReloadResults runs on
    // both the success path and the throwing path.
    ReleaseResults();
    bool renamed = false;
    try {
      renamed = family_->renameClassification(position, newName);
    } catch (...) {
      ReloadResults();
      throw;
    }
    ReloadResults();
    // A false answer means nothing changed. The message then blames an empty name or a taken one.
    if (renamed) return S_OK;
    // Unchanged: the answer says why.
    userDialogs().showMessage(nullptr, MessageIcon::Information, L"Rename report",
                              newName.empty() ? std::wstring(L"A report needs a name; the report keeps its name.")
                                              : replaceInsert(L"Report with the name '%1' already exists.", newName),
                              Modality::Application);
    return S_FALSE;
  } catch (const std::exception& failed) {
    userDialogs().showMessage(nullptr, MessageIcon::Warning, L"Rename report", fromUtf8(failed.what()),
                              Modality::Application);
    return E_FAIL;
  }
}

HRESULT ClassificationGroupBase::OnDelete(IConsole2* console) {
  const Answer answer =
      userDialogs().ask(nullptr, MessageIcon::Question, L"Delete report",
                        replaceInsert(L"Do you wish to delete the report %1?", report_->name()), QuestionButtons::YesNo);
  // Any answer but Yes leaves the report untouched.
  if (answer != Answer::Yes) return S_FALSE;
  selectOwnItem(console);
  const auto position = family_->findClassification(report_->name());
  if (position == family_->classificationsEnd()) throw std::runtime_error("The report is no longer in its model.");
  // Results are released before the store deletes the report, and nothing reloads them because the
  // node goes too.
  ReleaseResults();
  family_->deleteClassification(position);
  // What stood in the report's place but was not its own stays, and the answer says so.
  const std::wstring note = family_->lastDeletionNote();
  // The caller holds this node until its handler returns; the group only lets go of it.
  reportsGroup().RemoveChild(this);
  // The note is shown only after the node has left the tree.
  if (!note.empty())
    userDialogs().showMessage(nullptr, MessageIcon::Information, L"Delete report", note, Modality::Application);
  return S_OK;
}

// ---- a report of a custom model ----

ClassificationGroup::ClassificationGroup(ModelFamilyPtr family, ClassificationPtr report)
    : ClassificationGroupBase(std::move(family), std::move(report)),
      page_(std::make_shared<ClassificationController>(family_, report_, dataSourceNode().pageController())) {
  // A snapshot of the family's current cluster models, so that each gets a results node in the
  // family's order.
  const std::vector<ConcreteModelPtr> models(family_->modelsBegin(), family_->modelsEnd());
  for (auto& node : makeReportClusterNodes(family_, report_, models)) children_.append(*this, std::move(node));
}

Guid ClassificationGroup::GetNodeType() const { return kClassificationGroupNodeType; }

HRESULT ClassificationGroup::OnExpand(IConsoleNameSpace2* nameSpace, IConsole2*, ScopeItem item) {
  // Same bookkeeping as "Reports": nameSpace_ and item_ are what AddModelNode later inserts into.
  return expandOnceAt(children_, nameSpace, item, nameSpace_, item_);
}

HRESULT ClassificationGroup::OnInitOCX(const ComPtr<Dispatch>& control) {
  // page_ is made once in the constructor and fills every new control it is given.
  page_->Populate(control);
  return S_OK;
}

HRESULT ClassificationGroup::OnAddMenuItems(IContextMenuCallback* callback, long* allowed) {
  // Uses the default insertion point, the top of the primary group.
  return addMenuItem(callback, allowed, kExport, kExportCommand);
}

HRESULT ClassificationGroup::OnMenuCommand(IConsole2* console, IConsoleNameSpace2*, long commandId, IDataObject*) {
  if (commandId != kExportCommand) return S_OK;
  selectOwnItem(console);
  CYABFFW chooser(L"Please, select a folder");
  chooser.setWindowCaption(L"Please, select folder to export");
  // Cancelling the folder dialog writes nothing and returns S_FALSE.
  if (chooser.DoModal() != CYABFFW::kChosen) return S_FALSE;
  // Behind the progress window: a cluster listing every event writes millions of rows.
  const ReportExportOutcome outcome =
      exportReportWithProgress(QApplication::activeWindow(), *family_, *report_, chooser.chosenPath());
  // exportedClustersText builds the closing text from the folder and the exported clusters; an
  // empty text shows no box.
  showExported(exportedClustersText(chooser.chosenPath(), outcome.exported));
  showExportFailures(outcome.failures);
  return S_OK;
}

void ClassificationGroup::AddModelNode(const ConcreteModelPtr& model) {
  // The one-element list gives the new cluster its node after the existing ones. When the report
  // has already been expanded, the children go into the console's tree at once.
  for (auto& node : makeReportClusterNodes(family_, report_, {model})) children_.append(*this, std::move(node));
  if (expanded_ && nameSpace_ && item_) children_.insertAll(*nameSpace_, item_);
}

void ClassificationGroup::RemoveModelNode(const ConcreteModelPtr& model) {
  for (const auto& entry : children_.entries()) {
    // Children whose type is not ReportClusterNode fail the cast and are skipped. Only the first
    // node that matches is removed.
    const auto* shown = dynamic_cast<const ReportClusterNode*>(entry.node.get());
    if (shown && shown->clusterModel() == model) {
      children_.remove(entry.node.get(), nameSpace_);
      return;
    }
  }
}

// ---- a report of a built-in analysis type ----

Guid ClassificationGroupPreBuilt::GetNodeType() const { return kClassificationGroupPreBuiltNodeType; }

HRESULT ClassificationGroupPreBuilt::OnInitOCX(const ComPtr<Dispatch>& control) {
  // Lets go of the results of any earlier page before a new controller replaces it.
  ReleaseResults();
  // The mail controller is shared by the page and by the splitter callback, which captures it and
  // so keeps it alive.
  auto mail = std::make_shared<ExportMailController>(report_, family_);
  page_ = std::make_shared<ClassifResultsControllerDS>(
      *family_, report_, dataSourceNode().pageController(),
      ReportMailPart{mail, [mail](const ComPtr<Dispatch>& splitter) { mail->AddMailCategory(*splitter); }},
      consoleResultsServices());
  page_->Populate(control);
  return S_OK;
}

HRESULT ClassificationGroupPreBuilt::OnShow(IConsole2* console, bool show, ScopeItem item) {
  // Base handling runs first, and its result is returned whether showing or hiding.
  const HRESULT result = ClassificationGroupBase::OnShow(console, show, item);
  if (!show) {
    try {
      ReleaseResults();
    } catch (const std::exception& error) {
      // Hiding goes on: the view is destroyed whether its chart views could be saved or not. The
      // user can do nothing about it, so it goes to the diagnostic log, not the terminal.
      debugLogStamped(L"Chart views of a report's results not saved: " + fromUtf8(error.what()) + L"\n");
    }
    // A rename while the page is hidden has no view to show the results on again.
    page_.reset();
  }
  return result;
}

void ClassificationGroupPreBuilt::ReloadResults() {
  // Both do nothing while there is no page: before the first OnInitOCX and after hiding.
  if (page_) page_->ShowResults();
}

void ClassificationGroupPreBuilt::ReleaseResults() {
  if (page_) page_->ReleaseResults();
}

HRESULT ClassificationGroupPreBuilt::OnAddMenuItems(IContextMenuCallback* callback, long* allowed) {
  // Custom families get no Export item here.
  if (!hasTypeName(*family_)) return S_OK;
  return addMenuItem(callback, allowed, kExport, kExportCommand);
}

HRESULT ClassificationGroupPreBuilt::OnMenuCommand(IConsole2* console, IConsoleNameSpace2*, long commandId,
                                                   IDataObject*) {
  if (commandId != kExportCommand) return S_OK;
  selectOwnItem(console);
  // An analysis without a cluster shows a single failure line instead of asking for a file.
  if (family_->isEmpty()) {
    showExportFailures({{family_->name(), L"", L"The analysis has no cluster."}});
    return S_FALSE;
  }
  // Only the family's first cluster model is exported.
  const ConcreteModel& first = **family_->modelsBegin();
  // Asked before the window opens; the rows are written behind it.
  const std::optional<std::wstring> file = chooseCsvFile();
  if (!file) return S_FALSE;
  const ClusterExportEnd end = exportClusterWithProgress(QApplication::activeWindow(), *report_, first, *file);
  // Any end other than Written returns S_FALSE and shows no closing box.
  if (end.kind != ClusterExportEnd::Kind::Written) return S_FALSE;
  // No folder is passed; the one entry carries the cluster's shown name, the chosen file and the
  // number of rows written.
  showExported(exportedClustersText(L"", {{shownClusterName(first), *file, end.rows}}));
  return S_OK;
}

}  // namespace orvane
