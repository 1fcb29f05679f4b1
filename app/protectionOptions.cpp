/*
 * Gathers what a protection run needs: the tags to skip, the options from the main window and a
 * first look at a source file. One scan of the tag grid yields the message, the row number and the
 * go-ahead for building the table, so the three cannot disagree about the same grid. The finished
 * table is passed to CollectProtectionOptions, which adds the state of the other controls. The
 * look at a file is independent of the window and keeps nothing between calls.
 */
#include "app/protectionOptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "app/mainForm.h"
#include "app/stringGrid.h"
#include "localisation/text_lookup.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/str_to_int.h"

namespace veil::app {

using localisation::LocalizedText;

namespace {

// Row 0 stands for a grid that fits; this is unambiguous because the pairs start at grid row 1.
struct GridFault {
    int row = 0;
    std::string text;
};

GridFault FindTagTableFault(const TStringGrid& grid) {
    // The scan ends at the first empty start cell, so pairs below a gap are neither checked nor
    // copied.
    for (int r = 1; r <= grid.LastDataRow() && !grid.Cell(0, r).empty(); ++r) {
        const std::string number = std::to_string(r);
        // The first row to fail is row 19. The scan stops at the first fault, so a tag that is too
        // long in row 5 is reported even when the grid also has 20 pairs.
        if (r > kMaxGridTagPairs) {
            return {r,
                    LocalizedText("msg", "tagsmany",
                                  "There are more than 18 pairs of tags to skip. The first "
                                  "pair too many is in row") +
                        " " + number + ".\n\n" +
                        LocalizedText("msg", "tagsdel", "Delete the pairs that you do not need.")};
        }
        // size() counts bytes in the code page, not characters on the screen. A tag of 19 bytes
        // passes and one of 20 is refused, in the start and end columns alike.
        if (grid.Cell(0, r).size() > kMaxTagLength || grid.Cell(1, r).size() > kMaxTagLength) {
            return {r, LocalizedText("msg", "tagslong",
                                     "A tag to skip is longer than 19 characters, in row") +
                           " " + number + ".\n\n" +
                           LocalizedText("msg", "tagscut",
                                         "Please shorten it: a tag cut short would leave more of "
                                         "the page unprotected than you asked for.")};
        }
    }
    return {};
}

std::optional<std::string> TextOption(const QCheckBox* box, const QLineEdit* edit) {
    // Text left in the edit of an unchecked option is ignored, while a checked option with an
    // empty edit still counts as given.
    if (!box->isChecked()) {
        return std::nullopt;
    }
    return platform::FromScreen(edit->text());
}

}  // namespace

std::string TagTableFault(const TStringGrid& grid) {
    return FindTagTableFault(grid).text;
}

// Scans the grid again, so the row belongs to the text from TagTableFault only while the grid
// stays unchanged between the two calls.
int TagTableFaultRow(const TStringGrid& grid) {
    return FindTagTableFault(grid).row;
}

engine::TagPairTable BuildTagPairTable(const TStringGrid& grid) {
    const GridFault fault = FindTagTableFault(grid);
    // The check comes before any copying, so a caller never receives a partly filled table.
    if (fault.row != 0) {
        throw platform::Error(fault.text);
    }
    engine::TagPairTable table = engine::DefaultTagPairTable();
    for (int r = 1; r <= kMaxGridTagPairs && !grid.Cell(0, r).empty(); ++r) {
        // The first two table rows keep their default pairs, so grid row 1 goes to table row 2 and
        // grid row 18 to table row 19, the last one.
        table[static_cast<std::size_t>(r) + 1].Set(grid.Cell(0, r), grid.Cell(1, r));
    }
    return table;
}

engine::TagPairTable BuildTagPairTable(const TmainForm& form) {
    return BuildTagPairTable(*form.tagsList);
}

engine::ProtectionOptions CollectProtectionOptions(const TmainForm& form,
                                                   const engine::TagPairTable& tagPairs) {
    engine::ProtectionOptions o;
    o.copyText = TextOption(form.check_Copy, form.edit_Copy);
    o.disCache = form.check_DisCache->isChecked();
    o.expired = form.check_Expired->isChecked();
    o.disRobots = form.check_DisRobots->isChecked();
    o.revisit = form.check_Revisit->isChecked();
    o.killFrames = form.check_KillFrames->isChecked();
    o.sign = form.check_sign->isChecked();
    o.rMouseText = TextOption(form.check_DisRMouse, form.edit_RMouse);
    o.disOffUrl = TextOption(form.check_DisOff, form.edit_DisOff);
    // The whole page is what remains when neither of the two link choices is checked, so its own
    // radio button is not asked.
    if (form.radio_emailsonly->isChecked()) {
        o.crType = engine::CryptType::ctEmailLinks;
    } else if (form.radio_hrefs->isChecked()) {
        o.crType = engine::CryptType::ctAllLinks;
    } else {
        o.crType = engine::CryptType::ctWholePage;
    }
    o.crHead = form.check_encHEAD->isChecked();
    o.skip128 = form.check_skip128->isChecked();
    o.ie6ImageToolbar = form.check_IE6IT->isChecked();
    o.disSelect = form.check_disSelect->isChecked();
    o.emptyLinesText = TextOption(form.check_200, form.edit_200);
    o.tagPairs = tagPairs;
    o.stBarText = TextOption(form.check_status, form.edit_status);
    o.stBarWidth = platform::StrToInt(platform::FromScreen(form.edit_width->text()));
    // With scrolling off the speed text is not even converted, so an unusable number left there
    // cannot stop the run.
    o.stBarSpeed = form.check_scr->isChecked()
                       ? platform::StrToInt(platform::FromScreen(form.edit_speed->text()))
                       : 0;
    o.disPrint = form.check_disPrint->isChecked();
    return o;
}

SourceLook LookAtSource(const std::string& path) {
    constexpr std::size_t kLookAt = 512;
    SourceLook look;
    // Only a regular file can be a page: a pipe would make the open wait for a writer, so it is
    // opened without waiting and looked at first (the engine then refuses it with a message).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A file that may not be read is there all the same; the engine names the reason.
        look.exists = platform::FileExists(path);
        return look;
    }
    struct stat st {};
    // Asking the open descriptor instead of the path describes the very file that is read below,
    // even if the name is given to another file meanwhile.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        look.exists = platform::FileExists(path);
        return look;
    }
    // A pipe or a device counts as existing although it is not read, and isProtected stays false
    // for it.
    look.exists = !S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return look;
    }
    // The characters read, and a zero byte after them.
    char text[kLookAt + 1];
    std::size_t length = 0;
    char chunk[kLookAt];
    std::size_t taken = 0;
    bool ended = false;
    while (!ended && length < kLookAt) {
        // Never more bytes than characters still wanted: a carriage return only makes the next
        // read shorter.
        const ssize_t got = ::read(fd, chunk, kLookAt - length);
        // A signal that interrupts the read before any data arrives is no error, so the read is
        // repeated.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // The end of the file and a read error both end the loop, and the search then uses what
        // has come in so far.
        if (got <= 0) {
            break;
        }
        // Counts raw bytes for the comparison with the file size, whereas length leaves out
        // carriage returns. The six bytes of "ab\r\ncd" add 6 here but only 5 to length.
        taken += static_cast<std::size_t>(got);
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == '\r') {
                continue;
            }
            if (chunk[i] == 26) {
                ended = true;
                break;
            }
            // A read never asks for more than the space left, so length reaches 512 at most and
            // the zero byte still fits in the extra element.
            text[length++] = chunk[i];
        }
        // The whole file is in: no read is needed to learn that it ends here.
        if (taken >= static_cast<std::size_t>(st.st_size)) {
            break;
        }
    }
    ::close(fd);
    text[length] = '\0';
    // The text counts up to its first zero byte.
    const std::string_view start(text, std::strlen(text));
    // The marker may stand anywhere in the part that was read, but it must lie in it completely.
    look.isProtected = start.find(engine::kProtectedMarker) != std::string_view::npos;
    return look;
}

bool IsAlreadyProtected(const std::string& path) {
    // Opens and reads the file on every call; code that also needs to know whether the file exists
    // gets both answers from one LookAtSource.
    return LookAtSource(path).isProtected;
}

}  // namespace veil::app
