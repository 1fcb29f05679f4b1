/*
 * Makes a label act as a link whose look follows the pointer. Qt's enter and leave events run
 * HoverEnter and HoverLeave, which swap the shown font between FocusFont_ and the saved
 * FNormalFont. A click passes through the replaceable OnClick handler, by default to
 * OpenLinkClick, which hands Link_ to the desktop.
 */
#include "app/URLLink.h"

#include <QEnterEvent>

#include "platform/code_page.h"
#include "platform/error_box.h"
#include "platform/shell.h"

namespace veil::app {

TURLLink::TURLLink(QWidget* owner) : LinkLabel(owner) {
    FNormalFont = Font();
    OnClick = [this] { OpenLinkClick(); };
    connect(this, &LinkLabel::Clicked, this, [this] {
        // OnClick is read at each click, so a handler assigned later takes over; an empty one is
        // skipped, because calling an empty std::function throws.
        if (OnClick) {
            platform::Guarded([this] { OnClick(); });
        }
    });
}

TURLLink::~TURLLink() = default;

void TURLLink::SetCaption(const std::string& caption) {
    setText(platform::ToScreen(caption));
}

TFont TURLLink::Font() const {
    return {font(), palette().color(QPalette::WindowText)};
}

void TURLLink::SetFont(const TFont& font) {
    setFont(font.face);
    QPalette colours = palette();
    // With one colour in all three groups the text looks the same when the window is inactive or
    // the label disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::WindowText, font.color);
    }
    setPalette(colours);
}

void TURLLink::WriteFocusFont(const TFont& font) {
    FocusFont_ = font;
}

void TURLLink::HoverEnter() {
    // Taken now, so a font given while the pointer was elsewhere is the one that comes back.
    FNormalFont = Font();
    SetFont(FocusFont_);
    if (OnMouseEnter) {
        OnMouseEnter(*this);
    }
}

void TURLLink::HoverLeave() {
    // Puts back what HoverEnter saved, so a font set while the pointer was over the label is
    // dropped here.
    SetFont(FNormalFont);
    if (OnMouseLeave) {
        OnMouseLeave(*this);
    }
}

void TURLLink::OpenLinkClick() {
    if (!Link_.empty()) {
        platform::ShellOpen(Link_);
    }
}

void TURLLink::enterEvent(QEnterEvent* event) {
    LinkLabel::enterEvent(event);
    platform::Guarded([this] { HoverEnter(); });
}

void TURLLink::leaveEvent(QEvent* event) {
    LinkLabel::leaveEvent(event);
    platform::Guarded([this] { HoverLeave(); });
}

TURLLink* NewWebLink(QWidget* owner, const char* name, const std::string& caption,
                     const std::string& link) {
    auto* label = new TURLLink(owner);
    label->setObjectName(QString::fromLatin1(name));
    label->SetCaption(caption);
    label->SetLink(link);
    QFont face = label->font();
    face.setFamilies({"Tahoma", "DejaVu Sans"});
    face.setPointSize(8);
    face.setUnderline(true);
    label->SetFont({face, Qt::blue});
    // Only the colour differs, so the text keeps its size under the pointer.
    label->SetFocusFont({face, Qt::red});
    return label;
}

}  // namespace veil::app
