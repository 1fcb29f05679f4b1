// The main window as it is created and shown: pages, controls, menus, change marking, the
// whole-page options, the page commands and the shortcuts.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/stringGrid.h"
#include "frame_fixture.h"
#include "platform/error_box.h"

namespace veil::app::testing {
namespace {

TEST_F(FrameTest, PagesInTabOrder) {
    Start();
    const char* names[] = {"TabSheet1", "TabSheet4", "TabSheet2", "TabSheet3",
                           "TabSheet5", "TabSheet6", "TabSheet8", "TabSheet7"};
    const char* captions[] = {"&Files",          "Encr&yption type", "&Meta tags",
                              "Misc &options I", "Misc o&ptions II", "Ta&gs to skip",
                              "&Effects",        "Res&ults"};
    auto* pages = Find<QTabWidget>("PageControl1");
    ASSERT_EQ(pages->count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pages->widget(i)->objectName().toStdString(), names[i]);
        EXPECT_EQ(pages->tabText(i).toStdString(), captions[i]);
    }
    EXPECT_EQ(pages->currentWidget(), Find<QWidget>("TabSheet1"));
}

// The localiser visits each sheet's direct children in order and takes those marked with tag 4.
TEST_F(FrameTest, LocalizableControlsAreTheSheetsDirectChildrenInOrder) {
    Start();
    const std::pair<const char*, std::vector<std::string>> sheets[] = {
        {"TabSheet1",
         {"lb_SelFilesToProtect", "lb_ToSave", "lb_Root", "Button3", "Button4", "Button5",
          "Button6", "Button13"}},
        {"TabSheet2",
         {"lb_definemeta", "lb_disCache", "lb_disRobots", "lb_fastRevisit", "lb_immExpired",
          "check_DisCache", "check_DisRobots", "check_Revisit", "check_Expired"}},
        {"TabSheet3",
         {"lb_disRM1", "lb_defMisc1", "lb_disRM2", "lb_disOff1", "lb_disOff2", "lb_copr1",
          "lb_copr2", "lb_200_1", "lb_200_2", "check_DisRMouse", "check_DisOff", "check_Copy",
          "check_200"}},
        {"TabSheet4",
         {"lb_SelPrMeth", "lb_emaillinks", "lb_alllinks", "lb_allsite", "lb_encHEAD1",
          "lb_encHEAD2", "radio_emailsonly", "radio_hrefs", "radio_hole", "check_encHEAD",
          "check_passw"}},
        {"TabSheet5",
         {"lb_defMisc2", "lb_killFrames1", "lb_sign1", "lb_sign2", "lb_skip128_1", "lb_skip128_2",
          "lb_IE6IT1", "lb_IE6IT2", "lb_disSel1", "lb_disSel2", "lb_killFrames2", "lb_disPrint1",
          "lb_disPrint2", "check_KillFrames", "check_sign", "check_skip128", "check_IE6IT",
          "check_disSelect", "check_disPrint"}},
        {"TabSheet6", {"lb_defTags", "lb_TagsHint", "Button11"}},
        {"TabSheet7",
         {"lb_defResults", "Button7", "Button8", "Button9", "Button10", "check_SaveOptions",
          "Button12", "Button15"}},
        {"TabSheet8",
         {"lb_defEffects", "lb_status", "lb_width", "lb_speed", "check_scr", "check_status"}},
    };
    std::size_t total = 0;
    for (const auto& [sheet, expected] : sheets) {
        std::vector<std::string> marked;
        for (QObject* child : Find<QWidget>(sheet)->children()) {
            if (child->property("tag").toInt() == 4) {
                marked.push_back(child->objectName().toStdString());
            }
        }
        EXPECT_EQ(marked, expected) << sheet;
        total += marked.size();
    }
    EXPECT_EQ(total, 77u);
    EXPECT_FALSE(Find<QLabel>("Label29")->property("tag").isValid());
    EXPECT_FALSE(Find<QPushButton>("Button14")->property("tag").isValid());
}

TEST_F(FrameTest, ControlsAtStart) {
    Start();
    struct Button {
        const char* name;
        const char* caption;
        bool enabled;
    };
    const Button buttons[] = {
        {"Button3", "&Add a file...", false},     {"Button13", "Add a folder...", false},
        {"Button4", "&Remove a file", false},     {"Button5", "Remo&ve all files", false},
        {"Button6", "&View original...", false},  {"Button11", "&Delete this pair", true},
        {"Button7", "&View a file...", false},    {"Button9", "Vie&w old version...", false},
        {"Button8", "D&elete...", false},         {"Button12", "Delete all...", false},
        {"Button15", "<- Clear list", true},      {"Button10", "E&dit...", false},
        {"Button1", "&Encrypt", false},           {"Button2", "E&xit", true},
        {"aboutButton", "Help me, please", true}, {"Button14", "Terminate", true},
    };
    for (const Button& b : buttons) {
        auto* button = Find<QPushButton>(b.name);
        EXPECT_EQ(button->text().toStdString(), b.caption) << b.name;
        EXPECT_EQ(button->isEnabled(), b.enabled) << b.name;
    }
    EXPECT_TRUE(Find<QPushButton>("Button1")->font().bold());
    EXPECT_FALSE(Find<QPushButton>("Button2")->font().bold());
    EXPECT_TRUE(Find<QRadioButton>("radio_hole")->font().bold());
    EXPECT_TRUE(Find<QCheckBox>("check_status")->font().bold());
    EXPECT_FALSE(Find<QCheckBox>("check_scr")->font().bold());
    EXPECT_FALSE(Find<QCheckBox>("check_SaveOptions")->font().bold());
    EXPECT_TRUE(Find<QLabel>("lb_TagsHint")->font().bold());
    EXPECT_TRUE(Find<QLabel>("lb_SelFilesToProtect")->font().bold());

    EXPECT_EQ(Find<QLabel>("Label29")->text().toStdString(), "0 file(s)");
    EXPECT_EQ(Find<QLabel>("lb_copr1")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(Find<QLineEdit>("edit_SiteRoot")->isReadOnly());
    EXPECT_FALSE(Find<QLineEdit>("edit_FolderToSave")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("SpeedButton2")->isEnabled());
    EXPECT_EQ(Find<QListWidget>("fileList")->count(), 0);
    EXPECT_EQ(Find<QListWidget>("resList")->count(), 0);
    EXPECT_TRUE(Find<QCheckBox>("check_SaveOptions")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("check_passw")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("edit_passw")->text().toStdString(), "");
    EXPECT_TRUE(Find<QWidget>("Panel1")->isHidden());
    EXPECT_EQ(Find<QProgressBar>("progrBar")->minimum(), 0);
    EXPECT_EQ(Find<QProgressBar>("progrBar")->maximum(), 100);
    EXPECT_EQ(Find<QProgressBar>("progrBar")->value(), 0);
    EXPECT_EQ(Form().Timer1->interval(), 750);

    auto* grid = Find<TStringGrid>("tagsList");
    EXPECT_EQ(grid->ColCount(), 2);
    EXPECT_EQ(grid->RowCount(), 21);
    EXPECT_EQ(grid->Cell(0, 0), "Starting tag");
    EXPECT_EQ(grid->Cell(1, 0), "Ending tag");

    EXPECT_EQ(Form().windowTitle().toStdString(), "Untitled - Quorvane Veilmark Pro");
    EXPECT_EQ(platform::ApplicationTitle(), "Untitled - Quorvane Veilmark Pro");
    EXPECT_EQ(Form().ProjectName(), "Untitled");
    EXPECT_FALSE(Form().AskedDelete());
    EXPECT_FALSE(Form().StopRequested());
    EXPECT_FALSE(Form().LastDeleteFailed());
}

TEST_F(FrameTest, ProjectNameIsEmptyUntilFormCreateAndTitleStaysUntilShown) {
    Create();
    EXPECT_EQ(Form().ProjectName(), "Untitled");
    EXPECT_EQ(platform::ApplicationTitle(), "Quorvane Veilmark PRO");
    EXPECT_FALSE(Form().Timer1->isActive());
}

TEST_F(FrameTest, MenusWithItemsShortcutsAndStates) {
    Start();
    struct Entry {
        const char* name;
        const char* caption;  // "-" for a separator
        const char* shortcut;
        bool enabled;
    };
    const std::pair<const char*, std::vector<Entry>> menus[] = {
        {"File1",
         {{"Newproject1", "&New project...", "Ctrl+N", true},
          {"Savefileslist1", "&Save project", "Ctrl+S", false},
          {"Saveprojectas1", "Save project &as...", "", false},
          {"Openfileslist1", "&Open project...", "Ctrl+O", true},
          {"N5", "-", "", true},
          {"Addafile1", "A&dd a file ...", "", false},
          {"Addafolder1", "Add a &folder ...", "", false},
          {"Encrypt1", "&Encrypt", "F9", false},
          {"Terminate1", "&Terminate", "", false},
          {"N1", "-", "", true},
          {"PasswordprotectHTMLfile1", "&Password protect HTML file...", "Ctrl+P", true},
          {"Expressprotect1", "Express &protection", "Ctrl+X", true},
          {"Clipboardprotect1", "Encrypt using &clipboard", "Ctrl+B", true},
          {"N10", "-", "", true},
          {"e1", "E&xit", "Alt+F4", true}}},
        {"Results1",
         {{"GotoTabSheet1", "&Go to Results page...", "F7", true},
          {"N4", "-", "", true},
          {"Restoreall1", "&Delete all protected files", "", false},
          {"Clearresultslist1", "&Clear results list", "", false}}},
        {"Options1",
         {{"Presets1", "&Set pre-defined options", "", true},
          {"N6", "-", "", true},
          {"Crypttype1", "&Encryption type...", "F2", true},
          {"Metatags1", "&Meta tags...", "F3", true},
          {"MiscpartI1", "M&isc (part I) ...", "F4", true},
          {"MiscpartII1", "Mis&c (part II) ...", "F5", true},
          {"Tagstoskip1", "&Tags to skip...", "F6", true},
          {"N3", "-", "", true},
          {"Language1", "&Language", "", true},
          {"N11", "-", "", true},
          {"Saveoptionsbeforequit1", "Sa&ve settings", "", true}}},
        {"Presets1",
         {{"Default1", "Restore all &defaults", "", true},
          {"SetdefaultTagsToSkip1", "Set only default &Tags To Skip", "", true},
          {"N7", "-", "", true},
          {"LightantiSPAMprotection1", "&Light - anti SPAM protection", "", true},
          {"Middleprotectalllinks1", "&Medium - protect all links", "", true},
          {"Hardencryptpagesourcefully1", "&High - fully encrypt page source", "", true},
          {"N9", "-", "", true},
          {"SetImageprotection1", "Set &Images protection", "", true},
          {"CancelImagesprotection1", "Cancel Ima&ges protection", "", true},
          {"N8", "-", "", true},
          {"ImproveSEranking1", "Enhance &SE ranking", "", true},
          {"Cancelthisimprovement1", "C&ancel this enhancement", "", true}}},
        {"Language1", {{"mLangHelp", "&?", "", true}, {"N13", "-", "", true}}},
        {"Help1",
         {{"Contents1", "&Contents", "F1", true},
          {"QuickIntro1", "&Quick Intro...", "", true},
          {"WebSite1", "&Web Site", "Ctrl+F1", true},
          {"N2", "-", "", true},
          {"About1", "&About Veilmark Pro...", "Shift+F1", true}}},
    };
    for (const auto& [menuName, entries] : menus) {
        const QList<QAction*> actions = Find<QMenu>(menuName)->actions();
        ASSERT_EQ(static_cast<std::size_t>(actions.size()), entries.size()) << menuName;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            QAction* item = actions[static_cast<int>(i)];
            EXPECT_EQ(item->objectName().toStdString(), e.name) << menuName;
            EXPECT_EQ(TmainForm::MenuCaption(item).toStdString(), e.caption) << e.name;
            EXPECT_EQ(item->shortcut().toString().toStdString(), e.shortcut) << e.name;
            EXPECT_EQ(item->isEnabled(), e.enabled) << e.name;
        }
    }
    EXPECT_EQ(Find<QMenu>("File1")->title().toStdString(), "File");
    EXPECT_EQ(Find<QMenu>("Results1")->title().toStdString(), "Results");
    EXPECT_EQ(Find<QMenu>("Options1")->title().toStdString(), "Options");
    EXPECT_EQ(Find<QMenu>("Help1")->title().toStdString(), "Help");
    EXPECT_TRUE(Item("Saveoptionsbeforequit1")->isChecked());
}

TEST_F(FrameTest, SeparatorTakesACaptionAndBecomesAnItem) {
    Start();
    QAction* line = Item("N5");
    TmainForm::SetMenuCaption(line, QStringLiteral("Tools"));
    EXPECT_FALSE(line->isSeparator());
    EXPECT_EQ(TmainForm::MenuCaption(line).toStdString(), "Tools");
    TmainForm::SetMenuCaption(line, QStringLiteral("-"));
    EXPECT_TRUE(line->isSeparator());
}

TEST_F(FrameTest, SubmenusAssignAccessKeysToItemsWithoutOne) {
    Start();
    QMenu* languages = Find<QMenu>("Language1");
    for (const char* name : {"Deutsch", "Dansk", "Russian", "R&omana", "D"}) {
        languages->addAction(QString::fromLatin1(name));
    }
    TmainForm::AssignAutoHotkeys(languages);
    QStringList captions;
    for (QAction* item : languages->actions()) {
        if (!item->isSeparator()) {
            captions << item->text();
        }
    }
    // "D" has no letter left and stays as it is.
    EXPECT_EQ(captions.join(QLatin1Char('|')).toStdString(),
              "&?|&Deutsch|D&ansk|&Russian|R&omana|D");

    QMenu* presets = Find<QMenu>("Presets1");
    Item("Default1")->setText(QStringLiteral("Defaults"));
    emit presets->aboutToShow();
    // "D" is not taken by another item of the presets ("&Tags", "&Light", "&Medium"...)
    EXPECT_EQ(Item("Default1")->text().toStdString(), "&Defaults");
}

// ---------------------------------------------------------------------------------------------
// Change marking

TEST_F(FrameTest, StartUpClearsItsOwnChangeMarksWhenTheTimerFires) {
    Start();
    EXPECT_FALSE(Form().ProjectSaved());  // FormShow ran the shared change handler
    FireStartupTimer();
    EXPECT_TRUE(Form().ProjectSaved());
    EXPECT_FALSE(Form().Timer1->isActive());
}

TEST_F(FrameTest, EveryOptionControlMarksTheProjectChanged) {
    Start();
    FireStartupTimer();
    const char* boxes[] = {"check_encHEAD", "check_passw",   "check_DisCache",   "check_DisRobots",
                           "check_Revisit", "check_Expired", "check_DisRMouse",  "check_DisOff",
                           "check_Copy",    "check_200",     "check_KillFrames", "check_sign",
                           "check_skip128", "check_IE6IT",   "check_disSelect",  "check_disPrint",
                           "check_status",  "check_scr"};
    Find<QRadioButton>("radio_hole")->setChecked(true);
    for (const char* name : boxes) {
        Form().Timer1Timer();
        auto* box = Find<QCheckBox>(name);
        box->setChecked(!box->isChecked());
        EXPECT_FALSE(Form().ProjectSaved()) << name;
    }
    const char* edits[] = {"edit_RMouse", "edit_DisOff",   "edit_Copy",
                           "edit_200",    "edit_status",   "edit_speed",
                           "edit_width",  "edit_SiteRoot", "edit_FolderToSave"};
    for (const char* name : edits) {
        Form().Timer1Timer();
        Find<QLineEdit>(name)->setText(QStringLiteral("changed"));
        EXPECT_FALSE(Form().ProjectSaved()) << name;
    }
    for (const char* name : {"radio_emailsonly", "radio_hrefs", "radio_hole"}) {
        Form().Timer1Timer();
        Find<QRadioButton>(name)->setChecked(true);
        EXPECT_FALSE(Form().ProjectSaved()) << name;
    }
}

TEST_F(FrameTest, SettingAValueAControlAlreadyHasRaisesNothing) {
    Start();
    FireStartupTimer();
    auto* cache = Find<QCheckBox>("check_DisCache");
    cache->setChecked(cache->isChecked());
    auto* copy = Find<QLineEdit>("edit_Copy");
    copy->setText(copy->text());
    Find<QRadioButton>("radio_emailsonly")->setChecked(true);  // already checked
    EXPECT_TRUE(Form().ProjectSaved());
}

TEST_F(FrameTest, PasswordTypingMarksNothingTickingThePasswordBoxDoes) {
    Start();
    Find<QRadioButton>("radio_hole")->setChecked(true);
    FireStartupTimer();
    Type("edit_passw", QStringLiteral("secret"));
    EXPECT_TRUE(Form().ProjectSaved());
    Tick("check_passw", true);
    EXPECT_FALSE(Form().ProjectSaved());
}

TEST_F(FrameTest, WholePageOptionsFollowRadioHoleAndKeepTheirState) {
    Start();
    Find<QRadioButton>("radio_hole")->setChecked(true);
    Tick("check_encHEAD", true);
    Tick("check_passw", true);
    Type("edit_passw", QStringLiteral("pw"));
    auto* password = Find<QLineEdit>("edit_passw");
    const QColor windowColour = password->palette().color(QPalette::Base);

    Find<QRadioButton>("radio_hrefs")->click();
    for (const char* name : {"check_encHEAD", "check_passw"}) {
        EXPECT_FALSE(Find<QCheckBox>(name)->isEnabled()) << name;
        EXPECT_TRUE(Find<QCheckBox>(name)->isChecked()) << name;
    }
    EXPECT_FALSE(password->isEnabled());
    EXPECT_EQ(password->text().toStdString(), "pw");
    EXPECT_NE(password->palette().color(QPalette::Base), windowColour);
    EXPECT_EQ(password->palette().color(QPalette::Base),
              password->palette().color(QPalette::Button));

    Find<QRadioButton>("radio_hole")->click();
    EXPECT_TRUE(Find<QCheckBox>("check_encHEAD")->isEnabled());
    EXPECT_TRUE(Find<QCheckBox>("check_passw")->isChecked());
    EXPECT_TRUE(password->isEnabled());
    EXPECT_EQ(password->palette().color(QPalette::Base), windowColour);
}

TEST_F(FrameTest, FormShowEnablesTheWholePageOptionsByRadioHole) {
    WriteFile(SettingsPath(), "[Common]\r\nCrType=2\r\n");
    Start();
    EXPECT_TRUE(Find<QCheckBox>("check_encHEAD")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>("edit_passw")->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// Page commands and shortcuts

TEST_F(FrameTest, FunctionKeysShowTheirPagesFromAnyPageAndFromAnEdit) {
    Start();
    Activate();
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_F2, "TabSheet4"}, {Qt::Key_F3, "TabSheet2"}, {Qt::Key_F4, "TabSheet3"},
        {Qt::Key_F5, "TabSheet5"}, {Qt::Key_F6, "TabSheet6"}, {Qt::Key_F7, "TabSheet7"},
    };
    auto* pages = Find<QTabWidget>("PageControl1");
    for (const auto& [key, sheet] : keys) {
        pages->setCurrentWidget(Find<QWidget>("TabSheet8"));
        QTest::keyClick(&Form(), key);
        EXPECT_EQ(pages->currentWidget()->objectName().toStdString(), sheet);
    }
    pages->setCurrentWidget(Find<QWidget>("TabSheet3"));
    auto* edit = Find<QLineEdit>("edit_Copy");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F7);
    EXPECT_EQ(pages->currentWidget(), Find<QWidget>("TabSheet7"));
}

TEST_F(FrameTest, DisabledItemsDoNothingThroughTheirShortcuts) {
    Start();
    Activate();
    QSignalSpy save(Item("Savefileslist1"), &QAction::triggered);
    QSignalSpy encrypt(Item("Encrypt1"), &QAction::triggered);
    QTest::keyClick(&Form(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&Form(), Qt::Key_F9);
    EXPECT_EQ(save.count(), 0);
    EXPECT_EQ(encrypt.count(), 0);
    Item("Encrypt1")->setEnabled(true);
    QTest::keyClick(&Form(), Qt::Key_F9);
    EXPECT_EQ(encrypt.count(), 1);
}

TEST_F(FrameTest, MenuShortcutWinsOverAnEditsOwnKey) {
    Start();
    Activate();
    QSignalSpy express(Item("Expressprotect1"), &QAction::triggered);
    auto* edit = Find<QLineEdit>("edit_Copy");
    edit->setFocus();
    edit->selectAll();
    const QString before = edit->text();
    // The command opens express protection modally; it is closed again at once.
    RunModal(
        [&] { QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier); },
        [](QWidget& dialog) { EXPECT_EQ(dialog.objectName(), QStringLiteral("expressForm")); });
    EXPECT_EQ(express.count(), 1);
    EXPECT_EQ(edit->text(), before);
}

TEST_F(FrameTest, TerminateSetsTheStopRequest) {
    Start();
    Click("Button14");
    EXPECT_TRUE(Form().StopRequested());
}

}  // namespace
}  // namespace veil::app::testing
