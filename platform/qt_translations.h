#pragma once

#include <memory>

class QLocale;
class QTranslator;

namespace veil::platform {

// Qt's own texts (the buttons of the message boxes, the texts of the file pickers) in the
// language of the locale, from Qt's translations installed on the system, as every Qt program on
// the desktop shows them. Installs the translation into the application and returns it; it stays
// in use until it is destroyed. Returns nothing when the system holds no translation for the
// locale (Qt's texts then stay English).
std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale& locale);

}  // namespace veil::platform
