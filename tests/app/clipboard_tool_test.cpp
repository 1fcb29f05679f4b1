// The clipboard tool: encoding on every change and on a choice in the list, the list kept across
// showings, Paste and Copy through the system clipboard, the paste at the caret on showing.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/linkLabel.h"
#include "app/protClp.h"
#include "engine/escape.h"
#include "frame_fixture.h"
#include "platform/code_page.h"

namespace veil::app::testing {
namespace {

// What the browser makes of an unescape script: the pieces joined, every "%xx" turned back.
std::string Unescape(const std::string& script) {
    const std::string open(engine::kUnescapeScriptOpen);
    const std::string close(engine::kUnescapeScriptClose);
    // The size check keeps the opening and closing parts from overlapping in a short script;
    // without it the length of the body, computed below, could wrap round.
    if (script.rfind(open, 0) != 0 || script.size() < open.size() + close.size() ||
        script.compare(script.size() - close.size(), close.size(), close) != 0) {
        ADD_FAILURE() << "not an unescape script: " << script;
        return {};
    }
    std::string body = script.substr(open.size(), script.size() - open.size() - close.size());
    std::string joined;
    const std::string split(engine::kUnescapeSplit);
    // Goes on by single characters so that a split is removed wherever it stands, even inside an
    // escape: with S for the split, "%4S1" becomes "%41" before anything is decoded.
    for (std::size_t at = 0; at < body.size();) {
        if (body.compare(at, split.size(), split) == 0) {
            at += split.size();
            continue;
        }
        joined += body[at++];
    }
    std::string text;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        // A "%" with fewer than two characters after it is kept as it is. Otherwise "%41" gives
        // stoi("41") in base 16, which is 65 or "A"; i moves on by 2 and the loop's own step
        // passes the last digit. Two characters that do not begin as a hex number make stoi throw.
        if (joined[i] == '%' && i + 2 < joined.size()) {
            text += static_cast<char>(std::stoi(joined.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            text += joined[i];
        }
    }
    return text;
}

class ClipboardToolTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        Start();
        // The tool pastes whenever it is shown, so text already on the clipboard would turn up in
        // the first box of a test that expects it empty.
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    }

    TClpProtForm& Tool() { return *App().ClpProtForm(); }
    // BoxText rather than toPlainText: the encoder's input has CR LF between lines and keeps
    // non-breaking spaces, while toPlainText gives a bare line feed and a plain space.
    std::string Orig() { return TClpProtForm::BoxText(*Tool().ed_orig); }
    std::string Enc() { return TClpProtForm::BoxText(*Tool().ed_enc); }
    void SetClipboard(const QString& text) {
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    }
    // A clipboard that holds something, but no text.
    void SetClipboardWithoutText() {
        // The clipboard takes ownership of this object in setMimeData, so it must not be deleted
        // here.
        auto* data = new QMimeData();
        data->setData(QStringLiteral("application/x-veil-other"), QByteArray("\x01\x02", 2));
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    }
    // show() returns at once, unlike exec(), so the test can go on working with the open tool. The
    // events it has queued are handled before the first check.
    void Open() {
        Tool().show();
        QApplication::processEvents();
    }
    void Close() { Tool().bt_Close->click(); }
    // The user's choice in the list.
    void Choose(int index) {
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is emitted by hand. A test that calls setCurrentIndex alone moves the list
        // without this signal.
        Tool().tb_type->setCurrentIndex(index);
        emit Tool().tb_type->activated(index);
    }
};

TEST_F(ClipboardToolTest, FirstShowingPastesTheClipboardSelectedAndEncodesIt) {
    SetClipboard(QStringLiteral("Hello"));
    Open();
    EXPECT_EQ(Orig(), "Hello");
    EXPECT_EQ(Tool().ed_orig->textCursor().selectedText(), QStringLiteral("Hello"));
    EXPECT_EQ(Tool().focusWidget(), Tool().ed_orig);
    ASSERT_EQ(Tool().tb_type->count(), 2);
    EXPECT_EQ(Tool().tb_type->itemText(0), QStringLiteral("Use JavaScript"));
    EXPECT_EQ(Tool().tb_type->itemText(1), QStringLiteral("Use &#xxxx;"));
    EXPECT_EQ(Tool().tb_type->currentIndex(), 0);
    // Decoded before comparing, because the script is drawn anew each time and a second encoding
    // of the same text would not be equal to it.
    EXPECT_EQ(Unescape(Enc()), "Hello");
    // Null means that every override cursor set during the encoding has been restored.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ClipboardToolTest, AChoiceInTheListEncodesAtOnceAndSurvivesTheRefill) {
    SetClipboard(QStringLiteral("<b>x</b>"));
    Open();
    Choose(1);
    EXPECT_EQ(Enc(), engine::EncodeAsCharRefs("<b>x</b>"));
    Choose(0);
    EXPECT_EQ(Unescape(Enc()), "<b>x</b>");
    Choose(1);
    const std::string shown = Enc();
    Close();

    // Reopened with no text on the clipboard: the list is refilled with the second item still
    // chosen, and the refill itself encodes nothing.
    SetClipboardWithoutText();
    // A text that no encoding gives: had the showing encoded anything, it would be gone.
    Tool().ed_enc->setPlainText(QStringLiteral("left as it was"));
    Open();
    EXPECT_EQ(Tool().tb_type->count(), 2);
    EXPECT_EQ(Tool().tb_type->currentIndex(), 1);
    EXPECT_EQ(Enc(), "left as it was");
    Tool().bt_Enc->click();
    // Character references come out the same each time, so equality shows that the kept index
    // still decides the encoding and is not merely displayed.
    EXPECT_EQ(Enc(), shown);
}

TEST_F(ClipboardToolTest, NoItemChosenMeansCharacterReferences) {
    Open();
    Tool().tb_type->setCurrentIndex(-1);
    // The index was set without activated, so it is this change of the text that encodes, with no
    // item current.
    Tool().ed_orig->setPlainText(QStringLiteral("<i>q</i>"));
    EXPECT_EQ(Enc(), engine::EncodeAsCharRefs("<i>q</i>"));
}

TEST_F(ClipboardToolTest, AClipboardWithoutTextLeavesBothBoxes) {
    SetClipboard(QStringLiteral("first"));
    Open();
    const std::string encoded = Enc();
    Close();
    SetClipboardWithoutText();
    Open();
    EXPECT_EQ(Orig(), "first");
    // A new encoding of "first" would be drawn differently, so an equal script means that none was
    // made.
    EXPECT_EQ(Enc(), encoded);
    // Paste with no text: the box keeps its text, now wholly selected.
    Tool().ed_orig->moveCursor(QTextCursor::End);
    QTest::mouseClick(Tool().lb_paste, Qt::LeftButton);
    EXPECT_EQ(Orig(), "first");
    EXPECT_EQ(Tool().ed_orig->textCursor().selectedText(), QStringLiteral("first"));
    EXPECT_EQ(Enc(), encoded);
}

TEST_F(ClipboardToolTest, ReopeningPastesOverTheSelectionOrAtTheCaret) {
    SetClipboard(QStringLiteral("abc"));
    Open();
    Close();  // left wholly selected
    SetClipboard(QStringLiteral("new"));
    Open();
    EXPECT_EQ(Orig(), "new");
    // The caret inside the fragment, nothing selected.
    QTextCursor caret = Tool().ed_orig->textCursor();
    caret.setPosition(1);
    Tool().ed_orig->setTextCursor(caret);
    Close();
    SetClipboard(QStringLiteral("XY"));
    Open();
    // Position 1 lies between "n" and "ew", so "XY" goes in there and nothing is replaced.
    EXPECT_EQ(Orig(), "nXYew");
    EXPECT_EQ(Unescape(Enc()), "nXYew");
}

TEST_F(ClipboardToolTest, TheEmptyInputGivesTheEncodingOfTheEmptyText) {
    SetClipboard(QStringLiteral("gone soon"));
    Open();
    Tool().ed_orig->selectAll();
    QTest::keyClick(Tool().ed_orig, Qt::Key_Delete);
    EXPECT_EQ(Orig(), "");
    // Compared directly, unlike the other scripts: the empty text encodes to the same script each
    // time. The old script must not stay when the box becomes empty.
    EXPECT_EQ(Enc(), engine::EncodeAsUnescapeScript(""));
    Choose(1);
    EXPECT_EQ(Enc(), engine::EncodeAsCharRefs(""));
}

TEST_F(ClipboardToolTest, LinesReachTheEncoderJoinedByCrLfWithEveryCharacterKept) {
    Open();
    // A line break typed, one pasted with CR LF, and a non-breaking space.
    Tool().ed_orig->setPlainText(
        QString::fromUtf8("a\nb\r\nc\xC2\xA0"
                          "d"));
    // Both kinds of line break come out as one CR LF each. The literal is broken before "d"
    // because "d" is a hex digit and would otherwise be read as part of the "\xA0" escape.
    EXPECT_EQ(Orig(),
              "a\r\nb\r\nc\xC2\xA0"
              "d");
    EXPECT_EQ(Unescape(Enc()),
              "a\r\nb\r\nc\xC2\xA0"
              "d");
}

TEST_F(ClipboardToolTest, PasteReplacesTheWholeBoxAndCopyTakesTheWholeResult) {
    SetClipboard(QStringLiteral("one"));
    Open();
    Tool().ed_orig->moveCursor(QTextCursor::End);
    SetClipboard(QStringLiteral("two"));
    QTest::mouseClick(Tool().lb_paste, Qt::LeftButton);
    // The caret stood at the end with nothing selected, so a paste at the caret would have given
    // "onetwo".
    EXPECT_EQ(Orig(), "two");
    EXPECT_EQ(Unescape(Enc()), "two");

    QTest::mouseClick(Tool().lb_copy, Qt::LeftButton);
    EXPECT_EQ(platform::FromScreen(QGuiApplication::clipboard()->text(QClipboard::Clipboard)),
              Enc());
    // selectedText has U+2029 where toPlainText has a line feed, so the two are equal only because
    // the result is a single line.
    EXPECT_EQ(Tool().ed_enc->textCursor().selectedText(), Tool().ed_enc->toPlainText());

    // The X11 selection is not the clipboard: neither command touches it.
    if (QGuiApplication::clipboard()->supportsSelection()) {
        EXPECT_TRUE(QGuiApplication::clipboard()->text(QClipboard::Selection).isEmpty());
    }
}

TEST_F(ClipboardToolTest, CopyOfAnEmptyResultCopiesNothing) {
    Open();
    Tool().ed_enc->clear();
    // Set after the showing, so that it is not pasted and encoded, which would fill the result box
    // again.
    SetClipboard(QStringLiteral("kept"));
    QTest::mouseClick(Tool().lb_copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Clipboard), QStringLiteral("kept"));
}

TEST_F(ClipboardToolTest, EncryptEncodesAgainWithNewDrawsThatDecodeAlike) {
    SetClipboard(QStringLiteral("<a href='mailto:x@y.example'>mail me, it's free</a>"));
    Open();
    // Each click draws differently, so several results are decoded; the quotes, angle brackets and
    // "@" of the input must come back unchanged every time.
    for (int i = 0; i < 5; ++i) {
        Tool().bt_Enc->click();
        EXPECT_EQ(Unescape(Enc()), "<a href='mailto:x@y.example'>mail me, it's free</a>");
    }
    Tool().bt_Help->click();  // no action
    EXPECT_TRUE(Tool().isVisible());
}

TEST_F(ClipboardToolTest, TheMenuCommandShowsItModallyAndEscClosesItWithCancel) {
    SetClipboard(QStringLiteral("menu"));
    Activate();
    int result = -1;
    RunModal([&] { result = Tool().exec(); },
             [&](QWidget& dialog) {
                 EXPECT_EQ(&dialog, &Tool());
                 QTest::keyClick(&dialog, Qt::Key_Escape);
             });
    EXPECT_EQ(result, platform::mrCancel);
    QApplication::processEvents();  // the fixture's own clean-up of the first showing

    // Stays false if the menu command opens another dialog or none, which the check after RunModal
    // then reports.
    bool shown = false;
    RunModal([&] { Trigger("Clipboardprotect1"); },
             [&](QWidget& dialog) {
                 shown = &dialog == &Tool();
                 // The first showing left "menu" wholly selected, so the paste of this second
                 // showing replaces it; at a bare caret the box would hold the word twice.
                 EXPECT_EQ(Orig(), "menu");
                 Tool().bt_Close->click();
             });
    EXPECT_TRUE(shown);
    EXPECT_FALSE(Tool().isVisible());
    EXPECT_EQ(Item("Clipboardprotect1")->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
}

}  // namespace
}  // namespace veil::app::testing
