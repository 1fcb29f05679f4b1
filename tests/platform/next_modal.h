#pragma once

#include <chrono>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

// Runs act on the next modal dialog of type D once it is shown, from inside its own loop, and
// closes that dialog in any case, so that a failing test cannot hang.
template <class D>
void OnNextModal(std::function<void(D&)> act) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, deadline]() {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "no " << D::staticMetaObject.className() << " appeared";
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        act(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}
