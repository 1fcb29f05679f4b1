#pragma once

#include <string>
#include <utility>

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "app/textFit.h"
#include "localisation/dialog_texts.h"
#include "platform/code_page.h"
#include "platform/error_box.h"

// Small pieces for building the dialogs: a component under its name, a localisable mark, a label
// or button placed at client pixels, and a click wired through the handler guard.
namespace veil::app {

// The mark of a control whose caption the language file may replace.
using localisation::kLocalizableTag;

// Enter or Return, on the keypad too, with no other modifier: the key that presses a focused
// button or opens a highlighted line.
inline bool IsPlainEnter(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

inline void MarkLocalizable(QWidget* widget) {
    widget->setProperty("tag", kLocalizableTag);
}

template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A plain-text label at x, y, as large as its text; marked localisable.
inline QLabel* PlaceLabel(QWidget* parent, const char* name, const char* text, int x, int y) {
    auto* label = Named(new QLabel(parent), name);
    label->setTextFormat(Qt::PlainText);
    label->setText(platform::ToScreen(text));
    label->move(x, y);
    label->adjustSize();
    MarkLocalizable(label);
    return label;
}

// The dialogs' boxes were drawn for a smaller system font than a Linux desktop's: a text that
// would be clipped in its box is shown in a smaller font, down to 7 pixels, rather than losing its
// end. Each call starts again from the window's own font, so a shorter text gets it back.
inline void FitTextInBox(QWidget* control, QSize box) {
    QFont font =
        control->parentWidget() != nullptr ? control->parentWidget()->font() : control->font();
    font.setBold(control->font().bold());
    FitControlText(control, font, box);
}

// A button at x, y of the given size; marked localisable. In a dialog Enter presses it while it
// has the focus (its autoDefault stays on).
inline QPushButton* PlaceButton(QWidget* parent, const char* name, const char* text, int x, int y,
                                int width, int height) {
    auto* button = Named(new QPushButton(platform::ToScreen(text), parent), name);
    button->setGeometry(x, y, width, height);
    MarkLocalizable(button);
    return button;
}

// Runs handler on a click, inside the guard that keeps errors from the event loop.
template <class Form>
void OnClick(QPushButton* button, Form* form, void (Form::*handler)()) {
    QObject::connect(button, &QPushButton::clicked, form, [form, handler] {
        platform::Guarded([form, handler] { (form->*handler)(); });
    });
}

}  // namespace veil::app
