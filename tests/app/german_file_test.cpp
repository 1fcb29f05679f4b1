// The German language file that ships with the program, against the program itself: every window
// that takes a language is opened once in German, so that a text the file lacks, a key that the
// program never reads and a text still shown in English are each found and named.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/addfolderdlg.h"
#include "app/alreadyProtected.h"
#include "app/express.h"
#include "app/fBrowser.h"
#include "app/newWiz.h"
#include "app/pp_select.h"
#include "app/protClp.h"
#include "app/pwd_prot.h"
#include "app/stringGrid.h"
#include "frame_fixture.h"
#include "localisation/dialog_texts.h"
#include "localisation/text_lookup.h"
#include "platform/code_page.h"
#include "platform/ini_file.h"

namespace veil::app::testing {
namespace {

const std::string kSourceFolder = std::string(QT_TESTCASE_SOURCEDIR) + "/../../";
const std::string kGermanFile = kSourceFolder + "data/Lang/Deutsch.lng";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Sections and keys match without regard to case.
struct Key {
    std::string section;
    std::string key;
    bool operator<(const Key& other) const {
        return std::pair(Lower(section), Lower(key)) <
               std::pair(Lower(other.section), Lower(other.key));
    }
};

std::string Name(const Key& key) {
    return "[" + key.section + "] " + key.key;
}

// The words of a caption without its access-key mark, so that "Cancel" and "&Cancel" count as
// the same English.
std::string Plain(const std::string& caption) {
    std::string plain;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
        }
        plain += caption[i];
    }
    return plain;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) {
        all += "  " + line + "\n";
    }
    return all;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The keys that the program's sources hand to LocalizedText as written words. Most messages show
// only on an error, so a walk through the windows does not meet them; the sources name them all.
// A lookup whose key is not written at its call goes through one of the helpers below, whose
// calls name the key instead; any other such lookup is reported, so that it is added here.
struct SourceKeys {
    std::set<Key> keys;
    std::vector<std::string> unknownIndirect;
};

SourceKeys ScanSources() {
    struct Helper {
        const char* file;
        const char* call;  // the helper's call, up to its first argument, the key
        const char* section;
    };
    static const Helper helpers[] = {
        {"app/mainForm.cpp", R"(\bshow\(\s*")", "msg"},
        {"app/newWiz.cpp", R"(\bLookUpNextCaption\(\s*")", "new"},
    };
    const std::regex literal(R"re(\bLocalizedText\(\s*"([^"]*)"\s*,\s*"([^"]*)")re");
    const std::regex anyCall(R"(\bLocalizedText\(\s*[^\s)])");
    SourceKeys found;
    for (const char* folder : {"app", "localisation"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kSourceFolder + folder)) {
            const std::string relative =
                std::string(folder) + "/" + entry.path().filename().string();
            if (relative.rfind("localisation/text_lookup.", 0) == 0) {
                continue;  // the lookup itself
            }
            const std::string text = ReadAll(entry.path().string());
            std::size_t literalCalls = 0;
            for (auto it = std::sregex_iterator(text.begin(), text.end(), literal);
                 it != std::sregex_iterator(); ++it) {
                found.keys.insert({(*it)[1].str(), (*it)[2].str()});
                ++literalCalls;
            }
            const auto calls = static_cast<std::size_t>(std::distance(
                std::sregex_iterator(text.begin(), text.end(), anyCall), std::sregex_iterator()));
            if (calls == literalCalls) {
                continue;
            }
            bool known = false;
            for (const Helper& helper : helpers) {
                // The helper's own lookup is the file's one call without a written key.
                if (relative != helper.file || calls != literalCalls + 1) {
                    continue;
                }
                known = true;
                const std::regex call(std::string(helper.call) + R"re(([^"]*)")re");
                for (auto it = std::sregex_iterator(text.begin(), text.end(), call);
                     it != std::sregex_iterator(); ++it) {
                    found.keys.insert({helper.section, (*it)[1].str()});
                }
            }
            if (!known) {
                found.unknownIndirect.push_back(relative);
            }
        }
    }
    return found;
}

// A text that a window shows, and where.
struct Shown {
    std::string window;
    std::string control;
    std::string text;
};

// What one Alt key can reach at one time: the visible controls of a window (for the main window
// with one page shown: its tabs, the menu bar, the page's controls and the buttons below), or the
// items of one menu.
struct KeyGroup {
    std::string where;
    std::vector<Shown> items;  // only those whose text marks an access key
};

class GermanFile : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        WriteLanguage("Deutsch", ReadAll(kGermanFile));
        // A language without a single text: each window reads every key with its English text
        // as the default.
        WriteLanguage("Leer", "");
        localisation::ObserveLookups(
            [this](const std::string& section, const std::string& key, const std::string& def) {
                if (recording_ != nullptr) {
                    (*recording_)[{section, key}].insert(def);
                }
            });
    }
    void TearDown() override {
        localisation::ObserveLookups({});
        FrameTest::TearDown();
    }

    using Asked = std::map<Key, std::set<std::string>>;  // each key with the defaults given

    // Starts the program in the language and opens every window that takes one, as a user
    // would. Returns each window's texts; asked receives every key looked up on the way, groups
    // the access keys that can be pressed at one time.
    std::vector<Shown> OpenEveryWindow(const std::string& language, Asked& asked,
                                       std::vector<KeyGroup>& groups) {
        recording_ = &asked;
        std::vector<Shown> shown;
        ChooseLanguage(language);
        Start();
        FireStartupTimer();
        TmainForm& f = Form();
        Collect(f, shown);
        for (int i = 0; i < f.PageControl1->count(); ++i) {
            f.PageControl1->setCurrentIndex(i);
            CollectKeys(f, "page " + f.PageControl1->widget(i)->objectName().toStdString(), groups);
        }
        f.PageControl1->setCurrentIndex(0);
        for (QMenu* menu : f.findChildren<QMenu*>()) {
            emit menu->aboutToShow();  // a submenu gives its items their keys as it opens
            KeyGroup group{"mainForm menu " + menu->objectName().toStdString(), {}};
            for (QAction* item : menu->actions()) {
                AddKey(group, f, item->objectName().toStdString(), item->text());
            }
            groups.push_back(group);
        }
        // The main window's own texts beyond its controls.
        for (int i = 0; i < f.PageControl1->count(); ++i) {
            Add(shown, f, "tab " + f.PageControl1->widget(i)->objectName().toStdString(),
                f.PageControl1->tabText(i));
        }
        for (QMenu* menu : f.findChildren<QMenu*>()) {
            Add(shown, f, menu->objectName().toStdString(), menu->title());
            for (QAction* item : menu->actions()) {
                if (!item->isSeparator()) {
                    Add(shown, f, item->objectName().toStdString(), item->text());
                }
            }
        }
        Add(shown, f, "tagsList cell 0,0", platform::ToScreen(f.tagsList->Cell(0, 0)));
        Add(shown, f, "tagsList cell 1,0", platform::ToScreen(f.tagsList->Cell(1, 0)));
        for (QPlainTextEdit* memo : {f.Memo1, f.Memo2, f.Memo3}) {
            Add(shown, f, memo->objectName().toStdString(), memo->toPlainText());
        }

        // Each dialog's texts, and its access keys as it is shown.
        auto collect = [&](QWidget& d) {
            Collect(d, shown);
            CollectKeys(d, "", groups);
        };
        // Localised when created: shown as they are.
        ExecModal(*App().addFolder(), collect);
        ExecModal(*App().reprForm(), collect);
        // The folder browser under the purpose line of the output folder.
        RunModal([&] { f.SpeedButton2Click(); },
                 [&](QWidget& d) {
                     EXPECT_EQ(&d, App().folderBrowser());
                     collect(d);
                 });
        // The wizard, page by page, for the caption of its last page's button.
        RunModal([&] { Trigger("Newproject1"); },
                 [&](QWidget& d) {
                     TnewForm& wizard = *App().newForm();
                     ASSERT_EQ(&d, &wizard);
                     wizard.Edit2->setText(QString::fromStdString(Folder()));
                     for (int page = 1; page < 4; ++page) {
                         collect(wizard);
                         wizard.Button2->click();
                     }
                     collect(wizard);
                 });
        // Localised at every show.
        RunModal([&] { Trigger("Expressprotect1"); }, collect);
        RunModal([&] { Trigger("Clipboardprotect1"); }, collect);
        RunModal([&] { Trigger("PasswordprotectHTMLfile1"); }, collect);
        ExecModal(*App().ppForm(), collect);
        recording_ = nullptr;
        return shown;
    }

    // The access keys of the window's visible controls (and, for the main window, of its tabs and
    // its menu bar), which one Alt key reaches at the same time.
    static void CollectKeys(QWidget& window, const std::string& state,
                            std::vector<KeyGroup>& groups) {
        KeyGroup group{window.objectName().toStdString() + (state.empty() ? "" : " " + state), {}};
        for (QWidget* control : window.findChildren<QWidget*>()) {
            if (control->isVisibleTo(&window)) {
                AddKey(group, window, control->objectName().toStdString(),
                       localisation::ControlText(control));
            }
        }
        for (QTabWidget* pages : window.findChildren<QTabWidget*>()) {
            for (int i = 0; i < pages->count(); ++i) {
                AddKey(group, window, "tab " + pages->widget(i)->objectName().toStdString(),
                       pages->tabText(i));
            }
        }
        for (QMenuBar* bar : window.findChildren<QMenuBar*>()) {
            for (QAction* menu : bar->actions()) {
                AddKey(group, window, "menu " + menu->objectName().toStdString(), menu->text());
            }
        }
        groups.push_back(group);
    }
    static void AddKey(KeyGroup& group, const QWidget& window, const std::string& control,
                       const QString& text) {
        if (!QKeySequence::mnemonic(text).isEmpty()) {
            group.items.push_back(
                {window.objectName().toStdString(), control, platform::FromScreen(text)});
        }
    }

    // Each text of the window's controls that the user sees: captions, hints and list items.
    static void Collect(QWidget& window, std::vector<Shown>& shown) {
        Add(shown, window, "caption", window.windowTitle());
        for (QWidget* control : window.findChildren<QWidget*>()) {
            const std::string name = control->objectName().toStdString();
            Add(shown, window, name, localisation::ControlText(control));
            Add(shown, window, name + " hint", control->toolTip());
            if (auto* list = qobject_cast<QComboBox*>(control)) {
                for (int i = 0; i < list->count(); ++i) {
                    Add(shown, window, name + " item " + std::to_string(i), list->itemText(i));
                }
            }
        }
    }
    static void Add(std::vector<Shown>& shown, const QWidget& window, const std::string& control,
                    const QString& text) {
        if (!text.isEmpty()) {
            shown.push_back(
                {window.objectName().toStdString(), control, platform::FromScreen(text)});
        }
    }

    Asked* recording_ = nullptr;
};

// The section of each window that takes a language; the about box, the quick intro and the
// first-run window never do.
const std::map<std::string, std::string> kSectionOfWindow = {
    {"mainForm", "mainWindow"}, {"addFolder", "addFolder"}, {"folderBrowser", "fbrow"},
    {"newForm", "new"},         {"reprForm", "repr"},       {"expressForm", "express"},
    {"ClpProtForm", "clip"},    {"PwdProtForm", "ppform"},  {"ppForm", "pp"},
};
const std::set<std::string> kNeverLocalised = {"Form2", "qintroForm", "firstForm"};

TEST_F(GermanFile, EveryWindowInGermanWithEveryKeyReadNoTextLeftInEnglishAndNoAccessKeyShared) {
    const platform::IniSnapshot german(kGermanFile);
    ASSERT_FALSE(german.ReadSections().empty()) << kGermanFile;

    // Written in the codeset the tests and the desktop use: no byte shows as a stand-in mark.
    for (const std::string& section : german.ReadSections()) {
        for (const std::string& key : german.ReadSection(section)) {
            EXPECT_FALSE(
                platform::ToScreen(german.ReadString(section, key, "")).contains(QChar(0x27E8)))
                << Name({section, key});
        }
    }

    Asked english;
    std::vector<KeyGroup> englishKeys;
    OpenEveryWindow("Leer", english, englishKeys);
    Asked inGerman;
    std::vector<KeyGroup> keys;
    const std::vector<Shown> shown = OpenEveryWindow("Deutsch", inGerman, keys);

    // Every window of the program is one of those walked or one that is never localised.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const std::string name = window->objectName().toStdString();
        if (qobject_cast<QDialog*>(window) != nullptr || window == &Form()) {
            EXPECT_TRUE(kSectionOfWindow.count(name) + kNeverLocalised.count(name) == 1)
                << "a window the check does not open: " << name;
        }
    }

    const SourceKeys sources = ScanSources();
    EXPECT_TRUE(sources.unknownIndirect.empty()) << "lookups whose key the check cannot read in:\n"
                                                 << Lines(sources.unknownIndirect);
    // The scan sees what the walk met: every message looked up on the way is one it found.
    for (const Asked* asked : {&english, &inGerman}) {
        for (const auto& [key, defaults] : *asked) {
            EXPECT_TRUE(Lower(key.section) != "msg" || sources.keys.count(key) != 0)
                << "a message the scan of the sources missed: " << Name(key);
        }
    }
    std::set<Key> needed = sources.keys;
    for (const Asked* asked : {&english, &inGerman}) {
        for (const auto& [key, defaults] : *asked) {
            needed.insert(key);
        }
    }

    // (a) Every key that the program looks up is in the file.
    std::vector<std::string> missing;
    for (const Key& key : needed) {
        if (!german.ValueExists(key.section, key.key)) {
            std::string line = Name(key);
            if (const auto it = english.find(key); it != english.end()) {
                for (const std::string& def : it->second) {
                    line += "\n    English: " + def;
                }
            }
            missing.push_back(line);
        }
    }
    EXPECT_TRUE(missing.empty()) << "texts that Deutsch.lng lacks:\n" << Lines(missing);

    // (b) Every key of the file is looked up somewhere.
    std::vector<std::string> unread;
    for (const std::string& section : german.ReadSections()) {
        for (const std::string& key : german.ReadSection(section)) {
            if (needed.count({section, key}) == 0) {
                unread.push_back(Name({section, key}));
            }
        }
    }
    EXPECT_TRUE(unread.empty()) << "keys of Deutsch.lng that the program never reads:\n"
                                << Lines(unread);

    // (c) No text shown in German is the English text of a key that the file translates, in
    // any section, unless the window's own section (or the messages) gives those very words.
    // Access-key marks do not count.
    std::map<std::string, Key> translated;  // English text -> a key that translates it
    std::map<std::string, std::set<std::string>> germanWords;  // section -> its values
    for (const std::string& section : german.ReadSections()) {
        for (const std::string& key : german.ReadSection(section)) {
            const std::string value = german.ReadString(section, key, "");
            germanWords[Lower(section)].insert(
                {Plain(value), Plain(localisation::ExpandCrlf(value))});
        }
    }
    for (const auto& [key, defaults] : english) {
        const std::string value = german.ReadString(key.section, key.key, "");
        for (const std::string& def : defaults) {
            if (!def.empty() && german.ValueExists(key.section, key.key) && def != value &&
                def != localisation::ExpandCrlf(value)) {
                translated.emplace(Plain(def), key);
            }
        }
    }
    std::vector<std::string> leftInEnglish;
    for (const Shown& text : shown) {
        const auto section = kSectionOfWindow.find(text.window);
        const std::string words = Plain(text.text);
        const auto it = translated.find(words);
        if (section == kSectionOfWindow.end() || it == translated.end() ||
            germanWords[Lower(section->second)].count(words) != 0 ||
            germanWords["msg"].count(words) != 0) {
            continue;
        }
        leftInEnglish.push_back(text.window + " " + text.control + " \"" + text.text +
                                "\" (translated as " + Name(it->second) + ")");
    }
    EXPECT_TRUE(leftInEnglish.empty()) << "texts still in English:\n" << Lines(leftInEnglish);

    // (d) No two items that one Alt key reaches at the same time share their access key: the key
    // would only move the focus between them. Letters match without regard to case.
    std::vector<std::string> clashes;
    for (const KeyGroup& group : keys) {
        std::map<QKeySequence, std::vector<const Shown*>> byKey;
        for (const Shown& item : group.items) {
            byKey[QKeySequence::mnemonic(platform::ToScreen(item.text))].push_back(&item);
        }
        for (const auto& [key, items] : byKey) {
            if (items.size() < 2) {
                continue;
            }
            std::string line = group.where + ", " + key.toString().toStdString() + ":";
            for (const Shown* item : items) {
                line += " " + item->control + " \"" + item->text + "\"";
            }
            clashes.push_back(line);
        }
    }
    EXPECT_TRUE(clashes.empty()) << "access keys that two items share:\n" << Lines(clashes);

    // The hint memos take their German texts whole.
    TmainForm& f = Form();
    for (const auto& [memo, key] : {std::pair<QPlainTextEdit*, const char*>{f.Memo2, "hint"},
                                    {f.Memo1, "EncHint"},
                                    {f.Memo3, "metaHint"}}) {
        QString expected =
            platform::ToScreen(localisation::ExpandCrlf(german.ReadString("mainWindow", key, "")));
        expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        EXPECT_FALSE(expected.isEmpty()) << key;
        EXPECT_EQ(memo->toPlainText().toStdString(), expected.toStdString()) << key;
    }
    // The count under the file list speaks German from the start, before any file is added.
    EXPECT_EQ(f.Label29->text().toStdString(),
              "0 " + german.ReadString("mainWindow", "lb_file_s", ""));
    // The run panel's Terminate button is never localised: the panel's label that tells the user
    // to click it and the menu item that does the same call it by its own word.
    const std::string terminate = platform::FromScreen(f.Button14->text());
    EXPECT_NE(platform::FromScreen(f.lb_clickToTerm->text()).find("'" + terminate + "'"),
              std::string::npos);
    EXPECT_EQ(Plain(platform::FromScreen(f.Terminate1->text())), terminate);
}

}  // namespace
}  // namespace veil::app::testing
