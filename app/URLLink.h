#pragma once

#include <functional>
#include <string>

#include <QColor>
#include <QFont>

#include "app/linkLabel.h"

class QEnterEvent;

namespace veil::app {

// A label's font as the forms set it: the face and the colour of its text.
struct TFont {
    QFont face;
    QColor color;
    bool operator==(const TFont& other) const = default;
};

// A link label that opens an address: it shows FocusFont while the mouse pointer is over it and
// its normal font otherwise, and a click opens Link with the desktop's opener. Its caption is
// plain text. The forms that hold links give them their fonts and colours.
class TURLLink : public LinkLabel {
    Q_OBJECT

  public:
    explicit TURLLink(QWidget* owner);
    ~TURLLink() override;

    void SetCaption(const std::string& caption);

    // The label's font as shown now (the focus font while the pointer is over it).
    TFont Font() const;
    void SetFont(const TFont& font);

    // Setting the focus font copies it: a later change of the caller's object does not reach
    // the label.
    const TFont& FocusFont() const { return FocusFont_; }
    void SetFocusFont(const TFont& font) { WriteFocusFont(font); }

    // What a click opens: a web address, or "mailto:" and an e-mail address. It is opened whole,
    // however long it is.
    const std::string& Link() const { return Link_; }
    void SetLink(std::string link) { Link_ = std::move(link); }

    // Called with the label after the focus font was applied, and after the normal font came
    // back; either may be left unset.
    std::function<void(TURLLink&)> OnMouseEnter;
    std::function<void(TURLLink&)> OnMouseLeave;
    // What a click does; the constructor installs OpenLinkClick.
    std::function<void()> OnClick;

    // The pointer enters: the current font is kept as the normal one and the focus font shown.
    void HoverEnter();
    // The pointer leaves: the normal font comes back.
    void HoverLeave();
    // Opens Link; an empty Link opens nothing. Whether anything opened is not reported.
    void OpenLinkClick();

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void WriteFocusFont(const TFont& font);

    TFont FocusFont_;
    TFont FNormalFont;
    std::string Link_;
};

// A link as the quick intro and the about box show theirs: Tahoma 8 point, blue and underlined,
// red under the pointer, with the hand cursor.
TURLLink* NewWebLink(QWidget* owner, const char* name, const std::string& caption,
                     const std::string& link);

}  // namespace veil::app
