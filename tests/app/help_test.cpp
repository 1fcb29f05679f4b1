// Help topics and the browser: what reaches the started program.

#include <QTabWidget>

#include "app/help.h"
#include "app/maker.h"
#include "frame_fixture.h"
#include "platform/paths.h"

namespace veil::app::testing {
namespace {

// Works from the starts recorded in starter_. TakeStart empties that record, so a test can trigger
// one command after another and tie each start to its command.
class HelpTest : public FrameTest {
  protected:
    // The one start since the last call: program and its single argument.
    std::pair<std::string, std::string> TakeStart() {
        // A copy, since plain auto drops a reference, so the entries stay readable after Clear().
        const auto starts = starter_.Starts();
        starter_.Clear();
        // No start, two starts or a start with two arguments fails the test. ADD_FAILURE is used
        // because ASSERT_ macros cannot stand in a function that returns a value.
        if (starts.size() != 1 || starts[0].args.size() != 1) {
            ADD_FAILURE() << starts.size() << " starts";
            return {};
        }
        return {starts[0].program, starts[0].args[0]};
    }
};

TEST_F(HelpTest, ContentsOpensThePageOfTheCurrentTab) {
    Start();
    const std::pair<const char*, const char*> pages[] = {
        {"TabSheet1", "t_files.htm"}, {"TabSheet2", "t_meta.htm"},  {"TabSheet3", "t_misc1.htm"},
        {"TabSheet4", "t_crypt.htm"}, {"TabSheet5", "t_misc2.htm"}, {"TabSheet6", "t_tags.htm"},
        {"TabSheet7", "t_res.htm"},   {"TabSheet8", "t_eff.htm"},
    };
    for (const auto& [sheet, page] : pages) {
        // The page has to be current before the command runs, as the topic depends on it: with
        // TabSheet4 in front, help/t_crypt.htm is expected.
        Find<QTabWidget>("PageControl1")->setCurrentWidget(Find<QWidget>(sheet));
        Trigger("Contents1");
        EXPECT_EQ(TakeStart(), std::make_pair(BrowserPath(), Folder() + "help/" + page)) << sheet;
    }
}

TEST_F(HelpTest, HelpMePleaseLanguageHelpAndWebSite) {
    Start();
    Click("aboutButton");
    EXPECT_EQ(TakeStart(), std::make_pair(BrowserPath(), Folder() + "help/index.htm"));
    Trigger("mLangHelp");
    EXPECT_EQ(TakeStart(), std::make_pair(BrowserPath(), Folder() + "help/lang.htm"));
    Trigger("WebSite1");
    EXPECT_EQ(TakeStart(), std::make_pair(BrowserPath(), std::string(kMakerWebAddress)));
}

TEST_F(HelpTest, ArgumentsWithBlanksAndShellCharactersReachTheBrowserWhole) {
    // Called directly, without Start(). A shell would split this path at its blanks and semicolon
    // and try to run x; here it must stay one argument.
    LaunchBrowser("/out/my docs/a b;$(x).htm");
    EXPECT_EQ(TakeStart(), std::make_pair(BrowserPath(), std::string("/out/my docs/a b;$(x).htm")));
}

TEST_F(HelpTest, NoBrowserStartsNothingAndReportsNothing) {
    RemoveBrowser();
    Start();
    Trigger("Contents1");
    Trigger("WebSite1");
    EXPECT_TRUE(starter_.Starts().empty());
    EXPECT_TRUE(boxes_.Records().empty());
}

// The pages that the program opens lie in data/help, which the build copies beside the program.
TEST(HelpPages, EveryPageTheProgramOpensIsShipped) {
    // Looks in the source tree, so no program is started. The list is kept by hand: a page the
    // program newly opens has to be added.
    const std::string folder = std::string(QT_TESTCASE_SOURCEDIR) + "/../../data/help/";
    for (const char* page :
         {"index.htm", "t_files.htm", "t_meta.htm", "t_misc1.htm", "t_crypt.htm", "t_misc2.htm",
          "t_tags.htm", "t_res.htm", "t_eff.htm", "lang.htm", "new_pr.htm", "express.htm"}) {
        EXPECT_TRUE(platform::FileExists(folder + page)) << page;
    }
}

}  // namespace
}  // namespace veil::app::testing
