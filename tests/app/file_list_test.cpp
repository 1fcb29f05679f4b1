#include "app/fileList.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace veil::app
