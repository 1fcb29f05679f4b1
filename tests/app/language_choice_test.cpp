// Choosing the language: the Language submenu built from the language files present, a choice
// applied at once, and the first-run window of the first start.

#include <string>
#include <vector>

#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/addfolderdlg.h"
#include "app/alreadyProtected.h"
#include "app/fBrowser.h"
#include "app/newWiz.h"
#include "frame_fixture.h"
#include "localisation/first_run.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

namespace veil::app::testing {
namespace {

class LanguageChoice : public FrameTest {
  protected:
    std::string StoredLanguage() const {
        return platform::IniFile(SettingsPath()).ReadString("main", "lang", "<none>");
    }
    std::vector<std::string> MenuCaptions() {
        std::vector<std::string> captions;
        for (QAction* item : Form().Language1->actions()) {
            captions.push_back(TmainForm::MenuCaption(item).toStdString());
        }
        return captions;
    }
    QAction* LanguageItem(int index) { return Form().Language1->actions().at(index + 2); }
    void PutMarker() const { WriteFile(Folder() + kFirstRunMarker, ""); }
    bool MarkerExists() const { return platform::FileExists(Folder() + kFirstRunMarker); }
    std::string Tab(QWidget* sheet) {
        return Form().PageControl1->tabText(Form().PageControl1->indexOf(sheet)).toStdString();
    }
    // Starts with the first-run marker present and lets act work on the first-run window. With
    // skipIntro the quick intro is ticked off first; otherwise the intro that follows is counted
    // and closed.
    void StartFirstRun(const std::function<void(localisation::TfirstForm&)>& act,
                       bool skipIntro = true) {
        PutMarker();
        QTimer introCloser;
        introCloser.setInterval(10);
        QObject::connect(&introCloser, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && modal->objectName() == QLatin1String("qintroForm")) {
                ++introsShown_;
                static_cast<QDialog*>(modal)->reject();
            }
        });
        introCloser.start();
        RunModal([this] { Start(); },
                 [&](QWidget& shown) {
                     auto* first = qobject_cast<localisation::TfirstForm*>(&shown);
                     ASSERT_NE(first, nullptr) << shown.objectName().toStdString();
                     first->cb_skipQI->setChecked(skipIntro);
                     act(*first);
                 });
    }
    int introsShown_ = 0;
};

TEST_F(LanguageChoice, OnlyNamesEndingInLngAreLanguages) {
    WriteLanguage("Deutsch", "");
    WriteLanguage("Russian", "");
    WriteLanguage("", "");
    WriteLanguage(".hidden", "");
    WriteFile(Folder() + "Lang/DEUTSCH.LNG", "");
    WriteFile(Folder() + "Lang/x.lngold", "");
    WriteFile(Folder() + "Lang/readme.txt", "");
    QDir().mkpath(QString::fromStdString(Folder() + "Lang/x.lng"));
    std::vector<std::string> listed;
    StartFirstRun([&](localisation::TfirstForm& first) {
        for (int i = 0; i < first.ed_lang->count(); ++i) {
            listed.push_back(first.ed_lang->itemText(i).toStdString());
        }
        EXPECT_EQ(first.ed_lang->currentIndex(), 0);
        EXPECT_EQ(first.windowTitle().toStdString(), "Welcome to Quorvane Software");
        EXPECT_TRUE(first.Button1->isDefault());
        EXPECT_FALSE(first.windowFlags() & Qt::WindowCloseButtonHint);
        first.Button1->click();
    });
    const std::vector<std::string> names = {"DEUTSCH", "Deutsch", "Russian", "x"};
    std::vector<std::string> expected;
    for (const auto& name : names) {
        expected.push_back("I prefer " + name);
    }
    EXPECT_EQ(listed, expected);
    std::vector<std::string> menu = {"&?", "-"};
    menu.insert(menu.end(), names.begin(), names.end());
    EXPECT_EQ(MenuCaptions(), menu);
    EXPECT_EQ(StoredLanguage(), "DEUTSCH");
    EXPECT_FALSE(MarkerExists());
}

TEST_F(LanguageChoice, TheQuickIntroFollowsUnlessTickedOff) {
    StartFirstRun([](localisation::TfirstForm& first) { first.Button1->click(); },
                  /*skipIntro=*/false);
    EXPECT_EQ(introsShown_, 1);
    EXPECT_FALSE(MarkerExists());
    // Ticked off: no intro.
    StartFirstRun([](localisation::TfirstForm& first) { first.Button1->click(); });
    EXPECT_EQ(introsShown_, 1);
    // Without the marker nothing of the first start runs.
    Start();
    EXPECT_EQ(introsShown_, 1);
}

TEST_F(LanguageChoice, NoLanguageFilesAtAll) {
    StartFirstRun([](localisation::TfirstForm& first) {
        EXPECT_EQ(first.ed_lang->count(), 0);
        EXPECT_TRUE(first.ed_lang->currentText().isEmpty());
        first.Button1->click();
    });
    EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"&?", "-"}));
    // The empty value: the built-in English.
    EXPECT_EQ(StoredLanguage(), "");
    EXPECT_FALSE(MarkerExists());
}

// Continue, Enter, Esc and a close by the window manager all store the choice and close.
class FirstRunWayOut : public LanguageChoice, public ::testing::WithParamInterface<int> {};

TEST_P(FirstRunWayOut, StoresTheChosenLanguage) {
    WriteLanguage("Deutsch", "[mainWindow]\r\npg_files=Dateien\r\n");
    WriteLanguage("Russian", "[mainWindow]\r\npg_files=Faily\r\n");
    int result = -1;
    StartFirstRun([&](localisation::TfirstForm& first) {
        first.ed_lang->setCurrentIndex(1);
        QObject::connect(&first, &QDialog::finished, [&](int r) { result = r; });
        switch (GetParam()) {
            case 0:
                first.Button1->click();
                break;
            case 1:
                QTest::keyClick(&first, Qt::Key_Return);
                break;
            case 2:
                QTest::keyClick(&first, Qt::Key_Escape);
                break;
            case 3:
                first.close();
                break;
        }
        EXPECT_FALSE(first.isVisible());
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(StoredLanguage(), "Russian");
    EXPECT_EQ(Tab(Form().TabSheet1), "Faily");
    EXPECT_FALSE(MarkerExists());
}

INSTANTIATE_TEST_SUITE_P(ContinueEnterEscClose, FirstRunWayOut, ::testing::Values(0, 1, 2, 3));

TEST_F(LanguageChoice, HelpOpensTheHelpAndTheWindowStays) {
    StartFirstRun([&](localisation::TfirstForm& first) {
        first.Button2->click();
        EXPECT_TRUE(first.isVisible());
        ASSERT_EQ(starter_.Starts().size(), 1u);
        EXPECT_EQ(starter_.Starts()[0].args,
                  (std::vector<std::string>{Folder() + "help/index.htm"}));
        first.Button1->click();
    });
}

TEST_F(LanguageChoice, NoMarkerNoFirstRunWindow) {
    WriteLanguage("Deutsch", "");
    Start();
    EXPECT_FALSE(App().firstForm()->isVisible());
    EXPECT_TRUE(App().firstForm()->ed_lang->count() == 0);
    EXPECT_EQ(StoredLanguage(), "<none>");
}

TEST_F(LanguageChoice, ReadOnlySettingsFileTheErrorIsShownAndContinueStillCloses) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write a read-only file";
    }
    WriteLanguage("Deutsch", "[mainWindow]\r\npg_files=Dateien\r\n");
    WriteFile(SettingsPath(), "[Common]\r\n");
    QFile::setPermissions(QString::fromStdString(SettingsPath()), QFile::ReadOwner);
    bool closed = false;
    StartFirstRun([&](localisation::TfirstForm& first) {
        first.Button1->click();
        closed = !first.isVisible();
    });
    EXPECT_TRUE(closed);
    ASSERT_EQ(boxes_.Records().size(), 1u);
    EXPECT_EQ(boxes_.Records()[0].kind, platform::AnsweringMessageBoxes::Kind::error);
    EXPECT_EQ(boxes_.Records()[0].text,
              "Unable to write to " + SettingsPath() + "\nPermission denied.");
    // The built-in English stays.
    EXPECT_EQ(Tab(Form().TabSheet1), "&Files");
    EXPECT_EQ(ReadFile(SettingsPath()), "[Common]\r\n");
}

TEST_F(LanguageChoice, ReadOnlyProgramFolderTheErrorIsShownAndContinueStillCloses) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write into a read-only folder";
    }
    WriteLanguage("Deutsch", "[mainWindow]\r\npg_files=Dateien\r\n");
    PutMarker();
    // No settings file, and none can be made.
    const QString folder = QString::fromStdString(Folder());
    const auto writable = QFile::permissions(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    bool closed = false;
    StartFirstRun([&](localisation::TfirstForm& first) {
        first.Button1->click();
        closed = !first.isVisible();
    });
    QFile::setPermissions(folder, writable);
    EXPECT_TRUE(closed);
    ASSERT_EQ(boxes_.Records().size(), 1u);
    EXPECT_EQ(boxes_.Records()[0].kind, platform::AnsweringMessageBoxes::Kind::error);
    EXPECT_EQ(boxes_.Records()[0].text,
              "Unable to write to " + SettingsPath() + "\nPermission denied.");
    EXPECT_EQ(Tab(Form().TabSheet1), "&Files");
    EXPECT_FALSE(platform::FileExists(SettingsPath()));
    // The marker could not be deleted either: the next start asks again.
    EXPECT_TRUE(MarkerExists());
}

TEST_F(LanguageChoice, AMenuChoiceIsStoredAndAppliedAtOnce) {
    WriteLanguage("Deutsch",
                  "[mainWindow]\r\npg_files=Dateien\r\n[new]\r\ncapt=Neues Projekt\r\n"
                  "[addFolder]\r\ncapt=Ordner dazu\r\n[repr]\r\ncapt=Schon geschuetzt\r\n"
                  "[fbrow]\r\ncapt=Ordnerwahl\r\n");
    WriteLanguage("A&B", "[mainWindow]\r\npg_files=AB\r\n");
    Start();
    const std::string browser = App().folderBrowser()->windowTitle().toStdString();
    ASSERT_EQ(MenuCaptions(), (std::vector<std::string>{"&?", "-", "A&&B", "Deutsch"}));

    emit Form().Language1->aboutToShow();  // the submenu gives access keys as it opens
    LanguageItem(1)->trigger();
    EXPECT_EQ(StoredLanguage(), "Deutsch");
    EXPECT_EQ(Tab(Form().TabSheet1), "Dateien");
    EXPECT_EQ(App().newForm()->windowTitle().toStdString(), "Neues Projekt");
    EXPECT_EQ(App().addFolder()->windowTitle().toStdString(), "Ordner dazu");
    EXPECT_EQ(App().reprForm()->windowTitle().toStdString(), "Schon geschuetzt");
    // The folder browser keeps the language it had at start-up.
    EXPECT_EQ(App().folderBrowser()->windowTitle().toStdString(), browser);

    // A name that holds "&" keeps it.
    LanguageItem(0)->trigger();
    EXPECT_EQ(StoredLanguage(), "A&B");
    EXPECT_EQ(Tab(Form().TabSheet1), "AB");

    // The folder browser shows a new language from the next start on.
    ChooseLanguage("Deutsch");
    Start();
    EXPECT_EQ(App().folderBrowser()->windowTitle().toStdString(), "Ordnerwahl");
}

TEST_F(LanguageChoice, TheLanguageHelpItemOpensItsPage) {
    Start();
    starter_.Clear();
    Trigger("mLangHelp");
    ASSERT_EQ(starter_.Starts().size(), 1u);
    EXPECT_EQ(starter_.Starts()[0].args, (std::vector<std::string>{Folder() + "help/lang.htm"}));
}

}  // namespace
}  // namespace veil::app::testing
