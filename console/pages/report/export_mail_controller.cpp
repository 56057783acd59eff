/*
 * Controller for the report page's mail category. BuildMailCategory fills the category from two
 * sources: the report's classification settings and the mail configuration read from the ini file.
 * It also keeps the categories collection. SaveMailSettings later uses that collection to find the
 * category and writes the check box and row limit back. Change callbacks are matched by category
 * or item id, and a save before the category was built does nothing.
 */
#include "console/pages/report/export_mail_controller.h"

#include "analysis/store/family_settings.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/page_numbers.h"
#include "console/pages/common/property_access.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

namespace {

// Serves both as the item's caption and as the name in readCountLimit's refusal.
constexpr const wchar_t* kMaxRowsCaption = L"Maximum Records in Email Report";

}  // namespace

ExportMailController::ExportMailController(ClassificationPtr report, ModelFamilyPtr family)
    : report_(std::move(report)), family_(std::move(family)) {}

void ExportMailController::AddMailCategory(Dispatch& splitter) {
  const ComPtr<Dispatch> list = dispatchOf(getProperty(splitter, L"upperControl"));
  BuildMailCategory(*dispatchOf(getProperty(*list, L"categories")));
  // RefreshNow makes the list show the category it just received.
  callMethod(*list, L"RefreshNow");
}

void ExportMailController::BuildMailCategory(Dispatch& categories) {
  // Kept for SaveMailSettings, which returns early while this is still empty.
  categories_ = ComPtr<Dispatch>(&categories);
  ClassificationSettings settings;
  family_->configuration().loadClassificationSettings(settings, *report_);
  MailConfig mail;
  mail.loadFromIni();
  const ComPtr<Dispatch> category = addCategory(categories, kMailCategory, L"Send report to E-Mail");
  putProperty(*category, L"showCheckbox", Variant::fromBool(true));
  putProperty(*category, L"checked", Variant::fromBool(settings.exportAndMail));
  // The dummy item shares id 3000 with the category and is disabled along with the addresses.
  addStringItem(*category, kDummyItem, L"dummy", L"");
  addStringItem(*category, kMailToItem, L"MailTo", mail.MailTo);
  addStringItem(*category, kMailFromItem, L"MailFrom", mail.MailFrom);
  addStringItem(*category, kMailSmtpItem, L"MailSmtp", mail.MailSmtp);
  addIntegerItem(*category, kMaxRowsItem, kMaxRowsCaption, std::to_wstring(settings.maxRow2Export));
  // Ids 3000 to 3003 are the dummy item and the three addresses, which stay read-only.
  for (std::int32_t id = kDummyItem; id <= kMailSmtpItem; ++id) enableStringProperty(*category, id, false);
  // The row limit is editable only while the check box is checked.
  enableStringProperty(*category, kMaxRowsItem, settings.exportAndMail);
}

bool ExportMailController::OnCategoryChanged(const ComPtr<Dispatch>& category) {
  // Other categories return false so that another handler can take them.
  if (uniqueIdOf(*category) != kMailCategory) return false;
  const bool checked = toBool(getProperty(*category, L"checked"));
  // The addresses stay read-only whatever the check box says.
  for (std::int32_t id = kMailToItem; id <= kMailSmtpItem; ++id) enableStringProperty(*category, id, false);
  enableStringProperty(*category, kMaxRowsItem, checked);
  SaveMailSettings();
  return true;
}

bool ExportMailController::OnStringChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  // Only ids 3001 to 3004 save, so the dummy item and any foreign item are left out.
  if (id < kMailToItem || id > kMaxRowsItem) return false;
  SaveMailSettings();
  return true;
}

void ExportMailController::SaveMailSettings() {
  if (!categories_) return;
  const ComPtr<Dispatch> category = findCategory(*categories_, kMailCategory);
  ClassificationSettings settings;
  // Settings are reloaded, so fields other than these two keep their stored values.
  family_->configuration().loadClassificationSettings(settings, *report_);
  // Both are read before anything is saved.
  const bool checked = toBool(getProperty(*category, L"checked"));
  const std::int32_t maxRows =
      readCountLimit(PropCategoryRef(category)[kMaxRowsItem].getText(), kMaxRowsCaption, L"every event");
  settings.exportAndMail = checked;
  settings.maxRow2Export = maxRows;
  family_->configuration().saveClassificationSettings(settings, *report_);
}

}  // namespace orvane
