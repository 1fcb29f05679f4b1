// What the two single-file tools share: the proposed output name and the view buttons.

#include <filesystem>

#include <QUrl>

#include "app/singleFile.h"
#include "frame_fixture.h"
#include "platform/shell.h"

namespace veil::app::testing {
namespace {

// Pins down what a protected copy is called and how a given file name reaches the browser. The
// naming cases go through a plain function on strings, so no file has to exist. The viewing cases
// need the frame fixture: ViewFileInBrowser either shows a message box or hands an address to the
// shell, and both ends are replaced by recorders whose lists are compared afterwards.
TEST(ProtectedOutputNameTest, InsertsBeforeTheExtensionOfTheFileName) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/site/index.htm", "/site/index__protected.htm"},
        {"/site/a.b.htm", "/site/a.b__protected.htm"},
        {"/site/readme", "/site/readme__protected"},
        {".htaccess", ".htaccess__protected"},
        {"/site/.htaccess", "/site/.htaccess__protected"},
        {"/site/page.", "/site/page__protected."},
        {"index.htm", "index__protected.htm"},
        {"", "__protected"},
        {"/site/", "/site/__protected"},
        // Untrimmed: the blanks stay where they are.
        {" /site/a.htm ", " /site/a__protected.htm "},
        // A dot in a folder name is no extension of the file.
        {"/my.site/readme", "/my.site/readme__protected"},
        {"/home/u/.config/readme", "/home/u/.config/readme__protected"},
        {"/my.site/v2.0/index.html", "/my.site/v2.0/index__protected.html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProtectedOutputName(c.in), c.out) << c.in;
    }
}

class ViewFileTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        // From here on a file to be viewed goes to the recorder, not to the desktop. The recorder
        // is a member, so TearDown has to unregister it before the fixture goes.
        platform::SetShellOpener(&opener_);
        saved_ = std::filesystem::current_path();
    }
    void TearDown() override {
        // The working directory belongs to the whole process, so a test that moved it would
        // otherwise leave the next ones in its folder.
        std::filesystem::current_path(saved_);
        platform::SetShellOpener(nullptr);
        FrameTest::TearDown();
    }
    platform::RecordingShellOpener opener_;
    std::filesystem::path saved_;
};

TEST_F(ViewFileTest, ABlankNameAndAMissingFileGiveTheirMessages) {
    ViewFileInBrowser(" \t ", "File not found");
    ViewFileInBrowser(" /nowhere/a.htm\n", "File not found");
    // The message gets a blank of its own before the given text, so a text that starts with one
    // ends up with two.
    ViewFileInBrowser("/nowhere/b.htm", " File not found");
    ViewFileInBrowser(Folder(), "File not found");  // a folder is no file
    EXPECT_EQ(boxes_.Shown(), (std::vector<std::string>{
                                  "Enter file name in the nearest text field",
                                  "\"/nowhere/a.htm\":\n\n File not found",
                                  "\"/nowhere/b.htm\":\n\n  File not found",
                                  "\"" + Folder() + "\":\n\n File not found",
                              }));
    EXPECT_TRUE(opener_.Opened().empty());
}

TEST_F(ViewFileTest, AFileIsOpenedAsAFileUrlEvenWhenItsNameLooksLikeAnAddress) {
    WriteFile(Folder() + "http:x.htm", "<p>x</p>");
    WriteFile(Folder() + "a b#c.htm", "<p>y</p>");
    // "http:x.htm" is given without a folder, so it can only be found from here.
    std::filesystem::current_path(Folder());
    ViewFileInBrowser("http:x.htm", "File not found");
    ViewFileInBrowser("  " + Folder() + "a b#c.htm  ", "File not found");
    ASSERT_EQ(opener_.Opened().size(), 2u);
    const std::pair<std::string, std::string> expected[] = {
        {opener_.Opened()[0], Folder() + "http:x.htm"},
        {opener_.Opened()[1], Folder() + "a b#c.htm"},
    };
    for (const auto& [opened, file] : expected) {
        EXPECT_EQ(opened.rfind("file://", 0), 0u) << opened;
        // An unescaped "#" would start a fragment here and toLocalFile would return a path ending
        // in "a b", so equality proves that the name was escaped.
        const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(opened));
        EXPECT_EQ(url.toLocalFile().toStdString(), file) << opened;
    }
    EXPECT_TRUE(boxes_.Shown().empty());
}

}  // namespace
}  // namespace veil::app::testing
