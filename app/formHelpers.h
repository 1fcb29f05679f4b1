#pragma once

#include <QLabel>
#include <QString>

#include "platform/code_page.h"

namespace veil::app {

// A component gets its name as its objectName.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A label that shows its 8-bit text as plain text.
inline QLabel* PlainLabel(QWidget* parent, const char* name, const char* text) {
    auto* label = Named(new QLabel(platform::ToScreen(text), parent), name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace veil::app
