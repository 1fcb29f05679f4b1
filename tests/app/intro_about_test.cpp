// The quick intro with its slides, the about box and the link label.

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/URLLink.h"
#include "app/about.h"
#include "app/maker.h"
#include "app/qintro.h"
#include "frame_fixture.h"
#include "platform/shell.h"

namespace veil::app::testing {
namespace {

// The reference pictures come from the source tree, so a test can delete or overwrite the
// program's slides under Folder() and still compare with the real ones.
const std::string kShippedSlides = std::string(QT_TESTCASE_SOURCEDIR) + "/../../data/q_intro/";

// Drives the intro form that the running program owns. The form outlives its closing, so a test
// can hide it, show it again and see what was kept or reset.
class IntroTest : public FrameTest {
  protected:
    // The slides are copied before the program starts, so they are in place under Folder()
    // whenever the form looks for them.
    void SetUp() override {
        FrameTest::SetUp();
        CopySlides();
        Start();
        // The start-up timer would open the new-project wizard over a dialog a test shows.
        FireStartupTimer();
    }
    // Intro() goes through App(), so the form is hidden before the base class tears down.
    void TearDown() override {
        Intro().hide();
        FrameTest::TearDown();
    }
    TqintroForm& Intro() { return *App().qintroForm(); }
    // The picture shown is the shipped slide n, pixel for pixel.
    bool Shows(int n) {
        // A slide that cannot be read gives a null image and counts as not shown, so two empty
        // images never pass as a match. Both sides are converted to RGB32 because a GIF loads with
        // a colour table and a pixmap does not, and QImage compares equal only within one format.
        const QImage slide(QString::fromStdString(kShippedSlides + std::to_string(n) + ".gif"));
        return !slide.isNull() &&
               Intro().Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32) ==
                   slide.convertToFormat(QImage::Format_RGB32);
    }
    // Button1 is Back and Button2 is Next. Back is expected to be off on slide 1 and Next off on
    // slide 6.
    void ExpectButtons(bool back, bool next) {
        EXPECT_EQ(Intro().Button1->isEnabled(), back);
        EXPECT_EQ(Intro().Button2->isEnabled(), next);
    }
};

TEST(Slides, SixGifsOfTheSlideSizeAreShippedAndQtReadsGif) {
    // Asserted first, because without the plugin the reads below would all fail and hide the real
    // cause.
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("gif"))
        << "Qt's GIF image plugin is missing";
    for (int n = 1; n <= 6; ++n) {
        QImageReader reader(QString::fromStdString(kShippedSlides + std::to_string(n) + ".gif"));
        EXPECT_EQ(reader.format().toStdString(), "gif") << n;
        const QImage slide = reader.read();
        // A failed read gives a null image of size 0 by 0, so this check also catches a damaged
        // file.
        EXPECT_EQ(slide.size(), QSize(505, 353)) << n;
    }
}

TEST_F(IntroTest, TheMenuCommandShowsTheIntroOnSlideOne) {
    // The first function opens the dialog, the second works on it while it is open and must close
    // it, here with Button3. The checks after the call see the closed form.
    RunModal([this] { Trigger("QuickIntro1"); },
             [this](QWidget& dialog) {
                 EXPECT_EQ(&dialog, &Intro());
                 EXPECT_EQ(dialog.windowTitle().toStdString(),
                           "Quick Intro - Quorvane Veilmark PRO");
                 EXPECT_EQ(Intro().SlideNo(), 1);
                 EXPECT_TRUE(Shows(1));
                 EXPECT_EQ(Intro().Image1->size(), QSize(505, 353));
                 ExpectButtons(false, true);
                 Intro().Button3->click();
             });
    EXPECT_FALSE(Intro().isVisible());
    // 1 is QDialog::Accepted: closing the intro counts as accepting it.
    EXPECT_EQ(Intro().result(), 1);
}

TEST_F(IntroTest, NextFiveTimesThenBackAndAShowStartsAgainOnSlideOne) {
    Intro().show();
    // Five clicks lead from slide 1 to slide 6. Next stays enabled up to n = 5 and goes off at n =
    // 6, while Back is on from slide 2.
    for (int n = 2; n <= 6; ++n) {
        Intro().Button2->click();
        EXPECT_EQ(Intro().SlideNo(), n);
        EXPECT_TRUE(Shows(n)) << n;
        ExpectButtons(true, n < 6);
    }
    // Next on slide 6 and Back on slide 1 cannot be pressed; their actions change nothing.
    Intro().Button2Click();
    EXPECT_EQ(Intro().SlideNo(), 6);
    Intro().Button1->click();
    EXPECT_EQ(Intro().SlideNo(), 5);
    EXPECT_TRUE(Shows(5));
    ExpectButtons(true, true);

    // Closed on slide 5, so the return to slide 1 below can come only from showing the form again.
    Intro().Button3->click();
    EXPECT_FALSE(Intro().isVisible());
    Intro().show();
    EXPECT_EQ(Intro().SlideNo(), 1);
    EXPECT_TRUE(Shows(1));
    ExpectButtons(false, true);
    // click() does nothing on a disabled button, so the handler is called directly to test that it
    // stops at the first slide by itself.
    Intro().Button1Click();
    EXPECT_EQ(Intro().SlideNo(), 1);
    EXPECT_TRUE(boxes_.Records().empty());
}

TEST_F(IntroTest, AMissingSlideIsShownInTheErrorBoxAndTheNumberMovesOn) {
    // Removed after the program has started but before the intro is shown, so the slide must be
    // read when its turn comes, not at the start.
    std::remove((Folder() + "q_intro/3.gif").c_str());
    Intro().show();
    Intro().Button2->click();
    // The first click reaches slide 2, and this one asks for the missing slide 3.
    Intro().Button2->click();
    ASSERT_EQ(boxes_.Records().size(), 1u);
    EXPECT_EQ(boxes_.Records()[0].kind, platform::AnsweringMessageBoxes::Kind::error);
    EXPECT_NE(boxes_.Records()[0].text.find(Folder() + "q_intro/3.gif"), std::string::npos)
        << boxes_.Records()[0].text;
    // The number has moved on; the picture and the buttons are those of slide 2.
    EXPECT_EQ(Intro().SlideNo(), 3);
    EXPECT_TRUE(Shows(2));
    ExpectButtons(true, true);
    Intro().Button2->click();
    EXPECT_EQ(Intro().SlideNo(), 4);
    EXPECT_TRUE(Shows(4));
    // Still the one box from slide 3: moving on to slide 4 adds none, and the gap does not block
    // the way.
    EXPECT_EQ(boxes_.Records().size(), 1u);
}

TEST_F(IntroTest, ASlideOneThatFailsLeavesTheLastShowing) {
    Intro().show();
    // Walks from slide 1 to slide 6, so the state left behind differs clearly from that of slide
    // 1.
    for (int i = 0; i < 5; ++i) {
        Intro().Button2->click();
    }
    Intro().hide();
    // Not a picture at all, under the slide's name.
    WriteFile(Folder() + "q_intro/1.gif", "<html>not a picture</html>");
    Intro().show();
    ASSERT_EQ(boxes_.Records().size(), 1u);
    EXPECT_NE(boxes_.Records()[0].text.find("q_intro/1.gif"), std::string::npos);
    // Unlike Next, which moves the number on even when the picture fails, a failed show keeps
    // number, picture and buttons together on slide 6.
    EXPECT_EQ(Intro().SlideNo(), 6);
    EXPECT_TRUE(Shows(6));
    ExpectButtons(true, false);
}

TEST_F(IntroTest, EnterIsNextAndEscCloses) {
    Intro().show();
    QApplication::setActiveWindow(&Intro());
    // The key goes to the form, not to a button, so the dialog itself has to pass Enter on to
    // Next.
    QTest::keyClick(&Intro(), Qt::Key_Return);
    EXPECT_EQ(Intro().SlideNo(), 2);
    QTest::keyClick(&Intro(), Qt::Key_Escape);
    EXPECT_FALSE(Intro().isVisible());
    // QDialog's own reject() would leave 0. Esc has to give 1, the same result as Button3.
    EXPECT_EQ(Intro().result(), 1);
}

TEST_F(IntroTest, EnterAloneWalksToTheLastSlideAndThenCloses) {
    EXPECT_EQ(ExecModal(Intro(),
                        [this](QDialog& d) {
                            // The focus may arrive only some time after the dialog opens, and the
                            // key presses below depend on where it is.
                            WaitForFocus(d);
                            ASSERT_EQ(FocusName(), "Button2");
                            for (int slide = 2; slide <= TqintroForm::kSlides; ++slide) {
                                PressEnter();
                                EXPECT_EQ(Intro().SlideNo(), slide);
                            }
                            // Next is disabled on the last slide, and the focus moves on to Close.
                            ExpectButtons(true, false);
                            EXPECT_EQ(FocusName(), "Button3");
                            // The same key now presses Button3, which closes the dialog and gives
                            // ExecModal the expected 1.
                            PressEnter();
                            EXPECT_FALSE(d.isVisible());
                        }),
              1);
}

// ---------------------------------------------------------------------------------------------
// The about box

class AboutTest : public FrameTest {
  protected:
    // The recording opener is installed before the program starts, so a clicked link is noted in
    // shell_ instead of starting a real mail program or browser.
    void SetUp() override {
        FrameTest::SetUp();
        platform::SetShellOpener(&shell_);
        Start();
        FireStartupTimer();
    }
    // SetShellOpener was given a pointer to a member of this fixture, so it is taken back before
    // the fixture is destroyed and the pointer would dangle.
    void TearDown() override {
        About().hide();
        platform::SetShellOpener(nullptr);
        FrameTest::TearDown();
    }
    TForm2& About() { return *App().Form2(); }
    platform::RecordingShellOpener shell_;
};

TEST_F(AboutTest, ShiftF1ShowsTheBoxWithItsTextsAndLinks) {
    // Shift+F1 is a shortcut of the main window, and Qt delivers shortcuts to the active window.
    Activate();
    RunModal([this] { QTest::keyClick(&Form(), Qt::Key_F1, Qt::ShiftModifier); },
             [this](QWidget& dialog) {
                 ASSERT_EQ(&dialog, &About());
                 EXPECT_EQ(dialog.windowTitle().toStdString(), "About Veilmark PRO");
                 EXPECT_EQ(About().Label8->text().toStdString(), "Quorvane Veilmark Pro");
                 EXPECT_EQ(About().Label13->text().toStdString(), "version 2.11");
                 EXPECT_EQ(About().Label2->text().toStdString(), "WARNING!");
                 // The list type is spelled out and URLLink1 cast because the entries have
                 // different pointer types. Plain text keeps Qt from reading any of these lines as
                 // markup.
                 for (QLabel* line : std::initializer_list<QLabel*>{
                          About().Label4, About().Label5, About().Label6, About().Label7,
                          static_cast<QLabel*>(About().URLLink1)}) {
                     EXPECT_EQ(line->textFormat(), Qt::PlainText);
                     EXPECT_FALSE(line->text().isEmpty());
                 }
                 EXPECT_FALSE(About().Image1->pixmap().isNull());
                 // The address behind a link is checked apart from its caption: the mail link
                 // shows the bare address but opens it with mailto: in front.
                 const std::pair<TURLLink*, std::string> links[] = {
                     {About().URLLink1, kMakerWebAddress},
                     {About().URLLink3, kProductWebAddress},
                     {About().URLLink2, std::string("mailto:") + kSupportMailAddress}};
                 for (const auto& [link, address] : links) {
                     EXPECT_EQ(link->Link(), address);
                 }
                 EXPECT_EQ(About().URLLink1->text().toStdString(), kMakerWebHost);
                 EXPECT_EQ(About().URLLink2->text().toStdString(), kSupportMailAddress);
                 About().Button1->click();
             });
    EXPECT_EQ(About().result(), 1);
}

TEST_F(AboutTest, TheSupportLinkOpensTheMailProgram) {
    About().show();
    QTest::mouseClick(About().URLLink2, Qt::LeftButton);
    // Comparing the whole list also proves that one click opens the address once.
    EXPECT_EQ(shell_.Opened(),
              std::vector<std::string>{std::string("mailto:") + kSupportMailAddress});
    EXPECT_TRUE(About().isVisible());
}

TEST_F(AboutTest, AWarningLineEnterOrEscClosesTheBox) {
    const std::pair<const char*, std::function<void(TForm2&)>> ways[] = {
        {"Label4", [](TForm2& box) { QTest::mouseClick(box.Label4, Qt::LeftButton); }},
        {"Label5", [](TForm2& box) { QTest::mouseClick(box.Label5, Qt::LeftButton); }},
        {"Label6", [](TForm2& box) { QTest::mouseClick(box.Label6, Qt::LeftButton); }},
        {"Label7", [](TForm2& box) { QTest::mouseClick(box.Label7, Qt::LeftButton); }},
        {"Enter", [](TForm2& box) { QTest::keyClick(&box, Qt::Key_Return); }},
        {"Esc", [](TForm2& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
    };
    for (const auto& [way, act] : ways) {
        // The form is reused, so the 1 left by the previous way would make the result check pass
        // by itself. Starting from 0 shows that this way has set it.
        About().setResult(0);
        About().show();
        act(About());
        EXPECT_FALSE(About().isVisible()) << way;
        EXPECT_EQ(About().result(), 1) << way;
    }
    // The heading's labels are no way out.
    About().show();
    // A click on the heading must leave the box open, which shows that closing belongs to the
    // warning lines and not to the whole surface.
    QTest::mouseClick(About().Label8, Qt::LeftButton);
    EXPECT_TRUE(About().isVisible());
}

// ---------------------------------------------------------------------------------------------
// The link label

class LinkTest : public ::testing::Test {
  protected:
    // These tests need no running program, just the link label and a recorder for what it opens.
    void SetUp() override { platform::SetShellOpener(&shell_); }
    void TearDown() override { platform::SetShellOpener(nullptr); }
    // sendEvent delivers the event before it returns, so the caller can check the font on the next
    // line without moving a real pointer or running the event loop.
    static void Enter(TURLLink& link) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(&link, &enter);
    }
    static void Leave(TURLLink& link) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&link, &leave);
    }
    platform::RecordingShellOpener shell_;
};

TEST_F(LinkTest, ThePointerShowsTheFocusFontAndTheEventsFire) {
    QWidget owner;
    // The link gets owner as its parent and is deleted with it, so the test does not delete it.
    TURLLink* link = NewWebLink(&owner, "URLLink1", kMakerWebHost, kMakerWebAddress);
    std::vector<std::string> events;
    link->OnMouseEnter = [&](TURLLink& sender) {
        // Called after the focus font was applied.
        events.push_back(sender.Font().color == QColor(Qt::red) ? "enter red" : "enter");
    };
    // The colour is read inside the handler: blue shows that the normal font is already back when
    // the event fires.
    link->OnMouseLeave = [&](TURLLink& sender) {
        events.push_back(sender.Font().color == QColor(Qt::blue) ? "leave blue" : "leave");
    };
    EXPECT_EQ(link->Font().color, QColor(Qt::blue));
    EXPECT_TRUE(link->Font().face.underline());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    Enter(*link);
    EXPECT_EQ(link->Font().color, QColor(Qt::red));
    EXPECT_TRUE(link->Font().face.underline());
    Leave(*link);
    EXPECT_EQ(link->Font().color, QColor(Qt::blue));
    EXPECT_EQ(events, (std::vector<std::string>{"enter red", "leave blue"}));
}

TEST_F(LinkTest, AFontGivenWhileThePointerIsAwayComesBackAfterEnterAndLeave) {
    TURLLink link(nullptr);
    // The focus font is set first and the normal font after it, both before the pointer enters.
    // Leaving must bring back the bold green font, not the label's initial one.
    link.SetFocusFont({QFont(), Qt::red});
    QFont bold;
    bold.setBold(true);
    link.SetFont({bold, Qt::darkGreen});
    Enter(link);
    EXPECT_EQ(link.Font().color, QColor(Qt::red));
    Leave(link);
    EXPECT_EQ(link.Font(), (TFont{bold, Qt::darkGreen}));
}

TEST_F(LinkTest, TheFocusFontIsACopyOfTheOneGiven) {
    TURLLink link(nullptr);
    QFont face;
    face.setItalic(true);
    TFont given{face, Qt::red};
    link.SetFocusFont(given);
    // Changes the caller's font after handing it over. If the link kept a reference, it would now
    // turn yellow and upright under the pointer.
    given.color = Qt::yellow;
    given.face.setItalic(false);
    EXPECT_EQ(link.FocusFont(), (TFont{face, Qt::red}));
    Enter(link);
    EXPECT_EQ(link.Font().color, QColor(Qt::red));
    EXPECT_TRUE(link.Font().face.italic());
}

TEST_F(LinkTest, AClickOpensTheWholeAddressAndAnEmptyOneOpensNothing) {
    TURLLink link(nullptr);
    link.SetCaption("<b>plain</b>");
    // QTest clicks the middle of a widget, so the label, which is never shown or laid out, is
    // given a size of its own.
    link.resize(100, 20);
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_TRUE(shell_.Opened().empty());
    // The tags stay in the caption as typed, because the label treats its text as plain.
    EXPECT_EQ(link.text().toStdString(), "<b>plain</b>");
    EXPECT_EQ(link.textFormat(), Qt::PlainText);

    // Longer than the 255 characters a link was once held to: it opens whole.
    const std::string longAddress = "https://www.quorvane.example/" + std::string(300, 'a');
    // The address is 329 characters long, 29 for the host part and 300 for the path, well over
    // 255.
    link.SetLink(longAddress);
    QTest::mouseClick(&link, Qt::LeftButton);
    // A right click is no click.
    QTest::mouseClick(&link, Qt::RightButton);
    // Three clicks were sent, but one entry is expected: the first had no address to open and the
    // last used the right button.
    EXPECT_EQ(shell_.Opened(), std::vector<std::string>{longAddress});
}

}  // namespace
}  // namespace veil::app::testing
