#pragma once

#include <deque>
#include <string>
#include <vector>

namespace veil::platform {

enum MsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// Button bits of MessageDlg.
inline constexpr int mbYes = 0x001;
inline constexpr int mbNo = 0x002;
inline constexpr int mbOK = 0x004;
inline constexpr int mbCancel = 0x008;
inline constexpr int mbNoToAll = 0x100;
inline constexpr int mbYesToAll = 0x200;
inline constexpr int mbYesNo = mbYes | mbNo;
inline constexpr int mbOKCancel = mbOK | mbCancel;

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrNoToAll = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrYesToAll = 8;

// Every message box and question of the system goes through this seam. Texts are 8-bit texts;
// the real boxes show them through the code page as plain text (never rich text) under the
// application's title.
class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    // A message with an OK button.
    virtual void ShowMessage(const std::string& text);
    // A question or notice with the icon of its type and the given buttons; answers the modal
    // result of the button pressed (mrCancel when the box is closed without one).
    virtual int MessageDlg(const std::string& text, MsgDlgType type, int buttons);
    // The error box: the error icon and an OK button; the text is shown as given.
    virtual void ShowError(const std::string& text);
};

// The boxes in use (the real Qt ones unless a test installed others).
MessageBoxes& Boxes();
// Installs boxes (not owned); nullptr restores the real ones.
void SetMessageBoxes(MessageBoxes* boxes);

// For tests: records every text and answers from a queue. A MessageDlg whose buttons leave no
// choice (mbOK alone) answers mrOk by itself; any other MessageDlg takes the next queued answer.
// The running test fails when a question comes with no answer queued (it then answers mrCancel),
// when the queued answer is not one of the offered buttons, and, at destruction or Verify(), when
// answers are left over. Link veil_platform_testing to use it.
class AnsweringMessageBoxes : public MessageBoxes {
  public:
    enum class Kind { message, dialog, error };
    struct Record {
        Kind kind;
        std::string text;
        MsgDlgType type = mtInformation;  // dialog only
        int buttons = 0;                  // dialog only
        int answer = mrNone;              // dialog only
    };

    AnsweringMessageBoxes() = default;
    AnsweringMessageBoxes(const AnsweringMessageBoxes&) = delete;
    AnsweringMessageBoxes& operator=(const AnsweringMessageBoxes&) = delete;
    ~AnsweringMessageBoxes() override;

    void QueueAnswer(int modalResult) { answers_.push_back(modalResult); }
    // Every text shown, in order (messages, questions and error boxes alike).
    std::vector<std::string> Shown() const;
    const std::vector<Record>& Records() const { return records_; }
    std::size_t PendingAnswers() const { return answers_.size(); }
    // Fails the running test when answers are left over, and forgets them.
    void Verify();
    void Clear();

    void ShowMessage(const std::string& text) override;
    int MessageDlg(const std::string& text, MsgDlgType type, int buttons) override;
    void ShowError(const std::string& text) override;

  private:
    std::deque<int> answers_;
    std::vector<Record> records_;
};

}  // namespace veil::platform
