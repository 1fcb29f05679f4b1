#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace veil::app::testing {

// Ends every loop should the program hang (a minute with no end), and says so; a modal dialog
// then open is cancelled first.
class HangGuard {
  public:
    HangGuard() {
        timer_.setInterval(60000);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            hung_ = true;
            timer_.setInterval(50);
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject();
            }
            QCoreApplication::exit(1);
        });
        timer_.start();
    }
    bool Hung() const { return hung_; }

  private:
    QTimer timer_;
    bool hung_ = false;
};

}  // namespace veil::app::testing
