/*
 * Shrinks the font of watched controls until their text fits the room the layout gives them. Watch
 * records each control's font in fonts_ and filters its events; a resize, a show or a call after a
 * text change leads to Fit, which starts again from the recorded font, so text can grow back.
 */
#include "app/textFit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QLabel>
#include <QWidget>

namespace veil::app {

namespace {

bool Fits(const QWidget* control, QSize box) {
    const auto* label = qobject_cast<const QLabel*>(control);
    if (label != nullptr && label->wordWrap()) {
        return label->heightForWidth(box.width()) <= box.height();
    }
    const QSize need = control->sizeHint();
    return need.width() <= box.width() && need.height() <= box.height();
}

}  // namespace

void FitControlText(QWidget* control, QFont font, QSize box) {
    control->setFont(font);
    // QFontInfo gives pixels even for a font set in points. From 10, the sizes tried are 9, 8 and
    // 7, and 7 stays without a check.
    for (int pixels = QFontInfo(font).pixelSize(); pixels > 7 && !Fits(control, box); --pixels) {
        font.setPixelSize(pixels - 1);
        control->setFont(font);
    }
}

void TextFitter::Watch(QWidget* control) {
    // Polishing first lets the recorded font include the style's changes.
    control->ensurePolished();
    fonts_[control] = control->font();
    control->installEventFilter(this);
    // Without this, FitAll would touch a deleted control.
    connect(control, &QObject::destroyed, this, [this, control] { fonts_.erase(control); });
}

void TextFitter::Fit(QWidget* control) {
    const auto font = fonts_.find(control);
    if (font == fonts_.end() || !control->isVisible()) {
        return;
    }
    const auto* label = qobject_cast<const QLabel*>(control);
    // Other controls are limited by width alone.
    const int height =
        label != nullptr && label->wordWrap() ? control->maximumHeight() : QWIDGETSIZE_MAX;
    FitControlText(control, font->second, QSize(control->width(), height));
}

void TextFitter::FitAll() {
    // The new texts first get the room their layouts give them in their own fonts; fitted in the
    // places the texts before them had, they would be drawn smaller where there is room.
    for (const auto& [control, font] : fonts_) {
        control->setFont(font);
    }
    // Delivers pending layout requests now, so Fit reads the new widths.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (const auto& [control, font] : fonts_) {
        Fit(control);
    }
}

bool TextFitter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        Fit(static_cast<QWidget*>(watched));
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace veil::app
