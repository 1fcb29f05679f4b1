/*
 * Answers file pickers from a queue during tests and reports mismatches as GoogleTest failures.
 * Pick records the request, takes the front answer and fits it to the kind of picker, while
 * Verify, which the destructor also runs, reports leftover answers. ADD_FAILURE does not end the
 * test, so each method still carries on to a defined result.
 */
#include <gtest/gtest.h>

#include "platform/file_dialogs.h"
#include "platform/paths.h"

namespace veil::platform {

AnsweringFileDialogs::~AnsweringFileDialogs() {
    Verify();
}

void AnsweringFileDialogs::Verify() {
    if (!answers_.empty()) {
        const std::vector<std::string>& first = answers_.front();
        ADD_FAILURE() << answers_.size() << " queued file-picker answer(s) left unused; first "
                      << (first.empty() ? std::string("cancel") : "\"" + first.front() + "\"");
        // Emptied after the report, so that the destructor does not report the same answers again.
        answers_.clear();
    }
}

void AnsweringFileDialogs::Clear() {
    answers_.clear();
    requests_.clear();
}

std::vector<std::string> AnsweringFileDialogs::Pick(const FilePicker& picker) {
    // Recorded before the queue is checked, so a request without an answer is kept too.
    requests_.push_back(picker);
    if (answers_.empty()) {
        ADD_FAILURE() << "file picker with no answer queued: \"" << picker.title << "\"";
        return {};
    }
    std::vector<std::string> chosen = std::move(answers_.front());
    answers_.pop_front();
    if (picker.kind != PickerKind::openFiles && chosen.size() > 1) {
        ADD_FAILURE() << "file picker \"" << picker.title << "\" takes one file, answered with "
                      << chosen.size();
        chosen.resize(1);
    }
    for (std::string& path : chosen) {
        if (picker.kind != PickerKind::saveFile && picker.mustExist && !FileExists(path)) {
            ADD_FAILURE() << "file picker \"" << picker.title
                          << "\" takes existing files only, answered with \"" << path << "\"";
        }
        // NamePart keeps dots in folder names out of the test: with the extension "txt",
        // "/a.b/site" becomes "/a.b/site.txt", while "site.v2" stays as it is.
        if (picker.kind == PickerKind::saveFile && !picker.defaultExtension.empty() &&
            NamePart(path).find('.') == std::string::npos) {
            path += "." + picker.defaultExtension;
        }
    }
    return chosen;
}

}  // namespace veil::platform
