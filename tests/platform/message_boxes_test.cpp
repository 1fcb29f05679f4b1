#include "platform/message_boxes.h"

#include <functional>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "next_modal.h"
#include "platform/code_page.h"
#include "platform/error_box.h"

namespace veil::platform {
namespace {

using Kind = AnsweringMessageBoxes::Kind;

TEST(AnsweringMessageBoxes, RecordsEveryTextAndGivesQueuedAnswers) {
    AnsweringMessageBoxes boxes;
    SetMessageBoxes(&boxes);
    boxes.QueueAnswer(mrYes);
    boxes.QueueAnswer(mrNo);
    Boxes().ShowMessage("first");
    EXPECT_EQ(Boxes().MessageDlg("save?", mtConfirmation, mbYesNo), mrYes);
    EXPECT_EQ(Boxes().MessageDlg("delete?", mtConfirmation, mbYesNo), mrNo);
    EXPECT_EQ(Boxes().MessageDlg("warned", mtWarning, mbOK), mrOk);  // no choice, no answer needed
    Boxes().ShowError("broken.");
    SetMessageBoxes(nullptr);
    EXPECT_EQ(boxes.Shown(),
              (std::vector<std::string>{"first", "save?", "delete?", "warned", "broken."}));
    // A fatal check, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(boxes.Records().size(), 5u);
    EXPECT_EQ(boxes.Records()[0].kind, Kind::message);
    EXPECT_EQ(boxes.Records()[1].kind, Kind::dialog);
    EXPECT_EQ(boxes.Records()[1].type, mtConfirmation);
    EXPECT_EQ(boxes.Records()[1].buttons, mbYesNo);
    EXPECT_EQ(boxes.Records()[2].answer, mrNo);
    EXPECT_EQ(boxes.Records()[4].kind, Kind::error);
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
    EXPECT_NE(&Boxes(), &boxes);
}

TEST(AnsweringMessageBoxes, QuestionWithoutAnswerFailsTheTest) {
    AnsweringMessageBoxes boxes;
    int answer = mrNone;
    // This macro, unlike EXPECT_FATAL_FAILURE, lets its statement use local variables, so the
    // value returned after the reported failure can still be checked: mrNone turns into mrCancel.
    EXPECT_NONFATAL_FAILURE(answer = boxes.MessageDlg("save?", mtConfirmation, mbYesNo),
                            "no answer queued: \"save?\"");
    EXPECT_EQ(answer, mrCancel);
    EXPECT_EQ(boxes.Shown(), std::vector<std::string>{"save?"});
}

TEST(AnsweringMessageBoxes, LeftoverAnswerFailsTheTest) {
    // The inner block makes the destructor run inside the macro, which is where the leftover mrYes
    // gets reported.
    EXPECT_NONFATAL_FAILURE(
        {
            AnsweringMessageBoxes boxes;
            boxes.QueueAnswer(mrYes);
        },
        "left unused");
    AnsweringMessageBoxes boxes;
    boxes.QueueAnswer(mrNo);
    // Verify empties the queue as it reports, otherwise the destructor would report mrNo again
    // outside the macro and fail this test.
    EXPECT_NONFATAL_FAILURE(boxes.Verify(), "left unused");
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
}

TEST(AnsweringMessageBoxes, AnswerThatIsNoButtonOfTheBoxFailsTheTest) {
    AnsweringMessageBoxes boxes;
    boxes.QueueAnswer(mrOk);
    // The refused mrOk is used up all the same; if it stayed queued, the next question would meet
    // it before mrCancel.
    EXPECT_NONFATAL_FAILURE(boxes.MessageDlg("save?", mtConfirmation, mbYesNo), "is not a button");
    boxes.QueueAnswer(mrCancel);  // closing the box is always possible
    EXPECT_EQ(boxes.MessageDlg("save?", mtConfirmation, mbYesNo), mrCancel);
}

void OnNextBox(std::function<void(QMessageBox&)> act) {
    OnNextModal<QMessageBox>(std::move(act));
}

TEST(RealMessageBoxes, ShowPlainTextUnderTheApplicationsTitle) {
    SetApplicationTitle("Untitled - Quorvane Veilmark Pro");
    SetMessageBoxes(nullptr);
    const std::string text = "<b>not bold</b> & <a href='x'>no link</a>\r\nline two";
    OnNextBox([&](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), QString("Untitled - Quorvane Veilmark Pro"));
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.text(), ToScreen(text));
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        EXPECT_EQ(box.buttons().size(), 2);
        // If the button is missing nothing is clicked, and OnNextModal rejects the box, so the
        // test fails rather than hangs.
        if (QAbstractButton* no = box.button(QMessageBox::No))
            no->click();
    });
    EXPECT_EQ(Boxes().MessageDlg(text, mtConfirmation, mbYesNo), mrNo);

    OnNextBox([](QMessageBox& box) {
        if (QAbstractButton* yes = box.button(QMessageBox::Yes))
            yes->click();
    });
    EXPECT_EQ(Boxes().MessageDlg("sure?", mtWarning, mbYesNo), mrYes);

    OnNextBox([](QMessageBox& box) { box.reject(); });
    EXPECT_EQ(Boxes().MessageDlg("closed", mtConfirmation, mbYesNo | mbCancel), mrCancel);

    OnNextBox([](QMessageBox& box) {
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        EXPECT_EQ(box.text(), QString("Unable to write to /x."));
        if (QAbstractButton* ok = box.button(QMessageBox::Ok))
            ok->click();
    });
    Boxes().ShowError("Unable to write to /x.");
    // The title is shared by the whole process, so the test does not leave its own behind.
    SetApplicationTitle("Quorvane Veilmark PRO");
}

}  // namespace
}  // namespace veil::platform
