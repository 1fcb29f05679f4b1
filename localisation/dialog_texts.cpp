/*
 * Puts the texts of one section of the chosen language file on a window's widgets. A SectionTexts
 * holds the section name and one snapshot of the file; the Localize functions take each widget's
 * present text, pass it to Read as the default and set what Read returns. Without a chosen
 * language there is no SectionTexts, so no widget is touched and no lookup noted. As the default
 * is the text on screen, a key missing from a second language keeps the text the first one set.
 */
#include "localisation/dialog_texts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QVariant>
#include <QWidget>

#include "localisation/text_lookup.h"
#include "platform/code_page.h"

namespace veil::localisation {

std::optional<SectionTexts> SectionTexts::OfChosenLanguage(std::string section) {
    const std::string language = CurrentLanguage();
    if (language.empty()) {
        return std::nullopt;
    }
    // The snapshot is taken here, so later edits of the language file do not reach this object.
    return SectionTexts(std::move(section), LanguageFile(language).Snapshot());
}

SectionTexts::SectionTexts(std::string section, platform::IniSnapshot file)
    : section_(std::move(section)), file_(std::move(file)) {}

QString SectionTexts::Read(const char* key, const QString& current) const {
    // Noted before the key is tested, so an observer also hears of keys the file lacks.
    NoteLookup(section_, key, platform::FromScreen(current));
    // The file reader would give a default back without its trailing blanks; a control whose key
    // the file lacks keeps its text exactly ("Protect entire web site ").
    if (!file_.ValueExists(section_, key)) {
        return current;
    }
    return platform::ToScreen(file_.ReadString(section_, key, platform::FromScreen(current)));
}

std::string SectionTexts::ReadRaw(const char* key, const std::string& def) const {
    NoteLookup(section_, key, def);
    return file_.ReadString(section_, key, def);
}

QString ControlText(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    // QAbstractButton is the base of push buttons, check boxes and radio buttons, so one cast
    // serves them all.
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        return group->title();
    }
    return {};
}

// Has to handle the same widget kinds as ControlText: a kind handled only here would be read as
// empty, and a missing key would then wipe its text.
void SetControlText(QWidget* control, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    }
}

void LocalizeMarkedChildren(QWidget& container, const SectionTexts& texts) {
    for (QObject* child : container.children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // Layouts and other children that are not widgets fail the cast; a widget without the
        // property gives an invalid QVariant, which converts to 0 and not to the mark.
        if (control == nullptr || control->property("tag").toInt() != kLocalizableTag) {
            continue;
        }
        // constData points into this array, so it has to outlive the call of Read.
        const QByteArray name = control->objectName().toLatin1();
        SetControlText(control, texts.Read(name.constData(), ControlText(control)));
    }
}

void LocalizeDialog(QWidget& dialog, const std::string& section,
                    std::initializer_list<DialogKey> keys) {
    if (const auto texts = SectionTexts::OfChosenLanguage(section)) {
        LocalizeDialog(dialog, *texts, keys);
    }
}

void LocalizeDialog(QWidget& dialog, const SectionTexts& texts,
                    std::initializer_list<DialogKey> keys) {
    dialog.setWindowTitle(texts.Read("capt", dialog.windowTitle()));
    for (const DialogKey& key : keys) {
        if (key.control != nullptr) {
            SetControlText(key.control, texts.Read(key.key, ControlText(key.control)));
        }
    }
}

void LocalizeMarkedDialog(QWidget& dialog, const std::string& section,
                          std::initializer_list<QWidget*> containers) {
    const auto texts = SectionTexts::OfChosenLanguage(section);
    if (!texts) {
        return;
    }
    dialog.setWindowTitle(texts->Read("capt", dialog.windowTitle()));
    for (QWidget* container : containers) {
        if (container != nullptr) {
            LocalizeMarkedChildren(*container, *texts);
        }
    }
}

}  // namespace veil::localisation
