/*
 * Answers message boxes in a test from a queue filled beforehand and records every box, so that no
 * window opens. MessageDlg takes the front answer for each box that offers a choice, while plain
 * messages and errors are only recorded. A box without an answer, an answer that no button gives
 * and an answer left over each fail the running test without stopping it.
 */
#include <gtest/gtest.h>

#include "platform/message_boxes.h"

namespace veil::platform {

AnsweringMessageBoxes::~AnsweringMessageBoxes() {
    Verify();
}

std::vector<std::string> AnsweringMessageBoxes::Shown() const {
    std::vector<std::string> texts;
    texts.reserve(records_.size());
    for (const Record& r : records_)
        texts.push_back(r.text);
    return texts;
}

void AnsweringMessageBoxes::Verify() {
    if (!answers_.empty()) {
        ADD_FAILURE() << answers_.size() << " queued message-box answer(s) left unused; first "
                      << answers_.front();
        // Emptied after the report, so that a second call, such as the destructor's, does not
        // report the same answers again.
        answers_.clear();
    }
}

void AnsweringMessageBoxes::Clear() {
    answers_.clear();
    records_.clear();
}

void AnsweringMessageBoxes::ShowMessage(const std::string& text) {
    records_.push_back(Record{Kind::message, text});
}

void AnsweringMessageBoxes::ShowError(const std::string& text) {
    records_.push_back(Record{Kind::error, text});
}

int AnsweringMessageBoxes::MessageDlg(const std::string& text, MsgDlgType type, int buttons) {
    Record record{Kind::dialog, text, type, buttons, mrNone};
    // A box with nothing but OK uses up no answer; one queued for it would go to the next box.
    if (buttons == mbOK || buttons == 0) {
        record.answer = mrOk;
    } else if (answers_.empty()) {
        ADD_FAILURE() << "message box with no answer queued: \"" << text << "\"";
        record.answer = mrCancel;
    } else {
        record.answer = answers_.front();
        answers_.pop_front();
        const int offered[][2] = {{mbYes, mrYes},         {mbNo, mrNo},
                                  {mbOK, mrOk},           {mbCancel, mrCancel},
                                  {mbNoToAll, mrNoToAll}, {mbYesToAll, mrYesToAll}};
        bool found = false;
        for (const auto& pair : offered) {
            // Both halves must match: mrNo queued for a box with mbYes alone finds no pair.
            if ((buttons & pair[0]) != 0 && pair[1] == record.answer)
                found = true;
        }
        // A box closed without a button answers mrCancel, so that answer is always possible.
        if (!found && record.answer != mrCancel) {
            ADD_FAILURE() << "queued answer " << record.answer
                          << " is not a button of the message box \"" << text << "\"";
        }
    }
    records_.push_back(record);
    return record.answer;
}

}  // namespace veil::platform
