// veil_run_form_tool: a whole site protected through the main window, driven as a user would on
// Qt's offscreen platform, for the real-browser checks.
//
//   veil_run_form_tool SITE OUT [--type email|links|page] [--crhead] [--skip OPEN CLOSE]...
//                      ENTRY...
//
// A program folder of its own, whose settings file only keeps the new-project wizard closed (so
// every option has the default of a first start); the site root SITE, the output folder OUT, the
// entries (paths below SITE) in the file list, the protection type, the head box and the tags to
// skip set in the window; the signature and off-line blocking switched off. Then Encrypt is
// pressed. Ends with status 0 when every entry is in the results list and nothing was asked or
// reported, 1 otherwise (each text shown is written to stderr), 2 on a wrong command line.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/application.h"
#include "app/fileList.h"
#include "app/mainForm.h"
#include "app/stringGrid.h"
#include "platform/message_boxes.h"
#include "platform/paths.h"

namespace {

// Nothing is to be shown during the run: every text counts as a failure.
class ReportingBoxes : public veil::platform::MessageBoxes {
  public:
    void ShowMessage(const std::string& text) override { Report(text); }
    int MessageDlg(const std::string& text, veil::platform::MsgDlgType, int) override {
        Report(text);
        return veil::platform::mrNo;
    }
    void ShowError(const std::string& text) override { Report(text); }
    bool Quiet() const { return quiet_; }

  private:
    void Report(const std::string& text) {
        std::cerr << "veil_run_form_tool: the window said: " << text << "\n";
        quiet_ = false;
    }
    bool quiet_ = true;
};

int Usage() {
    std::cerr << "usage: veil_run_form_tool SITE OUT [--type email|links|page] [--crhead] "
                 "[--skip OPEN CLOSE]... ENTRY...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return Usage();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qt(argc, argv);
    const std::string site = argv[1];
    const std::string out = argv[2];
    std::string type = "email";
    bool crHead = false;
    std::vector<std::pair<std::string, std::string>> skip;
    std::vector<std::string> entries;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--type" && i + 1 < argc) {
            type = argv[++i];
        } else if (arg == "--crhead") {
            crHead = true;
        } else if (arg == "--skip" && i + 2 < argc) {
            skip.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else {
            entries.push_back(arg);
        }
    }
    if (type != "email" && type != "links" && type != "page") {
        return Usage();
    }

    QTemporaryDir programFolder;
    veil::platform::SetProgramFolder(programFolder.path().toStdString());
    // The new-project wizard stays closed at start-up.
    std::ofstream(programFolder.path().toStdString() + "/settings.ini", std::ios::binary)
        << "[Common]\r\nuseNPW=0\r\n";
    ReportingBoxes boxes;
    veil::platform::SetMessageBoxes(&boxes);
    bool asked = false;
    {
        veil::app::Application app({});
        app.CreateForms();
        veil::app::TmainForm& form = *app.mainForm();
        form.show();
        QApplication::processEvents();

        form.edit_SiteRoot->setText(QString::fromStdString(site));
        form.edit_FolderToSave->setText(QString::fromStdString(out));
        for (const std::string& entry : entries) {
            veil::app::AppendFileEntry(*form.fileList, entry);
        }
        (type == "email"   ? form.radio_emailsonly
         : type == "links" ? form.radio_hrefs
                           : form.radio_hole)
            ->setChecked(true);
        form.check_encHEAD->setChecked(crHead);
        form.check_passw->setChecked(false);
        form.check_sign->setChecked(false);
        form.check_DisOff->setChecked(false);
        for (int row = 1; row <= form.tagsList->LastDataRow(); ++row) {
            const bool given = row <= static_cast<int>(skip.size());
            form.tagsList->SetCell(0, row, given ? skip[row - 1].first : "");
            form.tagsList->SetCell(1, row, given ? skip[row - 1].second : "");
        }

        // A dialog that comes up (the re-protection prompt) is answered No and counts as a
        // failure, so the program never waits for a user.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&asked] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                std::cerr << "veil_run_form_tool: a dialog came up: "
                          << dialog->objectName().toStdString() << "\n";
                asked = true;
                dialog->done(veil::platform::mrNo);
            }
        });
        answer.start(10);
        form.Button1->setEnabled(true);
        form.Button1->click();
        answer.stop();

        if (form.ResultCount() != static_cast<int>(entries.size())) {
            std::cerr << "veil_run_form_tool: " << form.ResultCount() << " of " << entries.size()
                      << " files in the results list\n";
            asked = true;
        }
        form.hide();
    }
    veil::platform::SetMessageBoxes(nullptr);
    return boxes.Quiet() && !asked ? 0 : 1;
}
