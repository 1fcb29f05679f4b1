/*
 * Checks how a text is looked up by section and key in a language file that settings.ini names,
 * with a default passed along by the caller. Each fixture test makes a temporary folder the
 * program folder, writes the two kinds of file there and compares what LocalizedText returns. A
 * lookup first finds the language, then the value in that language's file, and then turns the
 * line-break mark into a real break. The program folder is shared by the whole process, so it must
 * be set before a path is asked for and reset afterwards.
 */
#include "localisation/text_lookup.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "tests/platform/temp_folder.h"

namespace veil::localisation {
namespace {

struct CrlfCase {
    const char* text;
    const char* expanded;
};

class ExpandCrlfTable : public testing::TestWithParam<CrlfCase> {};

// The mark is matched by exact case and whatever stands around it is left alone. In "CRCRLFLF" the
// mark is the middle four letters, so the outer CR and LF stay as plain letters and the result is
// "CR\r\nLF".
TEST_P(ExpandCrlfTable, ReplacesTheCapitalMarkOnly) {
    EXPECT_EQ(ExpandCrlf(GetParam().text), GetParam().expanded);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpandCrlfTable,
    testing::Values(CrlfCase{"", ""}, CrlfCase{"no mark", "no mark"}, CrlfCase{"CRLF", "\r\n"},
                    CrlfCase{"first lineCRLFsecond line", "first line\r\nsecond line"},
                    CrlfCase{"CRLFCRLF", "\r\n\r\n"}, CrlfCase{"aCRLFCRLFb", "a\r\n\r\nb"},
                    CrlfCase{"crlf", "crlf"}, CrlfCase{"CrLf", "CrLf"}, CrlfCase{"CRLf", "CRLf"},
                    CrlfCase{"CRL", "CRL"}, CrlfCase{"CRCRLFLF", "CR\r\nLF"},
                    CrlfCase{"CRLFF", "\r\nF"}, CrlfCase{"already\nbroken", "already\nbroken"},
                    CrlfCase{"\r\n", "\r\n"}));

// A program folder of its own, with settings.ini and Lang/ as the test writes them.
class TextLookup : public testing::Test {
  protected:
    void SetUp() override {
        platform::SetProgramFolder(folder.path());
        std::filesystem::create_directory(folder / "Lang");
    }
    // Resets the process-wide folder so that later tests do not resolve their paths against this
    // test's folder.
    void TearDown() override { platform::SetProgramFolder(""); }

    // Replaces the whole settings file. The [Common] section comes first, so the language is found
    // only if sections are told apart, and its CrType value lets a test see whether later writes
    // keep the other keys.
    void ChooseLanguage(const std::string& language) {
        WriteBytes(folder / "settings.ini",
                   "[Common]\r\nCrType=0\r\n[main]\r\nlang=" + language + "\r\n");
    }
    void WriteLanguage(const std::string& language, const std::string& content) {
        WriteBytes(folder / ("Lang/" + language + ".lng"), content);
    }

    TempFolder folder;
};

TEST_F(TextLookup, PathsLieInTheProgramFolder) {
    EXPECT_EQ(SettingsFilePath(), folder / "settings.ini");
    EXPECT_EQ(LanguageFilePath("Deutsch"), folder / "Lang/Deutsch.lng");
    EXPECT_EQ(LanguageFile("Deutsch").FileName(), folder / "Lang/Deutsch.lng");
}

TEST_F(TextLookup, NoLanguageChosenGivesTheDefaultUnchanged) {
    // At this point there is no settings.ini at all. The steps below add one without a [main]
    // section, then one whose [main] lacks the lang key, then one with an empty value. All of them
    // count as no language chosen.
    EXPECT_EQ(CurrentLanguage(), "");
    EXPECT_EQ(LocalizedText("msg", "untitled", "Untitled"), "Untitled");
    // Not even the line-break mark or trailing blanks are touched: nothing is read.
    EXPECT_EQ(LocalizedText("msg", "x", "aCRLFb  "), "aCRLFb  ");
    WriteBytes(folder / "settings.ini", "[Common]\r\nCrType=0\r\n");
    EXPECT_EQ(LocalizedText("msg", "untitled", "Untitled"), "Untitled");
    WriteBytes(folder / "settings.ini", "[main]\r\nother=1\r\n");
    EXPECT_EQ(LocalizedText("msg", "untitled", "Untitled"), "Untitled");
    ChooseLanguage("");
    WriteLanguage("", "[msg]\r\nuntitled=Unbenannt\r\n");  // "Lang/.lng" is never looked at
    EXPECT_EQ(LocalizedText("msg", "untitled", "Untitled"), "Untitled");
}

TEST_F(TextLookup, ChosenLanguageIsReadWithoutRegardToCase) {
    // Section and key differ in case from what the lookup asks for. The blanks around the equals
    // sign, the quotes and the blank after them do not become part of the value.
    WriteBytes(folder / "settings.ini", "[MAIN]\r\nLANG = \"Deutsch\" \r\n");
    EXPECT_EQ(CurrentLanguage(), "Deutsch");
}

TEST_F(TextLookup, MissingFileOrKeyGivesTheDefault) {
    ChooseLanguage("Deutsch");
    EXPECT_EQ(LocalizedText("msg", "untitled", "Untitled"), "Untitled");  // no file
    // This remove deletes only an empty folder, which works because no language file has been
    // written yet.
    std::filesystem::remove(folder / "Lang");
    EXPECT_EQ(LocalizedText("msg", "untitled", "Untitled"), "Untitled");  // no Lang folder
    std::filesystem::create_directory(folder / "Lang");
    WriteLanguage("Deutsch",
                  "[msg]\r\nnoroot=Erst Wurzel waehlen\r\n[mainWindow]\r\nuntitled=x\r\n");
    EXPECT_EQ(LocalizedText("msg", "untitled", "Untitled"), "Untitled");  // no key in [msg]
    // Once a language is chosen, the default goes through the same treatment as a value from the
    // file. Trailing blanks are cut while the leading one stays, and in the next check the mark is
    // expanded, unlike in the test without a language.
    EXPECT_EQ(LocalizedText("msg", "fnf", " File not found  "), " File not found");
    EXPECT_EQ(LocalizedText("msg", "strerr", "ERRORCRLFdetails"), "ERROR\r\ndetails");
}

TEST_F(TextLookup, ValuesFollowTheReadingRules) {
    ChooseLanguage("Deutsch");
    // A value of 3000 bytes, longer than a lookup returns. The closing "!" differs from the rest,
    // so a result that kept the end of the text would be noticed.
    const std::string long3000 = std::string(2999, 'w') + "!";
    // The file starts with a UTF-8 byte order mark directly before the section name. If the mark
    // were taken as part of that line, [MSG] would not be found and every [msg] lookup below would
    // give its default.
    WriteLanguage("Deutsch",
                  "\xEF\xBB\xBF[MSG]\r\n"
                  "NoRoot=Erst Wurzel waehlen\r\n"
                  "encstop=Angehalten.CRLFDer Rest bleibt.\r\n"
                  "deltts=CRLFCRLF\r\n"
                  "fnf=crlf bleibt\r\n"
                  "no_f_to_cr=\r\n"
                  "orno=   Quelle fehlt   \r\n"
                  "candel=\"  Gequotet  \"\r\n"
                  "cont_us=" +
                      long3000 +
                      "\r\n"
                      "[mainWindow]\r\n"
                      "lb_file_s=Dateien\r\n");
    EXPECT_EQ(LocalizedText("msg", "noroot", "Choose a root first"), "Erst Wurzel waehlen");
    EXPECT_EQ(LocalizedText("msg", "encstop", "Stopped"), "Angehalten.\r\nDer Rest bleibt.");
    EXPECT_EQ(LocalizedText("msg", "deltts", "Delete?"), "\r\n\r\n");
    EXPECT_EQ(LocalizedText("msg", "fnf", "File not found"), "crlf bleibt");
    // A key that is present with nothing after the equals sign gives an empty text. Only an absent
    // key falls back to the default.
    EXPECT_EQ(LocalizedText("msg", "no_f_to_cr", "The list is empty"), "");
    // Blanks around an unquoted value are dropped. The next check shows that quotes keep the
    // blanks inside them while the quotes themselves go.
    EXPECT_EQ(LocalizedText("msg", "orno", "Source not found"), "Quelle fehlt");
    EXPECT_EQ(LocalizedText("msg", "candel", "Cannot delete"), "  Gequotet  ");
    // At most 2047 bytes of a value come back, so 953 of the 3000 are cut off.
    EXPECT_EQ(LocalizedText("msg", "cont_us", "x"), long3000.substr(0, 2047));
    EXPECT_EQ(LocalizedText("mainWindow", "lb_file_s", "file(s)"), "Dateien");
}

TEST_F(TextLookup, OneKeyGivesEverySiteItsText) {
    ChooseLanguage("Deutsch");
    WriteLanguage("Deutsch", "[msg]\r\nnosaved=ist nicht gespeichert. Speichern?\r\n");
    // Callers may pass different defaults for the same key. The file's value wins over each of
    // them, so the translation has to suit every place that uses the key.
    for (const char* def :
         {"is not saved. Do you want to save it?", "is not saved. Do you want to it before open?",
          "was not saved. Do you want to save it before open?"}) {
        EXPECT_EQ(LocalizedText("msg", "nosaved", def), "ist nicht gespeichert. Speichern?");
    }
}

TEST_F(TextLookup, ChangesCountAtTheVeryNextLookup) {
    WriteLanguage("Deutsch", "[msg]\r\nuntitled=Unbenannt\r\n");
    WriteLanguage("Francais", "[msg]\r\nuntitled=Sans titre\r\n");
    // Both language files exist, but without settings.ini neither is consulted.
    EXPECT_EQ(LocalizedText("msg", "untitled", "Untitled"), "Untitled");
    ChooseLanguage("Deutsch");
    EXPECT_EQ(LocalizedText("msg", "untitled", "Untitled"), "Unbenannt");
    ChooseLanguage("Francais");
    EXPECT_EQ(LocalizedText("msg", "untitled", "Untitled"), "Sans titre");
    // The file edited in place, same length, at once.
    WriteLanguage("Francais", "[msg]\r\nuntitled=Sans TITRE\r\n");
    EXPECT_EQ(LocalizedText("msg", "untitled", "Untitled"), "Sans TITRE");
    // The language is still chosen, yet its file is gone. A text remembered from the lookup before
    // would show up here instead of the default.
    std::filesystem::remove(folder / "Lang/Francais.lng");
    EXPECT_EQ(LocalizedText("msg", "untitled", "Untitled"), "Untitled");
    // The way the language menu writes the choice: one key, the rest of the file kept.
    platform::IniFile(SettingsFilePath()).WriteString("main", "lang", "Deutsch");
    EXPECT_EQ(LocalizedText("msg", "untitled", "Untitled"), "Unbenannt");
    // The fallback 9 differs from the stored 0, so a result of 0 proves that the [Common] section
    // survived the write to [main].
    EXPECT_EQ(platform::IniFile(SettingsFilePath()).ReadInteger("Common", "CrType", 9), 0);
}

}  // namespace
}  // namespace veil::localisation
