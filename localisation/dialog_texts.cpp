#include "localisation/dialog_texts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include "localisation/text_lookup.h"
#include "platform/code_page.h"

namespace veil::localisation {

namespace {

QString TextOf(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    return {};
}

void SetTextOf(QWidget* control, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
}

}  // namespace

void LocalizeDialog(QWidget& dialog, const std::string& section,
                    std::initializer_list<DialogKey> keys) {
    const std::string language = CurrentLanguage();
    if (language.empty())
        return;
    const platform::IniSnapshot file = LanguageFile(language).Snapshot();
    auto read = [&](const char* key, const QString& current) {
        return platform::ToScreen(file.ReadString(section, key, platform::FromScreen(current)));
    };
    dialog.setWindowTitle(read("capt", dialog.windowTitle()));
    for (const DialogKey& key : keys) {
        if (key.control != nullptr)
            SetTextOf(key.control, read(key.key, TextOf(key.control)));
    }
}

}  // namespace veil::localisation
