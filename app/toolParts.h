#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QToolButton>

#include "app/formParts.h"
#include "platform/code_page.h"

// Small pieces that the side tools' windows are built from, placed by layouts: every component
// carries its name as its objectName, every text is plain text in the code page.
namespace veil::app::form {

using app::Named;

inline QLabel* Label(QWidget* parent, const char* name, const char* text) {
    auto* label = Named(new QLabel(parent), name);
    label->setTextFormat(Qt::PlainText);
    label->setText(platform::ToScreen(text));
    return label;
}

inline QLabel* BoldLabel(QWidget* parent, const char* name, const char* text) {
    QLabel* label = Label(parent, name, text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Its autoDefault stays on: Enter presses the button that has the focus, and the dialog's default
// button only while the focus is on a control that is not a button.
inline QPushButton* Button(QWidget* parent, const char* name, const char* text) {
    return Named(new QPushButton(platform::ToScreen(text), parent), name);
}

inline QLineEdit* Edit(QWidget* parent, const char* name) {
    return Named(new QLineEdit(parent), name);
}

// A small flat button that takes no focus, with a hint shown on hover.
inline QToolButton* SpeedButton(QWidget* parent, const char* name, const char* text,
                                const char* hint) {
    auto* button = Named(new QToolButton(parent), name);
    button->setText(platform::ToScreen(text));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(platform::ToScreen(hint));
    return button;
}

}  // namespace veil::app::form
