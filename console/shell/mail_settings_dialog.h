// "Report Distribution Settings": the dialog that edits the e-mail settings of reports.
#pragma once

#include "analysis/store/family_settings.h"

class QWidget;

namespace orvane {

// Runs the dialog over settings, owned by owner; true (and settings changed) on OK, false (and
// settings unchanged) on Cancel.
bool editMailSettings(MailConfig& settings, QWidget* owner);

}  // namespace orvane
