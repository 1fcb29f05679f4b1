#pragma once

#include <string>

#include <QDialog>

class QLabel;
class QPushButton;
class QShowEvent;
class QKeyEvent;

namespace veil::app {

class TURLLink;

// The quick intro: six slides shown one after another with Back and Next. Every showing starts
// on slide 1. The slides are GIF pictures in "q_intro" in the program folder, named "1.gif" to
// "6.gif". Its texts are never localised.
class TqintroForm : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kSlides = 6;
    // The slide's picture area, in pixels.
    static constexpr int kSlideWidth = 505;
    static constexpr int kSlideHeight = 353;

    TqintroForm();
    ~TqintroForm() override;

    void FormShow();
    void Button1Click();  // Back
    void Button2Click();  // Next
    void Button3Click();  // Close

    // The number of the slide shown, 1 to 6. After a slide failed to load it is the number of the
    // slide asked for, while the picture is still the one before.
    int SlideNo() const { return slideNo; }
    // program folder + "q_intro/" + number + ".gif"
    static std::string SlidePath(int number);

    QLabel* Image1 = nullptr;
    TURLLink* URLLink1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Loads the slide into Image1; a slide that cannot be read raises an error naming its file.
    void LoadSlide(int number);

    int slideNo = 1;
};

}  // namespace veil::app
