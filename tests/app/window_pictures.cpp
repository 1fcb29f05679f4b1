#include "window_pictures.h"

#include <cstdio>
#include <initializer_list>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "app/about.h"
#include "app/addfolderdlg.h"
#include "app/alreadyProtected.h"
#include "app/application.h"
#include "app/directoryList.h"
#include "app/express.h"
#include "app/fBrowser.h"
#include "app/mainForm.h"
#include "app/newWiz.h"
#include "app/pp_select.h"
#include "app/protClp.h"
#include "app/pwd_prot.h"
#include "app/qintro.h"
#include "localisation/first_run.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

namespace veil::app::testing {

int WriteWindowPictures(const std::string& folder, const std::string& language) {
    QDir().mkpath(QString::fromStdString(folder));
    QTemporaryDir programFolder;
    platform::SetProgramFolder(programFolder.path().toStdString());
    // The quick intro shows the slides that ship with the program.
    const QDir slides(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../data/q_intro"));
    QDir(programFolder.path()).mkpath(QStringLiteral("q_intro"));
    for (const QString& name : slides.entryList({QStringLiteral("*.gif")}, QDir::Files)) {
        QFile::copy(slides.filePath(name),
                    programFolder.path() + QStringLiteral("/q_intro/") + name);
    }

    if (!language.empty()) {
        // The language file as it ships, chosen as the first-run window would choose it.
        const QString shipped = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../data/Lang/") +
                                QString::fromStdString(language) + QStringLiteral(".lng");
        QDir(programFolder.path()).mkpath(QStringLiteral("Lang"));
        if (!QFile::copy(shipped, programFolder.path() + QStringLiteral("/Lang/") +
                                      QString::fromStdString(language) + QStringLiteral(".lng"))) {
            std::fprintf(stderr, "no language file %s\n", shipped.toLocal8Bit().constData());
            return 1;
        }
        platform::IniFile(programFolder.path().toStdString() + "/settings.ini")
            .WriteString("main", "lang", language);
    }

    Application app({});
    app.CreateForms();
    TmainForm& form = *app.mainForm();
    form.show();
    // On a loaded machine the start-up timer could run out while the pictures are drawn, and the
    // wizard it opens would wait for a user.
    form.Timer1->stop();
    QApplication::processEvents();

    int failures = 0;
    auto save = [&](QWidget& widget, const QString& name) {
        const QString path = QDir(QString::fromStdString(folder)).filePath(name + ".png");
        if (widget.grab().save(path)) {
            std::printf("%s\n", path.toLocal8Bit().constData());
        } else {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            ++failures;
        }
    };
    for (int i = 0; i < form.PageControl1->count(); ++i) {
        form.PageControl1->setCurrentIndex(i);
        QApplication::processEvents();
        save(form, QStringLiteral("main-%1-%2")
                       .arg(i + 1)
                       .arg(form.PageControl1->widget(i)->objectName()));
    }
    for (QMenu* menu :
         {form.File1, form.Results1, form.Options1, form.Presets1, form.Language1, form.Help1}) {
        menu->adjustSize();
        save(*menu, QStringLiteral("menu-%1").arg(menu->objectName()));
    }
    // Where things lie in the main window's pictures, for the slides of the quick intro
    // (scripts/make-slides): "name x y width height" a line, in the window's pixels; a menu lies
    // where it opens, the Options menu under its title and the preset submenu beside its item.
    {
        QFile places(QDir(QString::fromStdString(folder)).filePath("places.txt"));
        if (places.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            auto write = [&](const QString& name, const QRect& rect) {
                places.write(QStringLiteral("%1 %2 %3 %4 %5\n")
                                 .arg(name)
                                 .arg(rect.x())
                                 .arg(rect.y())
                                 .arg(rect.width())
                                 .arg(rect.height())
                                 .toUtf8());
            };
            write(QStringLiteral("window"), form.rect());
            write(QStringLiteral("PageControl1"),
                  QRect(form.PageControl1->mapTo(&form, QPoint(0, 0)), form.PageControl1->size()));
            const QRect title = form.menuBar()->actionGeometry(form.Options1->menuAction());
            const QRect options(form.menuBar()->mapTo(&form, title.bottomLeft() + QPoint(0, 1)),
                                form.Options1->size());
            write(QStringLiteral("menu-Options1"), options);
            const QRect item = form.Options1->actionGeometry(form.Presets1->menuAction());
            write(QStringLiteral("menu-Presets1"),
                  QRect(options.topLeft() + QPoint(options.width(), item.y()),
                        form.Presets1->size()));
        } else {
            ++failures;
        }
    }
    // The folder dialogs, opened at the program folder, as they come up modally.
    for (QDialog* dialog : std::initializer_list<QDialog*>{app.addFolder(), app.folderBrowser()}) {
        dialog->findChild<TDirectoryListBox*>(QStringLiteral("DirectoryListBox1"))
            ->SetDirectory(platform::ProgramFolder());
        dialog->show();
        QApplication::processEvents();
        save(*dialog, QStringLiteral("dialog-%1").arg(dialog->objectName()));
        dialog->hide();
    }
    app.Form2()->show();
    QApplication::processEvents();
    save(*app.Form2(), QStringLiteral("about"));
    app.Form2()->hide();
    form.Panel1->show();
    QApplication::processEvents();
    save(form, QStringLiteral("main-run-panel"));
    form.Panel1->hide();

    TnewForm& wizard = *app.newForm();
    wizard.show();
    QFrame* pages[] = {wizard.Panel1, wizard.Panel2, wizard.Panel3, wizard.Panel4};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            pages[j]->setVisible(i == j);
        }
        QApplication::processEvents();
        save(wizard, QStringLiteral("newForm-%1").arg(i + 1));
    }
    wizard.hide();

    // The other dialogs as they first come up.
    const std::pair<QWidget*, const char*> dialogs[] = {
        {app.firstForm(), "firstForm"},     {app.reprForm(), "reprForm"},
        {app.expressForm(), "expressForm"}, {app.qintroForm(), "qintroForm"},
        {app.ClpProtForm(), "ClpProtForm"}, {app.PwdProtForm(), "PwdProtForm"},
        {app.ppForm(), "ppForm"},
    };
    for (const auto& [dialog, name] : dialogs) {
        dialog->show();
        QApplication::processEvents();
        save(*dialog, QString::fromLatin1(name));
        dialog->hide();
    }
    // Express protection as a start with "-e" shows it: with the box that ends the program.
    TexpressForm& express = *app.expressForm();
    express.cb_clap->show();
    express.setFixedSize(TexpressForm::kClientWidth, TexpressForm::kClientHeight);
    express.show();
    QApplication::processEvents();
    save(express, QStringLiteral("expressForm-e"));
    express.hide();
    form.hide();
    return failures == 0 ? 0 : 1;
}

}  // namespace veil::app::testing
