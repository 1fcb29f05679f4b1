// The main window keeps the size of its design whatever a language file gives it: the tabs
// scroll, a text too long for its place is drawn smaller and then cut, and everything, the
// buttons below the pages above all, stays inside the window.

#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "frame_fixture.h"
#include "localisation/dialog_texts.h"

namespace veil::app::testing {
namespace {

// Words up to the given number of characters.
std::string Words(std::size_t characters) {
    static const std::string words = "Schutz vor Spam und Kopien fuer jede Seite der Website ";
    std::string text;
    while (text.size() < characters) {
        text += words;
    }
    text.resize(characters);
    return text;
}

class FitTest : public FrameTest {
  protected:
    // Chooses the language from the Options menu, as a user would: the window takes it at once.
    void ChooseFromMenu(const std::string& name, const std::string& file) {
        WriteLanguage(name, file);
        Start();
        FireStartupTimer();
        Choose(name);
    }
    // Chooses a language already listed in the Options menu.
    void Choose(const std::string& name) {
        designed_ = Form().size();
        for (QAction* item : Form().Language1->actions()) {
            if (item->data().toByteArray().toStdString() == name) {
                item->trigger();
            }
        }
        QApplication::processEvents();
    }
    // Shows the page of the control, as its tab would.
    void ShowPageOf(QWidget* control) {
        for (QWidget* sheet = control; sheet != nullptr; sheet = sheet->parentWidget()) {
            const int index = Form().PageControl1->indexOf(sheet);
            if (index >= 0) {
                Form().PageControl1->setCurrentIndex(index);
            }
        }
        QApplication::processEvents();
    }
    // Every control shown lies inside the window, and the buttons below the pages are whole.
    void ExpectEverythingInside(const std::string& where, const QWidget* cut = nullptr) {
        TmainForm& f = Form();
        EXPECT_EQ(f.size(), designed_) << where;
        const QRect window = f.rect();
        for (QWidget* control : f.centralWidget()->findChildren<QWidget*>()) {
            if (control->isVisible() && !control->objectName().isEmpty()) {
                const QRect place(control->mapTo(&f, QPoint(0, 0)), control->size());
                EXPECT_TRUE(window.contains(place))
                    << where << ": " << control->objectName().toStdString() << " lies outside";
            }
        }
        for (QPushButton* button : {f.Button1, f.Button2, f.aboutButton}) {
            if (button == cut) {
                continue;
            }
            EXPECT_GE(button->width(), button->sizeHint().width())
                << where << ": " << button->objectName().toStdString() << " is cut";
        }
    }
    // The same on every page and with the run's panel shown; cut is the control whose text is
    // too long to show whole.
    void ExpectEveryPageInside(const QWidget* cut = nullptr) {
        TmainForm& f = Form();
        for (int i = 0; i < f.PageControl1->count(); ++i) {
            f.PageControl1->setCurrentIndex(i);
            QApplication::processEvents();
            ExpectEverythingInside(f.PageControl1->widget(i)->objectName().toStdString(), cut);
        }
        // The run's panel in place of the buttons.
        f.Panel1->show();
        QApplication::processEvents();
        ExpectEverythingInside("run panel", cut);
        EXPECT_GE(f.Button14->width(), f.Button14->sizeHint().width());
        f.Panel1->hide();
    }
    QSize designed_;
};

TEST_F(FitTest, TheDesignShowsEveryTabWithoutScrolling) {
    Start();
    designed_ = Form().size();
    QTabBar* tabs = Form().PageControl1->tabBar();
    for (QToolButton* scroll : tabs->findChildren<QToolButton*>()) {
        EXPECT_FALSE(scroll->isVisible());
    }
    EXPECT_LE(tabs->tabRect(tabs->count() - 1).right(), tabs->width());
    ExpectEveryPageInside();
}

TEST_F(FitTest, A2047CharacterTabCaptionLeavesTheWindowItsSize) {
    ChooseFromMenu("Lang", "[mainWindow]\r\npg_files=" + Words(2047) + "\r\n");
    TmainForm& f = Form();
    QTabBar* tabs = f.PageControl1->tabBar();
    ASSERT_EQ(tabs->tabText(0).size(), 2047);
    // The caption is cut short in its tab, and the tabs scroll.
    EXPECT_LE(tabs->tabRect(0).width(), tabs->width() / 2);
    EXPECT_TRUE(tabs->usesScrollButtons());
    ExpectEveryPageInside();
    // Each tab can still be reached from the keyboard: the arrow keys on the tabs walk to the
    // last one, which the tabs scroll to show whole.
    f.PageControl1->setCurrentIndex(0);
    Activate();
    tabs->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([tabs] { return tabs->hasFocus(); }, 5000));
    for (int i = 1; i < tabs->count(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_EQ(f.PageControl1->currentIndex(), i);
    }
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TabSheet7);
    QApplication::processEvents();
    const QRect last = tabs->tabRect(f.PageControl1->indexOf(f.TabSheet7));
    EXPECT_TRUE(tabs->rect().contains(last));

    // A program started in that language is no different.
    Start();
    EXPECT_EQ(Form().size(), designed_);
}

// The key and the control that shows its text.
struct LongText {
    const char* key;
    const char* control;
};

void PrintTo(const LongText& text, std::ostream* out) {
    *out << text.key;
}

class LongTexts : public FitTest, public ::testing::WithParamInterface<LongText> {};

TEST_P(LongTexts, Of2047CharactersStayInsideTheWindowsDesignedSize) {
    const LongText& text = GetParam();
    ChooseFromMenu("Lang", std::string("[mainWindow]\r\n") + text.key + "=" + Words(2047) + "\r\n");
    TmainForm& f = Form();
    QWidget* control = nullptr;
    if (text.control != nullptr) {
        control = f.findChild<QWidget*>(QString::fromLatin1(text.control));
        ASSERT_NE(control, nullptr) << text.control;
        ShowPageOf(control);
        ASSERT_EQ(localisation::ControlText(control).size(), 2047);
        // Drawn as small as the fitting goes, then cut at its place's edge.
        EXPECT_EQ(QFontInfo(control->font()).pixelSize(), 7);
    }
    ExpectEveryPageInside(control);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongTexts,
    ::testing::Values(
        LongText{"pg_res", nullptr}, LongText{"lb_Root", "lb_Root"},
        LongText{"lb_emaillinks", "lb_emaillinks"}, LongText{"radio_hole", "radio_hole"},
        LongText{"check_DisCache", "check_DisCache"}, LongText{"check_passw", "check_passw"},
        LongText{"Button3", "Button3"}, LongText{"Button7", "Button7"},
        LongText{"check_SaveOptions", "check_SaveOptions"}, LongText{"lb_TagsHint", "lb_TagsHint"},
        LongText{"lb_width", "lb_width"}, LongText{"aboutbutton", "aboutButton"},
        LongText{"Button1", "Button1"}, LongText{"lb_clickToTerm", nullptr},
        LongText{"mm_File", nullptr}, LongText{"lb_file_s", nullptr}),
    [](const ::testing::TestParamInfo<LongText>& test) { return std::string(test.param.key); });

// A language chosen while the window is on the screen: a text longer than the one before, with
// room for it beside the list, takes that room in its own font instead of being drawn smaller in
// the place the text before had.
TEST_F(FitTest, ALongerTextChosenFromTheMenuTakesTheRoomThereIsInItsOwnFont) {
    WriteLanguage("Wider", "");  // listed in the menu; its text is written once measured
    Start();
    FireStartupTimer();
    TmainForm& f = Form();
    const int font = QFontInfo(f.Button13->font()).pixelSize();
    const int before = f.Button13->width();
    // Half again as wide as the button is, still within a third of the window.
    const QFontMetrics metrics(f.Button13->font());
    std::string value;
    for (std::size_t n = 10;
         metrics.horizontalAdvance(QString::fromStdString(value)) < before * 3 / 2; n += 2) {
        value = Words(n);
    }
    ASSERT_LT(metrics.horizontalAdvance(QString::fromStdString(value)) + 20, f.width() / 3);
    WriteLanguage("Wider", "[mainWindow]\r\nButton13=" + value + "\r\n");
    Choose("Wider");
    ASSERT_EQ(f.Button13->text().toStdString(), value);
    EXPECT_EQ(QFontInfo(f.Button13->font()).pixelSize(), font);
    EXPECT_GT(f.Button13->width(), before);
    EXPECT_LE(f.Button13->sizeHint().width(), f.Button13->width());
    ExpectEverythingInside("Wider");
}

// A text somewhat too long for its place is drawn smaller and shows whole; a language with a text
// that fits gives the control its own font back.
TEST_F(FitTest, ATextALittleTooLongIsDrawnSmallerAndWholeAndAShortOneGetsTheFontBack) {
    Start();
    TmainForm& f = Form();
    QWidget* const controls[] = {f.lb_ToSave, f.check_DisCache, f.Button3, f.lb_status};
    std::string file = "[mainWindow]\r\n";
    std::vector<int> fonts;
    for (QWidget* control : controls) {
        ShowPageOf(control);
        fonts.push_back(QFontInfo(control->font()).pixelSize());
        // A quarter longer than the most room it can get (for the wrapped label: than its four
        // lines).
        const auto* label = qobject_cast<QLabel*>(control);
        const bool wrapped = label != nullptr && label->wordWrap();
        const QFontMetrics metrics(control->font());
        const int width =
            control->maximumWidth() < QWIDGETSIZE_MAX ? control->maximumWidth() : control->width();
        const int room = wrapped ? 4 * width : width;
        std::string value;
        for (std::size_t n = 10;
             metrics.horizontalAdvance(QString::fromStdString(value)) < room * 5 / 4; n += 5) {
            value = Words(n);
        }
        file += control->objectName().toStdString() + "=" + value + "\r\n";
    }
    WriteLanguage("Long", file);
    WriteLanguage("Short",
                  "[mainWindow]\r\nlb_ToSave=Ziel:\r\ncheck_DisCache=Cache\r\n"
                  "Button3=Dazu\r\nlb_status=Kurz\r\n");
    ChooseLanguage("Long");
    f.formLocalize();
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        QWidget* control = controls[i];
        const std::string name = control->objectName().toStdString();
        ShowPageOf(control);
        EXPECT_LT(QFontInfo(control->font()).pixelSize(), fonts[i]) << name;
        const auto* label = qobject_cast<QLabel*>(control);
        if (label != nullptr && label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name;
        } else {
            EXPECT_LE(control->sizeHint().width(), control->width()) << name;
        }
    }
    ChooseLanguage("Short");
    f.formLocalize();
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        ShowPageOf(controls[i]);
        EXPECT_EQ(QFontInfo(controls[i]->font()).pixelSize(), fonts[i])
            << controls[i]->objectName().toStdString();
    }
}

}  // namespace
}  // namespace veil::app::testing
