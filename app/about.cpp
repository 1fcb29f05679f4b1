/*
 * Builds the about box in one constructor and routes every handled way of closing it to done(1).
 * The Close button reaches it through Button1Click, a click on the small print through eventFilter
 * and ButtonClick, and Enter or Esc through keyPressEvent, which presses the button in code. The
 * links come ready styled from NewWebLink and handle their own clicks.
 */
#include "app/about.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/URLLink.h"
#include "app/maker.h"
#include "app/toolParts.h"
#include "platform/code_page.h"
#include "platform/error_box.h"

namespace veil::app {

namespace {

// A sunken horizontal rule that separates the parts of the box. The parent owns the frame, so
// callers need not keep the pointer.
QFrame* Line(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

TForm2::TForm2(const QIcon& icon) : QDialog(nullptr) {
    setObjectName(QStringLiteral("Form2"));
    // A tool window without any title-bar buttons, above the other windows.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("About Veilmark PRO"));
    QFont tahoma = font();
    tahoma.setFamilies({"Tahoma", "DejaVu Sans"});
    setFont(tahoma);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // A null icon gives an empty pixmap, which leaves the picture blank.
    Image1->setPixmap(icon.pixmap(32, 32));
    Label8 = form::BoldLabel(this, "Label8", "Quorvane Veilmark Pro");
    Label13 = form::BoldLabel(this, "Label13", "version 2.11");
    Label10 = form::Label(this, "Label10", "Corporate Web sites:");
    URLLink1 = NewWebLink(this, "URLLink1", kMakerWebHost, kMakerWebAddress);
    URLLink3 = NewWebLink(this, "URLLink3", kProductWebHost, kProductWebAddress);
    Label11 = form::Label(this, "Label11", "Software support:");
    // The caption shows the bare address; the link adds "mailto:" so that the desktop's opener
    // treats it as mail and not as a file or a web page.
    URLLink2 = NewWebLink(this, "URLLink2", kSupportMailAddress,
                          std::string("mailto:") + kSupportMailAddress);

    auto* warning = new QFrame(this);
    warning->setObjectName(QStringLiteral("warningFrame"));
    warning->setFrameShape(QFrame::Box);
    warning->setFrameShadow(QFrame::Sunken);
    Label2 = form::Label(warning, "Label2", "WARNING!");
    Label4 = form::Label(
        warning, "Label4",
        "This computer program is protected by copyright law and international treaties.");
    Label5 =
        form::Label(warning, "Label5",
                    "Unauthorized reproduction or distribution of this program, or any portion of "
                    "it,");
    Label6 =
        form::Label(warning, "Label6",
                    "may result in severe civil and criminal penalties, and will be prosecuted to");
    Label7 = form::Label(warning, "Label7", "the maximum extent possible under the law.");
    // The labels must exist before this loop, which uses their pointers. Each starts from its own
    // font so that only the size changes, and the filter lets this dialog see the mouse events of
    // plain labels. Label2 is left out: a click on "WARNING!" does not close the box.
    for (QLabel* line : {Label4, Label5, Label6, Label7}) {
        QFont small = line->font();
        small.setPixelSize(9);
        line->setFont(small);
        line->installEventFilter(this);
    }

    Button1 = new QPushButton(platform::ToScreen("&Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    // The window takes the size its contents ask for and the user cannot resize it, so a longer
    // text widens the box.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* heading = new QHBoxLayout();
    heading->addWidget(Image1, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout();
    names->addWidget(Label8);
    names->addWidget(Label13);
    heading->addLayout(names, 1);
    layout->addLayout(heading);
    layout->addWidget(Line(this));
    // Captions go in column 0 and links in column 1, which takes the spare width. Cell (1, 0)
    // stays empty: URLLink3 in row 1 belongs to the "Corporate Web sites:" caption of row 0.
    auto* addresses = new QGridLayout();
    addresses->addWidget(Label10, 0, 0, Qt::AlignTop);
    addresses->addWidget(URLLink1, 0, 1);
    addresses->addWidget(URLLink3, 1, 1);
    addresses->addWidget(Label11, 2, 0);
    addresses->addWidget(URLLink2, 2, 1);
    addresses->setColumnStretch(1, 1);
    layout->addLayout(addresses);
    layout->addWidget(Line(this));
    auto* block = new QVBoxLayout(warning);
    block->setSpacing(1);
    block->addWidget(Label2);
    for (QLabel* line : {Label4, Label5, Label6, Label7}) {
        block->addWidget(line);
    }
    layout->addWidget(warning);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this,
            [this] { platform::Guarded([this] { Button1Click(); }); });
}

TForm2::~TForm2() = default;

// Ends with result 1, the value of QDialog::Accepted. done() hides the dialog and does not delete
// it by default, so the same object can be shown again.
void TForm2::Button1Click() {
    done(1);
}

void TForm2::ButtonClick() {
    done(1);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested before the cast, since only a mouse event may be read as QMouseEvent.
    // Acting on the release of the left button leaves presses and the other buttons to the normal
    // handling.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (QLabel* line : {Label4, Label5, Label6, Label7}) {
            if (watched == line) {
                platform::Guarded([this] { ButtonClick(); });
                // True stops the event here, so the label does not handle a click that has already
                // closed the box.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Handling Esc here gives result 1 as for Close; QDialog's own handling would reject with 0.
void TForm2::keyPressEvent(QKeyEvent* event) {
    // Close is both the default and the cancel button: Enter and Esc press it.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                Button1->click();
                return;
            default:
                break;
        }
    }
    QDialog::keyPressEvent(event);
}

}  // namespace veil::app
