/*
 * Encodes an HTML fragment while the user edits it. A change in the upper box, a choice of
 * encoding or a press of the Encrypt button leads to ed_origChange, which reads the upper box,
 * encodes its text and replaces the content of the lower one. The clipboard feeds the upper box at
 * each showing and through the paste link, and the copy link sends the lower box back to it. The
 * controls themselves hold all the state. The encoding list starts empty and is filled by
 * formLocalize, which therefore has to run before the first text is encoded.
 */
#include "app/protClp.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/linkLabel.h"
#include "app/toolParts.h"
#include "engine/escape.h"
#include "localisation/dialog_texts.h"
#include "localisation/text_lookup.h"
#include "platform/busy_cursor.h"
#include "platform/code_page.h"
#include "platform/error_box.h"
#include "platform/message_boxes.h"

namespace veil::app {

using form::Label;
using form::Named;
using localisation::LocalizedText;
using platform::Guarded;
using platform::ToScreen;

namespace {

LinkLabel* Link(QWidget* parent, const char* name, const char* text) {
    auto* label = Named(new LinkLabel(parent), name);
    label->setText(ToScreen(text));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QPlainTextEdit* Box(QWidget* parent, const char* name) {
    auto* box = Named(new QPlainTextEdit(parent), name);
    // A scroll bar that is always present keeps the wrapping width constant while the text grows.
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return box;
}

// The whole text of a box with its line ends as given.
QString JoinedLines(const QPlainTextEdit& box, const QString& lineEnd) {
    // The raw text keeps non-breaking spaces, which the plain-text form turns into blanks.
    QString text = box.document()->toRawText();
    // The raw text marks the end of a paragraph with one Unicode character and a line break inside
    // a paragraph with another. Both become the same line end, so the lines "a" and "b" joined
    // with CR LF give "a\r\nb".
    text.replace(QChar::ParagraphSeparator, lineEnd);
    text.replace(QChar::LineSeparator, lineEnd);
    return text;
}

}  // namespace

TClpProtForm::TClpProtForm(QWidget* parent) : QDialog(parent) {
    // The controls must exist before WireEvents connects their signals.
    BuildForm();
    WireEvents();
}

void TClpProtForm::BuildForm() {
    setObjectName(QStringLiteral("ClpProtForm"));
    setWindowTitle(ToScreen("Encrypt using clipboard"));

    lb_title = Label(this, "lb_title",
                     "This page is intended to let you encrypt your HTML code using clipboard "
                     "instead of whole file encryption method. Enter HTML code below or paste it "
                     "from Clipboard. You will see the result immediately.");
    lb_title->setWordWrap(true);
    lb_orig = Label(this, "lb_orig", "&Original HTML code:");
    lb_paste = Link(this, "lb_paste", "Paste from Clipboard");
    ed_orig = Box(this, "ed_orig");
    // The buddy receives the focus when the user presses the label's underlined letter.
    lb_orig->setBuddy(ed_orig);
    lb_enc = Label(this, "lb_enc", "&Encrypted HTML code:");
    lb_copy = Link(this, "lb_copy", "Copy to Clipboard");
    ed_enc = Box(this, "ed_enc");
    lb_enc->setBuddy(ed_enc);
    bt_Enc = form::Button(this, "bt_Enc", "E&ncrypt");
    // Enter presses this button only from controls that do not use the key themselves; in the text
    // boxes it starts a new line.
    bt_Enc->setDefault(true);
    bt_Close = form::Button(this, "bt_Close", "&Close");
    bt_Help = form::Button(this, "bt_Help", "&Help");
    tb_type = Named(new QComboBox(this), "tb_type");
    tb_type->setEditable(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lb_title);
    auto* origRow = new QHBoxLayout();
    origRow->addWidget(lb_orig);
    origRow->addStretch(1);
    origRow->addWidget(lb_paste);
    layout->addLayout(origRow);
    // This box and the encoded one have the same stretch, so they share the spare height equally.
    layout->addWidget(ed_orig, 1);
    auto* encRow = new QHBoxLayout();
    encRow->addWidget(lb_enc);
    encRow->addStretch(1);
    encRow->addWidget(lb_copy);
    layout->addLayout(encRow);
    layout->addWidget(ed_enc, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(tb_type);
    buttons->addStretch(1);
    buttons->addWidget(bt_Enc);
    buttons->addWidget(bt_Close);
    buttons->addWidget(bt_Help);
    layout->addLayout(buttons);

    // A fixed dialog border.
    setFixedSize(520, 440);
}

void TClpProtForm::WireEvents() {
    // Turns a method without parameters into a slot that runs inside Guarded, because Qt does not
    // support exceptions thrown out of a slot. The inner lambda takes no arguments, so Qt drops
    // those of the signals, such as the index from activated.
    auto handler = [this](void (TClpProtForm::*method)()) {
        return [this, method] { Guarded([this, method] { (this->*method)(); }); };
    };
    // textChanged also fires for changes made by the program, so pasted text is encoded without a
    // further call.
    connect(ed_orig, &QPlainTextEdit::textChanged, this, handler(&TClpProtForm::ed_origChange));
    // Only the user's choice encodes; the localisation's refill of the list does not.
    connect(tb_type, &QComboBox::activated, this, handler(&TClpProtForm::ed_origChange));
    connect(bt_Enc, &QPushButton::clicked, this, handler(&TClpProtForm::ed_origChange));
    connect(lb_paste, &LinkLabel::Clicked, this, handler(&TClpProtForm::lb_pasteClick));
    connect(lb_copy, &LinkLabel::Clicked, this, handler(&TClpProtForm::lb_copyClick));
    connect(bt_Close, &QPushButton::clicked, this, handler(&TClpProtForm::bt_CloseClick));
    // bt_Help has no action.
}

void TClpProtForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Restoring a minimised window sends a spontaneous event, which must not paste the clipboard a
    // second time.
    if (!event->spontaneous()) {
        Guarded([this] { FormShow(); });
    }
}

void TClpProtForm::FormShow() {
    // Comes first because the insertion below encodes at once: with the list still empty its index
    // would be -1, and ed_origChange would take the character references.
    formLocalize();
    // The clipboard text goes in at the caret, in place of the selection kept from the last
    // showing; a clipboard without text changes nothing.
    const QString pasted = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (!pasted.isEmpty()) {
        ed_orig->insertPlainText(pasted);
    }
    ed_orig->setFocus();
    // Leaves the whole text selected, so that typing, or the paste at the next showing, replaces
    // it unless the user has changed the selection.
    ed_orig->selectAll();
}

void TClpProtForm::ed_origChange() {
    const platform::BusyCursor busy;
    const std::string fragment = BoxText(*ed_orig);
    // The index follows the order in which formLocalize adds the items: 0 is the script, and
    // anything else gives character references. Reordering the items means changing this test too.
    const std::string encoded = tb_type->currentIndex() == 0
                                    ? engine::EncodeAsUnescapeScript(fragment)
                                    : engine::EncodeAsCharRefs(fragment);
    // Nothing is connected to the changes of ed_enc, so writing to it does not start another
    // encoding.
    ed_enc->setPlainText(ToScreen(encoded));
}

void TClpProtForm::lb_pasteClick() {
    // Selecting everything makes the insertion replace the old text, unlike the paste in FormShow,
    // which replaces only the current selection. Without clipboard text the box keeps its content,
    // merely selected.
    ed_orig->selectAll();
    const QString pasted = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (!pasted.isEmpty()) {
        ed_orig->insertPlainText(pasted);
    }
}

void TClpProtForm::lb_copyClick() {
    // The selection only shows the user what was copied; the text itself is taken from the
    // document.
    ed_enc->selectAll();
    const QString text = JoinedLines(*ed_enc, QStringLiteral("\n"));
    // An empty result leaves the clipboard as it was instead of clearing it.
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    }
}

void TClpProtForm::bt_CloseClick() {
    done(platform::mrCancel);
}

// QDialog routes both Esc and its close event through reject(), and its own version would answer
// 0.
void TClpProtForm::reject() {
    // Esc and the window's close box close it as Close does.
    done(platform::mrCancel);
}

void TClpProtForm::formLocalize() {
    // One read of the language file for the controls and the list alike.
    const auto texts = localisation::SectionTexts::OfChosenLanguage("clip");
    // With no language texts the controls keep the captions they already show; only the list below
    // is filled anyway.
    if (texts) {
        localisation::LocalizeDialog(*this, *texts,
                                     {{"title", lb_title},
                                      {"paste", lb_paste},
                                      {"copy", lb_copy},
                                      {"lbor", lb_orig},
                                      {"lbenc", lb_enc},
                                      {"btEnc", bt_Enc},
                                      {"btCl", bt_Close},
                                      {"btHlp", bt_Help}});
    }
    // The encoding list is filled here and keeps its choice; the refill encodes nothing. Its two
    // items are read as they stand ("CRLF" stays as written), the English ones with no language.
    auto item = [&](const char* key, const char* english) {
        return texts ? ToScreen(texts->ReadRaw(key, english)) : ToScreen(english);
    };
    // Read before clear(), which resets the index to -1. On the first call the list is still empty
    // and its -1 becomes 0, so the script encoding is the initial choice.
    const int chosen = tb_type->currentIndex() < 0 ? 0 : tb_type->currentIndex();
    tb_type->clear();
    tb_type->addItem(item("typeJava", "Use JavaScript"));
    tb_type->addItem(item("typeHtml", "Use &#xxxx;"));
    tb_type->setCurrentIndex(chosen);
}

std::string TClpProtForm::BoxText(const QPlainTextEdit& box) {
    return platform::FromScreen(JoinedLines(box, QStringLiteral("\r\n")));
}

}  // namespace veil::app
