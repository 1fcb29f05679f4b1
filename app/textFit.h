#pragma once

#include <unordered_map>

#include <QFont>
#include <QObject>
#include <QSize>

class QEvent;
class QWidget;

namespace veil::app {

// The control's text in font, or in smaller sizes of it down to 7 pixels, until the control
// needs no more room than box: the width of its size hint, and for a word-wrapped label its height
// at the box's width. A text still too long at 7 pixels is cut at the control's edge.
void FitControlText(QWidget* control, QFont font, QSize box);

// Keeps the texts of a window that keeps its size inside the places its layout gives them. Each
// watched control starts from the font it had when it was watched: whenever it is shown or
// resized, and when its text changed (Fit, FitAll), its text is fitted to its width, and a
// word-wrapped label also to its maximum height.
class TextFitter : public QObject {
  public:
    explicit TextFitter(QObject* parent) : QObject(parent) {}

    void Watch(QWidget* control);
    // After a change of text: a control that is not shown is fitted when it is.
    void Fit(QWidget* control);
    void FitAll();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::unordered_map<QWidget*, QFont> fonts_;
};

}  // namespace veil::app
