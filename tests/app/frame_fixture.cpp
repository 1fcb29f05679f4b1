/*
 * Runs the real application inside a test and drives its windows by object name, with message
 * boxes, file pickers and process starting replaced by the fixture's own objects. Create needs
 * those replacements in place and must come before any helper that goes through Form(). A modal
 * dialog blocks its caller in a nested event loop, so timers do the work there: RunModal's poller
 * acts on the dialog a test asked for, and the wizard guard cancels a "newForm" that comes up
 * elsewhere. inRunModal_ decides between the two. TearDown destroys the application before it
 * takes the replacements away.
 */
#include "frame_fixture.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/error_box.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

namespace veil::app::testing {

void FrameTest::SetUp() {
    ASSERT_TRUE(folder_.isValid());
    platform::SetProgramFolder(Folder());
    platform::SetMessageBoxes(&boxes_);
    platform::SetFileDialogs(&dialogs_);
    platform::SetProcessStarter(&starter_);
    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returned.
    const char* path = std::getenv("PATH");
    savedPath_ = path != nullptr ? path : "";
    QDir().mkpath(QString::fromStdString(Folder() + "bin"));
    WriteFile(BrowserPath(), "#!/bin/sh\nexit 0\n");
    // A newly written file has no execute bit, and a search of PATH passes over files that cannot
    // be run.
    QFile::setPermissions(QString::fromStdString(BrowserPath()),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // PATH is replaced, not extended, so after RemoveBrowser no browser installed on the machine
    // can be found instead.
    setenv("PATH", (Folder() + "bin").c_str(), 1);
    wizardGuard_ = std::make_unique<QTimer>();
    wizardGuard_->setInterval(10);
    QObject::connect(wizardGuard_.get(), &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (inRunModal_ || modal == nullptr || modal->objectName() != QLatin1String("newForm")) {
            return;
        }
        // reject() ends the wizard's exec() loop, from which this timer is being served, so the
        // blocked caller goes on.
        if (auto* wizard = qobject_cast<QDialog*>(modal)) {
            ++wizardsDismissed_;
            wizard->reject();
        }
    });
    wizardGuard_->start();
}

void FrameTest::TearDown() {
    // The guard goes first, since processEvents below could otherwise still fire it.
    wizardGuard_.reset();
    if (app_ != nullptr && app_->mainForm() != nullptr) {
        // No question may be left over at the end: the window goes without its close steps.
        app_->mainForm()->hide();
    }
    app_.reset();
    QApplication::processEvents();
    boxes_.Verify();
    dialogs_.Verify();
    // The replacements are members and die with the fixture, so the platform layer must not be
    // left pointing at them.
    platform::SetMessageBoxes(nullptr);
    platform::SetFileDialogs(nullptr);
    platform::SetProcessStarter(nullptr);
    platform::SetProgramFolder("");
    platform::SetApplicationTitle(kApplicationTitle);
    setenv("PATH", savedPath_.c_str(), 1);
}

void FrameTest::Create(std::vector<std::string> arguments) {
    app_ = std::make_unique<Application>(std::move(arguments));
    app_->CreateForms();
}

void FrameTest::Start(std::vector<std::string> arguments) {
    Create(std::move(arguments));
    Form().show();
    QApplication::processEvents();
}

void FrameTest::FireStartupTimer() {
    // The tick blocks while a wizard is open, until the guard cancels it; a changed count
    // afterwards tells that one came up.
    const int dismissed = wizardsDismissed_;
    Form().Timer1Timer();
    if (wizardsDismissed_ != dismissed && Form().isVisible()) {
        // Without a window manager nothing gives the main window its activation back.
        QApplication::setActiveWindow(&Form());
    }
}

bool FrameTest::CloseWindow() {
    return Form().close();
}

TmainForm& FrameTest::Form() {
    if (app_ == nullptr || app_->mainForm() == nullptr) {
        throw std::runtime_error("the main window does not exist");
    }
    return *app_->mainForm();
}

std::string FrameTest::Folder() const {
    return folder_.path().toStdString() + "/";
}

void FrameTest::WriteFile(const std::string& path, const std::string& bytes) const {
    // The folder must exist already, as ofstream creates none; hence the mkpath calls in SetUp and
    // WriteLanguage. An existing file is replaced whole.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string FrameTest::ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void FrameTest::WriteLanguage(const std::string& name, const std::string& content) const {
    QDir().mkpath(QString::fromStdString(Folder() + "Lang"));
    WriteFile(Folder() + "Lang/" + name + ".lng", content);
}

void FrameTest::ChooseLanguage(const std::string& name) const {
    platform::IniFile(SettingsPath()).WriteString("main", "lang", name);
}

void FrameTest::RemoveBrowser() const {
    std::remove(BrowserPath().c_str());
}

QAction* FrameTest::Item(const char* name) {
    return Find<QAction>(name);
}

void FrameTest::Trigger(const char* name) {
    QAction* item = Item(name);
    // Qt ignores trigger() on a disabled action, so without this check the test would go on as if
    // the item had worked.
    if (!item->isEnabled()) {
        throw std::runtime_error(std::string("menu item is disabled: ") + name);
    }
    item->trigger();
}

void FrameTest::Click(const char* name) {
    auto* button = Find<QPushButton>(name);
    if (!button->isEnabled()) {
        throw std::runtime_error(std::string("button is disabled: ") + name);
    }
    button->click();
}

void FrameTest::Tick(const char* name, bool on) {
    auto* box = Find<QCheckBox>(name);
    if (!box->isEnabled()) {
        throw std::runtime_error(std::string("check box is disabled: ") + name);
    }
    // A click toggles, so a box already in the wanted state is left alone and no click signal is
    // sent.
    if (box->isChecked() != on) {
        box->click();
    }
}

void FrameTest::Type(const char* name, const QString& text) {
    auto* edit = Find<QLineEdit>(name);
    if (!edit->isEnabled()) {
        throw std::runtime_error(std::string("edit is disabled: ") + name);
    }
    // insert() replaces the selection and obeys the edit's validator, which setText() bypasses. An
    // empty text clears the edit.
    edit->selectAll();
    edit->insert(text);
}

void FrameTest::Activate() {
    Form().show();
    Form().activateWindow();
    QApplication::setActiveWindow(&Form());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
}

void FrameTest::RunModal(const std::function<void()>& open,
                         const std::function<void(QWidget&)>& act) {
    bool acted = false;
    // Shared and captured by value because the single shot below can fire after this call has
    // returned, when its locals are gone.
    const auto running = std::make_shared<bool>(true);
    const QDeadlineTimer deadline(5000);
    // The poller lives no longer than this call, so nothing that it captures can dangle.
    QTimer poller;
    poller.setInterval(10);
    QObject::connect(&poller, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            // The deadline only ends the polling and records the failure; open() still has to
            // return by itself.
            if (deadline.hasExpired()) {
                poller.stop();
                ADD_FAILURE() << "no modal dialog came up";
            }
            return;
        }
        // Stopped before act runs, because act may enter another event loop, where a further tick
        // would call it a second time.
        poller.stop();
        acted = true;
        // An exception must not travel through Qt's event loop, so it becomes a test failure here.
        try {
            act(*dialog);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "acting on the dialog failed: " << error.what();
        }
        // Whatever happened above (a failed assertion returns early), this dialog goes, or the
        // test would hang in its loop.
        // Once open() has returned, the dialog closed by itself: a later showing is not this one.
        QTimer::singleShot(0, [left = QPointer<QWidget>(dialog), running] {
            // QPointer turns null if the dialog was deleted meanwhile, and a dialog that act
            // already closed is no longer visible; both are left alone.
            if (*running && left != nullptr && left->isVisible()) {
                if (auto* box = qobject_cast<QDialog*>(left.data())) {
                    box->reject();
                } else {
                    left->close();
                }
            }
        });
    });
    // On a loaded machine the start-up timer's 750 ms can run out inside this dialog's loop, and
    // the wizard it opens would take the place of the dialog the test acts on, leaving that one
    // open for ever. Tests that want the timer's work fire it themselves.
    if (app_ != nullptr && app_->mainForm() != nullptr) {
        app_->mainForm()->Timer1->stop();
    }
    // The poller and the flag are set before open(), which normally blocks until the dialog
    // closes. Set later, the guard could cancel a wizard that the test wants to drive.
    poller.start();
    inRunModal_ = true;
    open();
    *running = false;
    inRunModal_ = false;
    poller.stop();
    EXPECT_TRUE(acted) << "the dialog was not shown";
}

void FrameTest::WaitForFocus(QWidget& window) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&window] {
            return window.isActiveWindow() && QApplication::focusWidget() != nullptr &&
                   window.isAncestorOf(QApplication::focusWidget());
        },
        10000))
        << window.objectName().toStdString() << " never had the focus";
}

void FrameTest::TabTo(QWidget* target, bool back) {
    // The limit of 40 presses ends the loop when target is not in the tab order. If target already
    // has the focus, no key is sent.
    for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
    }
    ASSERT_EQ(QApplication::focusWidget(), target) << target->objectName().toStdString();
}

void FrameTest::PressEnter() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

std::string FrameTest::FocusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName().toStdString() : "(none)";
}

void FrameTest::CopySlides() const {
    const std::string shipped = std::string(QT_TESTCASE_SOURCEDIR) + "/../../data/q_intro/";
    QDir().mkpath(QString::fromStdString(Folder() + "q_intro"));
    // QFile::copy does not overwrite, so a second call in the same test fails at 1.gif.
    for (int n = 1; n <= 6; ++n) {
        const std::string name = std::to_string(n) + ".gif";
        ASSERT_TRUE(QFile::copy(QString::fromStdString(shipped + name),
                                QString::fromStdString(Folder() + "q_intro/" + name)))
            << name;
    }
}

int FrameTest::ExecModal(QDialog& dialog, const std::function<void(QDialog&)>& act) {
    // Differs from QDialog's own results, 0 for rejected and 1 for accepted.
    int result = -1;
    RunModal([&] { result = dialog.exec(); },
             [&](QWidget& shown) {
                 // If another dialog is on top, the assertion leaves just this lambda: act is
                 // skipped, and RunModal still closes the dialog it found.
                 ASSERT_EQ(&shown, &dialog);
                 act(dialog);
             });
    return result;
}

}  // namespace veil::app::testing
