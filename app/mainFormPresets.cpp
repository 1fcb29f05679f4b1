// The option presets of the Options menu: each sets a group of option controls, and some the
// tags to skip, at once. Every control they change runs its own change handler, as a user's
// change does; the grid's cells are set directly and mark nothing.

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "app/mainForm.h"
#include "app/maker.h"
#include "app/stringGrid.h"
#include "localisation/text_lookup.h"
#include "platform/code_page.h"
#include "platform/error_box.h"
#include "platform/message_boxes.h"

namespace veil::app {

namespace {

constexpr const char* kRightButtonText =
    "This page is protected by Quorvane Veilmark Pro. You can see it only in your browser and use "
    "left mouse button to navigate.";
constexpr const char* kEmptyLinesText =
    "You can't see the source of this page. Only in your browser.";

constexpr std::pair<const char*, const char*> kDefaultTags[] = {
    {"<!--", "-->"}, {"<h1", "</h1>"}, {"<h2", "</h2>"}, {"<b>", "</b>"}, {"<strong>", "</strong>"},
};

// The presets that set option controls, in the columns of the tables below.
enum Preset {
    kDefaults,
    kLight,
    kMedium,
    kHigh,
    kImagesOn,
    kImagesOff,
    kRankingOn,
    kRankingOff,
    kPresetCount
};

// A check box's state in a preset; "keep" leaves it as it is.
enum State : signed char { keep = -1, off = 0, on = 1 };

struct BoxRow {
    QCheckBox* TmainForm::*box;
    State state[kPresetCount];
};

// clang-format off
constexpr BoxRow kBoxes[] = {
    //                               Defaults Light Medium High Img on Img off SE on SE off
    {&TmainForm::check_encHEAD,    {off,     keep, keep,  keep, keep,  keep,   keep, keep}},
    {&TmainForm::check_DisCache,   {on,      off,  off,   off,  keep,  keep,   on,   off}},
    {&TmainForm::check_DisRobots,  {off,     off,  off,   off,  keep,  keep,   off,  on}},
    {&TmainForm::check_Revisit,    {on,      off,  off,   off,  keep,  keep,   on,   off}},
    {&TmainForm::check_Expired,    {on,      off,  off,   off,  keep,  keep,   on,   off}},
    {&TmainForm::check_DisRMouse,  {on,      off,  off,   off,  on,    off,    keep, keep}},
    {&TmainForm::check_DisOff,     {on,      off,  off,   off,  keep,  keep,   keep, keep}},
    {&TmainForm::check_Copy,       {on,      on,   on,    on,   keep,  keep,   keep, keep}},
    {&TmainForm::check_200,        {on,      off,  off,   off,  keep,  keep,   keep, keep}},
    {&TmainForm::check_KillFrames, {on,      off,  off,   off,  keep,  keep,   keep, keep}},
    {&TmainForm::check_sign,       {on,      keep, keep,  keep, keep,  keep,   keep, keep}},
    {&TmainForm::check_skip128,    {on,      on,   on,    on,   keep,  keep,   keep, keep}},
    {&TmainForm::check_IE6IT,      {on,      off,  off,   off,  on,    off,    keep, keep}},
};
// clang-format on

// An edit's text in a preset; nullptr leaves it as it is.
struct EditRow {
    QLineEdit* TmainForm::*edit;
    const char* text[kPresetCount];
};

constexpr EditRow kEdits[] = {
    {&TmainForm::edit_RMouse, {kRightButtonText, nullptr, nullptr, nullptr, kRightButtonText}},
    {&TmainForm::edit_DisOff, {kMakerWebAddress}},
    {&TmainForm::edit_Copy, {kDesignCopyText}},
    {&TmainForm::edit_200, {kEmptyLinesText}},
};

enum class GridStep {
    keep,
    defaults,    // rows 1 to 20 emptied, then the default tags
    askToEmpty,  // rows 1 to 20 emptied when the user answers Yes
};

struct PresetColumn {
    QRadioButton* TmainForm::*radio;  // the protection type checked first; nullptr: unchanged
    GridStep grid;
    QWidget* TmainForm::*page;  // the page shown at the end; nullptr: the current page stays
};

constexpr PresetColumn kColumns[kPresetCount] = {
    {&TmainForm::radio_hole, GridStep::defaults, nullptr},
    {&TmainForm::radio_emailsonly, GridStep::askToEmpty, nullptr},
    {&TmainForm::radio_hrefs, GridStep::askToEmpty, nullptr},
    {&TmainForm::radio_hole, GridStep::askToEmpty, nullptr},
    {nullptr, GridStep::keep, nullptr},
    {nullptr, GridStep::keep, nullptr},
    {nullptr, GridStep::keep, &TmainForm::TabSheet2},
    {nullptr, GridStep::keep, &TmainForm::TabSheet2},
};

// Rows 1 to 20, the rows the grid shows; the kept row below them stays as it is.
void EmptyShownRows(TStringGrid& grid) {
    for (int row = 1; row < grid.RowCount(); ++row) {
        grid.SetCell(0, row, "");
        grid.SetCell(1, row, "");
    }
}

void WriteDefaultTags(TStringGrid& grid) {
    EmptyShownRows(grid);
    int row = 1;
    for (const auto& [start, end] : kDefaultTags) {
        grid.SetCell(0, row, start);
        grid.SetCell(1, row, end);
        ++row;
    }
}

void ApplyPreset(TmainForm& form, Preset preset) {
    const PresetColumn& column = kColumns[preset];
    if (column.radio != nullptr) {
        (form.*column.radio)->setChecked(true);
    }
    for (const BoxRow& row : kBoxes) {
        if (row.state[preset] != keep) {
            (form.*row.box)->setChecked(row.state[preset] == on);
        }
    }
    for (const EditRow& row : kEdits) {
        if (row.text[preset] != nullptr) {
            (form.*row.edit)->setText(platform::ToScreen(row.text[preset]));
        }
    }
    switch (column.grid) {
        case GridStep::keep:
            break;
        case GridStep::defaults:
            WriteDefaultTags(*form.tagsList);
            break;
        case GridStep::askToEmpty:
            // The option changes above stay whatever the answer.
            if (platform::Boxes().MessageDlg(
                    localisation::LocalizedText("msg", "deltts",
                                                "Delete all defined 'Tags To Skip'?"),
                    platform::mtConfirmation, platform::mbYesNo) == platform::mrYes) {
                EmptyShownRows(*form.tagsList);
            }
            break;
    }
    if (column.page != nullptr) {
        form.PageControl1->setCurrentWidget(form.*column.page);
    }
}

}  // namespace

void TmainForm::WirePresets() {
    const std::pair<QAction*, void (TmainForm::*)()> items[] = {
        {Default1, &TmainForm::Default1Click},
        {SetdefaultTagsToSkip1, &TmainForm::SetdefaultTagsToSkip1Click},
        {LightantiSPAMprotection1, &TmainForm::LightantiSPAMprotection1Click},
        {Middleprotectalllinks1, &TmainForm::Middleprotectalllinks1Click},
        {Hardencryptpagesourcefully1, &TmainForm::Hardencryptpagesourcefully1Click},
        {SetImageprotection1, &TmainForm::SetImageprotection1Click},
        {CancelImagesprotection1, &TmainForm::CancelImagesprotection1Click},
        {ImproveSEranking1, &TmainForm::ImproveSEranking1Click},
        {Cancelthisimprovement1, &TmainForm::Cancelthisimprovement1Click},
    };
    for (const auto& [item, method] : items) {
        connect(item, &QAction::triggered, this,
                [this, method] { platform::Guarded([this, method] { (this->*method)(); }); });
    }
}

void TmainForm::Default1Click() {
    ApplyPreset(*this, kDefaults);
}

void TmainForm::SetdefaultTagsToSkip1Click() {
    WriteDefaultTags(*tagsList);
    PageControl1->setCurrentWidget(TabSheet6);
}

void TmainForm::LightantiSPAMprotection1Click() {
    ApplyPreset(*this, kLight);
}

void TmainForm::Middleprotectalllinks1Click() {
    ApplyPreset(*this, kMedium);
}

void TmainForm::Hardencryptpagesourcefully1Click() {
    ApplyPreset(*this, kHigh);
}

void TmainForm::SetImageprotection1Click() {
    ApplyPreset(*this, kImagesOn);
}

void TmainForm::CancelImagesprotection1Click() {
    ApplyPreset(*this, kImagesOff);
}

void TmainForm::ImproveSEranking1Click() {
    ApplyPreset(*this, kRankingOn);
}

void TmainForm::Cancelthisimprovement1Click() {
    ApplyPreset(*this, kRankingOff);
}

}  // namespace veil::app
