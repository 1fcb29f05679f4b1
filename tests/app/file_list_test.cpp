#include "app/fileList.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace veil::app {
namespace {

TEST(FileListEntries, UsableOnlyWhenTheyStayBelowTheRoot) {
    const struct {
        const char* entry;
        bool usable;
    } cases[] = {
        {"index.htm", true},     {"docs/faq.htm", true},
        {"docs\\faq.htm", true},  // made on Windows: one name here, kept as stored
        {"..htm", true},         {"a/..b/c.htm", true},
        {"a/./b.htm", true},     {"", false},
        {"/etc/passwd", false},  {"..", false},
        {"../x.htm", false},     {"a/../../x.htm", false},
        {"a/..", false},         {"a//../x.htm", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUsableEntry(c.entry), c.usable) << '"' << c.entry << '"';
}

TEST(FileListEntries, KeepTheirBytesWhateverTheScreenShows) {
    // In a Latin-1 screen code page the UTF-8 bytes of "é" show as two characters; an entry read
    // back from the text shown would come back as other bytes.
    platform::SetScreenCodeset("ISO-8859-1");
    QListWidget list;
    const std::vector<std::string> entries = {"caf\xC3\xA9.htm", "docs\\faq.htm", "", "../out.htm",
                                              "\xFF\xFE.htm"};
    for (const std::string& entry : entries)
        AppendFileEntry(list, entry);
    platform::SetScreenCodeset("");
    EXPECT_EQ(FileCount(list), 5);
    EXPECT_EQ(FileEntries(list), entries);
    EXPECT_EQ(FileEntry(list, 1), "docs\\faq.htm");
    EXPECT_EQ(FileEntry(list, 5), "");  // no such row
    // An entry the run will refuse stays listed, greyed.
    EXPECT_NE(list.item(3)->foreground(), list.item(0)->foreground());
}

}  // namespace
}  // namespace veil::app
