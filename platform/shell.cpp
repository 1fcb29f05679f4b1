/*
 * Hands a file or an address to the desktop to open. ShellOpen passes its text to the opener
 * chosen by Shell(), the installed one or the built-in one. The built-in Open lets HasScheme
 * decide between address and local path, builds the matching QUrl and gives it to
 * QDesktopServices.
 */
#include "platform/shell.h"

#include <filesystem>

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>

namespace veil::platform {

namespace {

ShellOpener*& Installed() {
    static ShellOpener* installed = nullptr;
    return installed;
}

// "https:", "mailto:", "file:": a scheme of two or more letters, digits, "+", "-" or ".".
bool HasScheme(const std::string& text) {
    const std::size_t colon = text.find(':');
    // The minimum of two characters keeps a text like "c:" a file path.
    if (colon == std::string::npos || colon < 2)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        // The first character must be a letter. In "a/b:c" the slash comes before the colon and
        // ends the test, so that text is a path.
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

}  // namespace

void ShellOpener::Open(const std::string& fileOrAddress) {
    if (fileOrAddress.empty() || QGuiApplication::instance() == nullptr)
        return;
    QUrl url;
    if (HasScheme(fileOrAddress)) {
        url = QUrl::fromEncoded(QByteArray::fromStdString(fileOrAddress), QUrl::TolerantMode);
    } else {
        std::error_code ec;
        // The error_code form does not throw; if the absolute path cannot be formed, the text is
        // used as given.
        const auto absolute = std::filesystem::absolute(fileOrAddress, ec);
        const std::string path = ec ? fileOrAddress : absolute.string();
        // fromLocalFile takes "#" and "?" as part of the file name, where address parsing would
        // split the text at them.
        url = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
    }
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

ShellOpener& Shell() {
    static ShellOpener real;
    ShellOpener* installed = Installed();
    return installed != nullptr ? *installed : real;
}

void SetShellOpener(ShellOpener* opener) {
    Installed() = opener;
}

void ShellOpen(const std::string& fileOrAddress) {
    Shell().Open(fileOrAddress);
}

}  // namespace veil::platform
