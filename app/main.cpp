#include <QApplication>
#include <QMessageBox>

// Placeholder entry point until the main window stands.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, "Quorvane Veilmark Pro",
                             "The main window of Veilmark is not built yet.");
    return 0;
}
