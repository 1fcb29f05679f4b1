/*
 * Draws a label as a link and turns a left press and release on it into the Clicked signal, with
 * pressed_ carrying the press over to the release.
 */
#include "app/linkLabel.h"

#include <QMouseEvent>

namespace veil::app {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    setPalette(palette);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    // Emitted last, after pressed_ is reset and the base class is done, so a slot finds the
    // label's state settled.
    if (click) {
        emit Clicked();
    }
}

}  // namespace veil::app
