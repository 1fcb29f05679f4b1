#pragma once

#include <QLabel>

class QMouseEvent;

namespace veil::app {

// A label shown as a link (blue, underlined, hand cursor) that reports a click of the left mouse
// button released over it. Its text is plain text, never rich text.
class LinkLabel : public QLabel {
    Q_OBJECT

  public:
    explicit LinkLabel(QWidget* parent);

  signals:
    void Clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool pressed_ = false;
};

}  // namespace veil::app
