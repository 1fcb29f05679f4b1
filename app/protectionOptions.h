#pragma once

#include <string>

#include "engine/protect.h"

namespace veil::app {

class TmainForm;
class TStringGrid;

// What the protection run and express protection read from the main window: the tags to skip as
// the engine's table, and the 20 options of one transformation.

// The grid rows that can reach the table: rows 0 and 1 are fixed, so rows 2 to 19 hold grid rows
// 1 to 18.
inline constexpr int kMaxGridTagPairs = static_cast<int>(engine::kTagPairRows) - 2;
// The characters a table field holds (its last byte is the terminating zero).
inline constexpr std::size_t kMaxTagLength = engine::TagPair::kFieldSize - 1;

// Why the grid does not fit into the table, naming the grid row: a cell longer than a field (a
// start tag cut short would skip more of the page than the user asked for) or a pair beyond the
// 18th. "" when it fits. Only the rows up to the first empty start cell count; a cell of blanks
// is not empty.
std::string TagTableFault(const TStringGrid& grid);
// The first grid row that TagTableFault complains of, 0 when none.
int TagTableFaultRow(const TStringGrid& grid);

// Row 0 "</body" / "</~N0>", row 1 "<a " / ">", then the grid's pairs from row 1 on, exactly as
// they stand, up to the first empty start cell; the other rows empty. Raises platform::Error with
// the text of TagTableFault when the grid does not fit; the table is never cut or overrun.
engine::TagPairTable BuildTagPairTable(const TStringGrid& grid);
engine::TagPairTable BuildTagPairTable(const TmainForm& form);

// The option controls as they stand at the call: a flag is on when its box is checked (enabled or
// not); a text is the edit's text when its box is checked (an empty text too) and none otherwise.
// The width is always converted, the speed only while scrolling is checked; a text that is no
// whole number raises platform::Error and gives no options.
engine::ProtectionOptions CollectProtectionOptions(const TmainForm& form,
                                                   const engine::TagPairTable& tagPairs);

// True when the first 512 characters of the file, read as text (carriage returns not counted, a
// byte 26 ending the text), hold the signature that every protected page begins with. False when
// the file cannot be read. Reads no more than those characters.
bool IsAlreadyProtected(const std::string& path);

// What the run learns from that one look at a source: whether a file (not a folder) is there,
// and whether it is a protected page.
struct SourceLook {
    bool exists = false;
    bool isProtected = false;
};
SourceLook LookAtSource(const std::string& path);

}  // namespace veil::app
