#include "app/qintro.h"

#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/URLLink.h"
#include "app/maker.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/error_box.h"
#include "platform/paths.h"

namespace veil::app {

using platform::Guarded;

TqintroForm::TqintroForm() : QDialog(nullptr) {
    setObjectName(QStringLiteral("qintroForm"));
    // A tool window: a small title bar with a close box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Quick Intro - Quorvane Veilmark PRO"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(kSlideWidth, kSlideHeight);
    // Drawn at its own size from the top left corner.
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setScaledContents(false);
    URLLink1 = NewWebLink(this, "URLLink1", kMakerWebHost, kMakerWebAddress);
    Button1 = new QPushButton(platform::ToScreen("<< &Back"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setEnabled(false);
    Button2 = new QPushButton(platform::ToScreen("&Next >>"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setDefault(true);
    Button3 = new QPushButton(platform::ToScreen("&Close"), this);
    Button3->setObjectName(QStringLiteral("Button3"));

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(Image1);
    auto* row = new QHBoxLayout();
    row->addWidget(URLLink1, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(Button1);
    row->addWidget(Button2);
    row->addWidget(Button3);
    layout->addLayout(row);
    Button2->setFocus();

    auto guarded = [this](void (TqintroForm::*method)()) {
        return [this, method] { Guarded([this, method] { (this->*method)(); }); };
    };
    connect(Button1, &QPushButton::clicked, this, guarded(&TqintroForm::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guarded(&TqintroForm::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guarded(&TqintroForm::Button3Click));
}

TqintroForm::~TqintroForm() = default;

std::string TqintroForm::SlidePath(int number) {
    return platform::ProgramFolder() + "q_intro/" + std::to_string(number) + ".gif";
}

void TqintroForm::LoadSlide(int number) {
    const std::string path = SlidePath(number);
    // The reader is chosen by the file's extension, as the picture loader does.
    QImageReader reader(QFile::decodeName(QByteArray::fromStdString(path)), "gif");
    const QImage picture = reader.read();
    if (picture.isNull()) {
        throw platform::Error("Cannot load the slide " + path + ": " +
                              reader.errorString().toStdString());
    }
    Image1->setPixmap(QPixmap::fromImage(picture));
}

void TqintroForm::FormShow() {
    // A slide 1 that cannot be loaded leaves the window as it was last shown.
    LoadSlide(1);
    Button1->setEnabled(false);
    Button2->setEnabled(true);
    slideNo = 1;
}

void TqintroForm::Button2Click() {
    if (slideNo >= kSlides) {
        return;
    }
    // The number moves on first: after a slide that fails, the next press goes on from it.
    ++slideNo;
    LoadSlide(slideNo);
    if (slideNo == kSlides) {
        Button2->setEnabled(false);
    }
    Button1->setEnabled(true);
}

void TqintroForm::Button1Click() {
    if (slideNo <= 1) {
        return;
    }
    --slideNo;
    LoadSlide(slideNo);
    if (slideNo == 1) {
        Button1->setEnabled(false);
    }
    Button2->setEnabled(true);
}

void TqintroForm::Button3Click() {
    done(1);
}

void TqintroForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        Guarded([this] { FormShow(); });
    }
}

void TqintroForm::keyPressEvent(QKeyEvent* event) {
    // Esc is the Close button's key, as a cancel button would take it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Button3->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace veil::app
