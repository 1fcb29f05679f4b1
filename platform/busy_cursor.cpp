/*
 * Puts a wait cursor on Qt's stack of override cursors and takes it off again, so nested objects
 * unwind in order.
 */
#include "platform/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace veil::platform {

BusyCursor::BusyCursor() {
    if (QGuiApplication::instance() != nullptr) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
}

BusyCursor::~BusyCursor() {
    if (QGuiApplication::instance() != nullptr) {
        QGuiApplication::restoreOverrideCursor();
    }
}

}  // namespace veil::platform
