#include "app/alreadyProtected.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

#include "app/formParts.h"
#include "localisation/dialog_texts.h"
#include "platform/error_box.h"
#include "platform/message_boxes.h"

namespace veil::app {

namespace {

// The attention sign: a circle with a red outline 5 pixels wide.
class AttentionSign : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr int kPen = 5;
        painter.setPen(QPen(Qt::red, kPen));
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawEllipse(rect().adjusted(kPen / 2, kPen / 2, -kPen / 2 - 1, -kPen / 2 - 1));
    }
};

}  // namespace

TreprForm::TreprForm() : QDialog(nullptr) {
    setObjectName(QStringLiteral("reprForm"));
    // A title bar without close box or system menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(platform::ToScreen("Confirm re-protection"));
    setFixedSize(397, 173);

    Shape1 = Named(new AttentionSign(this), "Shape1");
    Shape1->setGeometry(24, 24, 57, 57);
    Label1 = PlaceLabel(this, "Label1", "Attention!", 96, 24);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->adjustSize();
    Label2 = PlaceLabel(this, "Label2",
                        "I found that the given file is already protected by Veilmark", 96, 48);
    Memo1 = Named(new QPlainTextEdit(this), "Memo1");
    Memo1->setGeometry(96, 64, 281, 33);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    Memo1->setPalette(palette);
    Memo1->viewport()->setCursor(Qt::ArrowCursor);
    // The path is shown, not a stop on the way to the buttons.
    Memo1->setFocusPolicy(Qt::NoFocus);
    Label5 = PlaceLabel(this, "Label5", "Do you wish to re-protect this file?", 24, 104);

    const std::pair<QPushButton**, const char*> buttons[] = {{&Button1, "&Yes"},
                                                             {&Button2, "&No"},
                                                             {&Button3, "Y&es for all"},
                                                             {&Button4, "N&o for all"}};
    const int xs[] = {24, 120, 216, 304};
    int i = 0;
    for (const auto& [button, caption] : buttons) {
        const std::string name = "Button" + std::to_string(i + 1);
        *button = PlaceButton(this, name.c_str(), caption, xs[i], 136, 75, 25);
        // Enter presses the button that has the focus; none is the default of its own.
        (*button)->setAutoDefault(true);
        ++i;
    }

    OnClick(Button1, this, &TreprForm::Button1Click);
    OnClick(Button2, this, &TreprForm::Button2Click);
    OnClick(Button3, this, &TreprForm::Button3Click);
    OnClick(Button4, this, &TreprForm::Button4Click);
    platform::Guarded([this] { FormCreate(); });
}

TreprForm::~TreprForm() = default;

void TreprForm::FormCreate() {
    formLocalize();
}

void TreprForm::formLocalize() {
    // The marked controls under their component names; the memo with the path stays as it is.
    localisation::LocalizeMarkedDialog(*this, "repr", {this});
    // A longer text of another language still shows whole.
    for (QLabel* label : {Label1, Label2, Label5}) {
        FitTextInBox(label, QSize(width() - label->x() - 8, height()));
        label->adjustSize();
    }
}

void TreprForm::Button1Click() {
    done(platform::mrYes);
}
void TreprForm::Button2Click() {
    done(platform::mrNo);
}
void TreprForm::Button3Click() {
    done(platform::mrYesToAll);
}
void TreprForm::Button4Click() {
    done(platform::mrNoToAll);
}

void TreprForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Button1->setFocus(Qt::OtherFocusReason);
}

void TreprForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // No cancel button: Esc gives no answer.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TreprForm::closeEvent(QCloseEvent* event) {
    // The prompt has no answer for a close; the window manager's is refused.
    event->ignore();
}

}  // namespace veil::app
