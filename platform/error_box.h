#pragma once

#include <exception>
#include <string>
#include <utility>

namespace veil::platform {

// The application's title: the caption of every message box (and the task-bar text). It is
// "Quorvane Veilmark PRO" until the project caption first sets it.
void SetApplicationTitle(std::string title);
const std::string& ApplicationTitle();

// The error box's text: the message with a period appended unless it is empty or its last byte
// is a period or a byte of lower code (so "...!" and "... " stay as they are).
std::string ErrorBoxText(const std::string& message);

// Shows the error box (Boxes().ShowError) for an error that escaped a handler. Never throws.
void ShowErrorBox(const std::exception& error);
// For an escaped object that is not a std::exception.
void ShowUnknownErrorBox();

// Every event handler runs inside this guard, so that no exception crosses the Qt event loop: it
// runs the handler, shows the error box for the system's Error and any other exception, and
// returns normally. The handler's work up to the error stays done.
template <class F>
void Guarded(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& error) {
        ShowErrorBox(error);
    } catch (...) {
        ShowUnknownErrorBox();
    }
}

}  // namespace veil::platform
