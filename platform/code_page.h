#pragma once

#include <string>

#include <QString>

namespace veil::platform {

// The system's texts are 8-bit; at the screen they are read in the code page of the user's
// locale (its codeset; UTF-8 when the locale names plain ASCII, as the C locale does).
QString ToScreen(const std::string& text);
// Back from the screen into the code page; a character the code page lacks becomes "?".
std::string FromScreen(const QString& text);

// The codeset name in use ("UTF-8", "ISO-8859-1", ...).
std::string ScreenCodeset();
// Tests: use this codeset instead of the locale's; "" goes back to the locale's.
void SetScreenCodeset(std::string codeset);

}  // namespace veil::platform
