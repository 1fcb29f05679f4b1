#pragma once

#include <cstddef>
#include <string>

#include <QString>

namespace veil::platform {

// The system's texts are 8-bit; at the screen they are read in the code page of the user's
// locale (its codeset; UTF-8 when the locale names plain ASCII, as the C locale does).
//
// Nothing is lost on the way: FromScreen(ToScreen(bytes)) gives back every byte string as it was,
// so a value, a file name or a language text made in another code page survives being shown,
// edited elsewhere and saved. A byte that the codeset cannot decode (in UTF-8: every byte that is
// not part of a well-formed character) is shown as "⟨" + two upper-case hexadecimal digits + "⟩"
// (U+27E8, U+27E9): the byte A9 as "⟨A9⟩". FromScreen turns that form back into the byte. A "⟨"
// of the text itself is shown doubled where it would otherwise read as the start of that form
// (before another "⟨", or before two upper-case hexadecimal digits and "⟩"), and FromScreen reads
// "⟨⟨" as one "⟨"; everywhere else a "⟨" stands for itself.
QString ToScreen(const std::string& text);
// Back from the screen into the code page; a character the code page lacks becomes "?".
std::string FromScreen(const QString& text);

// The text cut to at most maxBytes bytes without cutting a character of the codeset in two: a
// character that would not fit whole is left out. A byte that is no character counts as one.
std::string CutToWholeCharacters(std::string text, std::size_t maxBytes);

// The codeset name in use ("UTF-8", "ISO-8859-1", ...).
std::string ScreenCodeset();
// Tests: use this codeset instead of the locale's; "" goes back to the locale's.
void SetScreenCodeset(std::string codeset);

}  // namespace veil::platform
