#include "platform/error_box.h"

#include <cstdio>

#include "platform/message_boxes.h"

namespace veil::platform {

namespace {

std::string& Title() {
    static std::string title = "Quorvane Veilmark PRO";
    return title;
}

void Show(const std::string& message) {
    try {
        Boxes().ShowError(ErrorBoxText(message));
    } catch (...) {
        // The error box is the last resort; it must not throw into the event loop.
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

}  // namespace

void SetApplicationTitle(std::string title) {
    Title() = std::move(title);
}

const std::string& ApplicationTitle() {
    return Title();
}

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

void ShowErrorBox(const std::exception& error) {
    Show(error.what());
}

void ShowUnknownErrorBox() {
    Show("Unknown error");
}

}  // namespace veil::platform
