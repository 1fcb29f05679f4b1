#pragma once

#include <string>

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;

namespace veil::app {

class LinkLabel;

// The clipboard tool: encodes an HTML fragment that the user types or pastes, as an unescape
// script or with character references, and shows the result at once for copying. Created once at
// start-up; its controls keep their contents (text, selection, caret, chosen encoding) from one
// showing to the next. exec() answers 2 (Cancel) however it is closed.
class TClpProtForm : public QDialog {
    Q_OBJECT

  public:
    explicit TClpProtForm(QWidget* parent = nullptr);

    void FormShow();
    // Encode: ed_enc becomes the encoding of ed_orig that tb_type chooses.
    void ed_origChange();
    void lb_pasteClick();
    void lb_copyClick();
    void bt_CloseClick();
    // The dialog's texts from the chosen language file; also fills tb_type, keeping its choice.
    void formLocalize();

    // The text of a multi-line box as the encoders take it: its lines joined by CR LF, in the
    // code page. Nothing else of the text changes (non-breaking spaces stay).
    static std::string BoxText(const QPlainTextEdit& box);

    QLabel* lb_title = nullptr;
    QLabel* lb_orig = nullptr;
    LinkLabel* lb_paste = nullptr;
    QPlainTextEdit* ed_orig = nullptr;
    QLabel* lb_enc = nullptr;
    LinkLabel* lb_copy = nullptr;
    QPlainTextEdit* ed_enc = nullptr;
    QPushButton* bt_Enc = nullptr;
    QPushButton* bt_Close = nullptr;
    QPushButton* bt_Help = nullptr;
    QComboBox* tb_type = nullptr;

  public slots:
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildForm();
    void WireEvents();
};

}  // namespace veil::app
