#include "window_pictures.h"

#include <cstdio>
#include <initializer_list>

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/about.h"
#include "app/addfolderdlg.h"
#include "app/application.h"
#include "app/directoryList.h"
#include "app/fBrowser.h"
#include "app/mainForm.h"
#include "app/newWiz.h"
#include "platform/paths.h"

namespace veil::app::testing {

int WriteWindowPictures(const std::string& folder) {
    QDir().mkpath(QString::fromStdString(folder));
    QTemporaryDir programFolder;
    platform::SetProgramFolder(programFolder.path().toStdString());

    Application app({});
    app.CreateForms();
    TmainForm& form = *app.mainForm();
    form.show();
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
    form.hide();
    return failures == 0 ? 0 : 1;
}

}  // namespace veil::app::testing
