// The "Report Distribution Settings" dialog, driven while it runs modally; a screenshot is
// saved under the build folder.
#include "console/shell/mail_settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include "tests/modal_dialog_script.h"

namespace orvane {
namespace {

using testing_qt::whenOpen;

// whenOpen runs the lambda while editMailSettings shows the dialog modally. The three edits come
// back in field order, so index 0 is the recipient, 1 the sender and 2 the server. accept() makes
// editMailSettings return true after copying the edited texts back into settings.
TEST(MailSettingsDialog, ShowsTheSettingsAndOkTakesTheEditedTexts) {
  MailConfig settings{L"soc@example.org", L"orvane@example.org", L"smtp.example.org"};
  whenOpen([](QDialog& dialog) {
    const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 3);
    EXPECT_EQ(edits[0]->text(), QStringLiteral("soc@example.org"));
    EXPECT_EQ(edits[2]->text(), QStringLiteral("smtp.example.org"));
    // findChildren yields the labels in the order they were created, which must match the order of
    // the fields.
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    EXPECT_EQ(labels, (QStringList{"E-Mail Report to:", "From E-Mail:", "SMTPServer:"}));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Report Distribution Settings"));
    // mkpath creates the screenshots folder and any missing parents. grab() renders the live
    // dialog into the saved image.
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
    dialog.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/mail_settings_dialog.png"));
    edits[0]->setText(QStringLiteral("noc@example.org"));
    // Clearing the server field checks that an empty text is written back as an empty string, not
    // skipped.
    edits[2]->clear();
    dialog.accept();
  });
  EXPECT_TRUE(editMailSettings(settings, nullptr));
  EXPECT_EQ(settings.MailTo, L"noc@example.org");
  // The field left alone must come back unchanged.
  EXPECT_EQ(settings.MailFrom, L"orvane@example.org");
  EXPECT_EQ(settings.MailSmtp, L"");
}

TEST(MailSettingsDialog, CancelLeavesTheSettings) {
  MailConfig settings{L"soc@example.org", L"", L""};
  whenOpen([](QDialog& dialog) {
    // The edit is made before reject(), so an unchanged MailTo shows that a cancel discards edits
    // and does not save them.
    dialog.findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("changed"));
    dialog.reject();
  });
  EXPECT_FALSE(editMailSettings(settings, nullptr));
  EXPECT_EQ(settings.MailTo, L"soc@example.org");
}

}  // namespace
}  // namespace orvane
