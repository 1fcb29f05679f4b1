/*
 * Builds a modal window for choosing a language and sees to it that the ways of leaving it end in
 * Button1Click. Showing the window fills the list through FormShow; Button1Click takes the name
 * out of the chosen entry, stores it, calls relocalize_ and finishes with Accepted. The flag
 * closing_ is cleared on show and set just before done, which lets reject and closeEvent tell a
 * close already under way from a new request.
 */
#include "localisation/first_run.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "localisation/language_menu.h"
#include "platform/code_page.h"
#include "platform/error_box.h"

namespace veil::localisation {

namespace {

QFrame* Line(QWidget* parent, const char* name) {
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

// CustomizeWindowHint switches off the default title bar buttons; only the title is then asked
// for.
TfirstForm::TfirstForm(std::function<void()> relocalize, std::function<void()> openHelp)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      relocalize_(std::move(relocalize)),
      openHelp_(std::move(openHelp)) {
    setObjectName(QStringLiteral("firstForm"));
    setWindowTitle(QStringLiteral("Welcome to Quorvane Software"));
    setModal(true);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    Label3->setText(QStringLiteral("Veilmark Pro"));
    QFont title = Label3->font();
    title.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    // A size in pixels does not change with the font resolution of the screen, as one in points
    // would.
    title.setPixelSize(32);
    title.setBold(true);
    Label3->setFont(title);
    QPalette blue = Label3->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Label3->setPalette(blue);
    Bevel1 = Line(this, "Bevel1");
    cb_skipQI = new QCheckBox(QStringLiteral("Skip the Quick Introduction"), this);
    cb_skipQI->setObjectName(QStringLiteral("cb_skipQI"));
    ed_lang = new QComboBox(this);
    ed_lang->setObjectName(QStringLiteral("ed_lang"));
    ed_lang->setEditable(false);
    Bevel2 = Line(this, "Bevel2");
    Button1 = new QPushButton(QStringLiteral("&Continue..."), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Go to &Help..."), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label3);
    layout->addWidget(Bevel1);
    auto* choice = new QHBoxLayout;
    choice->addWidget(cb_skipQI);
    choice->addStretch();
    choice->addWidget(ed_lang);
    layout->addLayout(choice);
    layout->addWidget(Bevel2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    // Holds the window at the size hint of its layout, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The handlers run inside Guarded because Qt does not support exceptions that pass through its
    // event handling.
    connect(Button1, &QPushButton::clicked, this,
            [this] { platform::Guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { platform::Guarded([this] { Button2Click(); }); });
}

void TfirstForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window; it must not fill the list again or reset closing_.
    if (!event->spontaneous()) {
        closing_ = false;
        platform::Guarded([this] { FormShow(); });
    }
}

void TfirstForm::FormShow() {
    for (const std::string& name : ListLanguageNames()) {
        ed_lang->addItem(platform::ToScreen(kLanguageChoicePrefix + name));
    }
    // With no languages the index is -1 and the current text is empty, which Button1Click stores
    // as the empty name.
    ed_lang->setCurrentIndex(ed_lang->count() > 0 ? 0 : -1);
    Button1->setFocus(Qt::OtherFocusReason);
}

void TfirstForm::Button1Click() {
    const std::string choice = platform::FromScreen(ed_lang->currentText());
    const std::size_t prefix = std::string(kLanguageChoicePrefix).size();
    const std::string language = choice.size() > prefix ? choice.substr(prefix) : std::string();
    // Continue is the window's only way out: when the choice cannot be stored the user is told,
    // nothing is re-localised, and the window closes all the same, in the language it had.
    platform::Guarded([&] {
        // Stored first, because CurrentLanguage reads the choice back from the settings file when
        // texts are looked up.
        StoreLanguageChoice(language);
        relocalize_();
    });
    // Set before done, so that a reject or close event arriving from here on does not run
    // Button1Click a second time.
    closing_ = true;
    done(Accepted);
}

void TfirstForm::Button2Click() {
    openHelp_();
}

// QDialog::reject is not called, so Esc ends with the result Accepted that Button1Click sets.
void TfirstForm::reject() {
    // Esc: the same as Continue. (The end of the program closes the window as cancelled instead.)
    if (!closing_) {
        platform::Guarded([this] { Button1Click(); });
    }
}

void TfirstForm::closeEvent(QCloseEvent* event) {
    // A close by the window manager is Continue, too.
    if (!closing_) {
        // The event is refused because Button1Click, reached through reject, closes the window
        // itself with done.
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace veil::localisation
