/*
 * Checks that Qt's own button texts turn German while the object from InstallQtTranslations lives,
 * and English again once it is destroyed. The texts are read from live modal dialogs before,
 * inside and after the block that holds the object. Without Qt's German translation file the test
 * is skipped.
 */
#include "platform/qt_translations.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include "next_modal.h"
#include "platform/file_dialogs.h"
#include "platform/message_boxes.h"

namespace veil::platform {
namespace {

// The texts of the Yes and No buttons of the next question box.
std::pair<QString, QString> YesAndNo() {
    std::pair<QString, QString> texts;
    // The ASSERTs leave only this lambda. OnNextModal then rejects the box and texts stays a pair
    // of empty strings, so the comparison in the test fails too.
    OnNextModal<QMessageBox>([&](QMessageBox& box) {
        QAbstractButton* yes = box.button(QMessageBox::Yes);
        QAbstractButton* no = box.button(QMessageBox::No);
        ASSERT_NE(yes, nullptr);
        ASSERT_NE(no, nullptr);
        texts = {yes->text(), no->text()};
        no->click();
    });
    EXPECT_EQ(Boxes().MessageDlg("Save?", mtConfirmation, mbYesNo), mrNo);
    return texts;
}

TEST(QtTranslations, AGermanDesktopGetsQtsOwnTextsInGermanUntilTheTranslationGoes) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + QStringLiteral("/qtbase_de.qm"))) {
        GTEST_SKIP() << "Qt's German translations (qt6-translations-l10n) are not installed in "
                     << folder.toStdString();
    }
    // Only the real implementations create the Qt widgets whose texts are read here.
    SetMessageBoxes(nullptr);
    SetFileDialogs(nullptr);
    EXPECT_EQ(YesAndNo(), std::pair(QString("&Yes"), QString("&No")));
    {
        // The result has to be kept in a variable; as a discarded temporary it would end the
        // translation at once.
        const auto german = InstallQtTranslations(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_NE(german, nullptr);
        EXPECT_EQ(YesAndNo(), std::pair(QString("&Ja"), QString("&Nein")));

        QString cancel;
        OnNextModal<QFileDialog>([&](QFileDialog& dialog) {
            const auto* buttons = dialog.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
            cancel = buttons->button(QDialogButtonBox::Cancel)->text();
            dialog.reject();
        });
        // Pick blocks until the handler above has read the text and rejected the dialog, which
        // comes back as an empty result.
        FilePicker picker;
        picker.title = "Open project";
        picker.filters = {{"All files (*.*)", "*.*"}};
        EXPECT_TRUE(Dialogs().Pick(picker).empty());
        EXPECT_EQ(cancel.toStdString(), "Abbrechen");
    }
    // Destroying the translation takes it out of use again.
    EXPECT_EQ(YesAndNo(), std::pair(QString("&Yes"), QString("&No")));
}

}  // namespace
}  // namespace veil::platform
