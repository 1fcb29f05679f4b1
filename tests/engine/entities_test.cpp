/*
 * Checks the table of entity references for the bytes 160 to 255: its size and ends, sixteen known
 * codes both by index and through EntityName, then the form and uniqueness of every entry.
 */
#include "engine/entities.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace veil::engine {
namespace {

TEST(EntityNamesTest, CoversTheBytes160To255) {
    EXPECT_EQ(EntityNames.size(), 96u);
    EXPECT_EQ(EntityNames.front(), "&nbsp;");
    EXPECT_EQ(EntityNames.back(), "&yuml;");
}

TEST(EntityNamesTest, NamedCodesAreTheLatin1Entities) {
    const struct {
        unsigned code;
        const char* name;
    } cases[] = {
        {160, "&nbsp;"},   {161, "&iexcl;"},  {169, "&copy;"},  {173, "&shy;"},
        {190, "&frac34;"}, {191, "&iquest;"}, {198, "&AElig;"}, {208, "&ETH;"},
        {215, "&times;"},  {222, "&THORN;"},  {223, "&szlig;"}, {233, "&eacute;"},
        {240, "&eth;"},    {247, "&divide;"}, {254, "&thorn;"}, {255, "&yuml;"},
    };
    for (const auto& c : cases) {
        // The table starts at byte 160, so code 233 is entry 73.
        EXPECT_EQ(EntityNames[c.code - 160], c.name) << c.code;
        EXPECT_EQ(EntityName(static_cast<unsigned char>(c.code)), c.name) << c.code;
    }
}

TEST(EntityNamesTest, EveryNameIsADistinctWellFormedReference) {
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < EntityNames.size(); ++i) {
        const std::string_view name = EntityNames[i];
        // An assert, since front() needs a non-empty name and the substr below needs at least two
        // characters.
        ASSERT_GE(name.size(), 4u) << i;
        EXPECT_EQ(name.front(), '&') << i;
        EXPECT_EQ(name.back(), ';') << i;
        for (char ch : name.substr(1, name.size() - 2)) {
            // isalnum is undefined for negative values, which a plain char may hold.
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << name;
        }
        // insert gives false in second when an earlier entry had the same name.
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
}

}  // namespace
}  // namespace veil::engine
