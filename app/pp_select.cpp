/*
 * Shows a list of file entries with check boxes and reports the user's answer as the dialog's
 * result. The caller fills the list through ClearFiles and AddFile, shows the dialog, and
 * afterwards reads the ticks back by index with Checked and File. The list widget is the only
 * store: each item carries the displayed text, the tick and the original bytes of its entry.
 * Buttons and close box end the dialog through done(), which leaves the list as it is.
 */
#include "app/pp_select.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

#include "app/formParts.h"
#include "localisation/dialog_texts.h"
#include "platform/code_page.h"
#include "platform/error_box.h"
#include "platform/message_boxes.h"

namespace veil::app {

TppForm::TppForm() : QDialog(nullptr) {
    setObjectName(QStringLiteral("ppForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(platform::ToScreen("Password protect"));
    setSizeGripEnabled(true);
    // The client area within an outer size of 351 by 245.
    resize(343, 218);

    lb_title = PlaceLabel(this, "lb_title",
                          "Select a file or group of files to apply password protection", 16, 16);
    lb_title->setWordWrap(true);
    // The width is fixed so that the text wraps inside this box; formLocalize later fits the
    // translated text to the same size.
    lb_title->setFixedSize(209, 25);
    lb_files = Named(new QListWidget(this), "lb_files");
    lb_files->setGeometry(16, 48, 217, 153);
    lb_files->setSelectionMode(QAbstractItemView::SingleSelection);
    bt_OK = PlaceButton(this, "bt_OK", "OK", 248, 48, 81, 25);
    bt_Esc = PlaceButton(this, "bt_Esc", "Cancel", 248, 80, 81, 25);
    bt_Help = PlaceButton(this, "bt_Help", "Help", 248, 112, 81, 25);
    bt_sa = PlaceButton(this, "bt_sa", "&Select All", 248, 144, 81, 25);
    bt_da = PlaceButton(this, "bt_da", "&Deselect All", 248, 176, 81, 25);
    bt_OK->setDefault(true);
    // Each call places its second control right after its first, so the chain must be built from
    // front to back.
    setTabOrder(lb_files, bt_OK);
    setTabOrder(bt_OK, bt_Esc);
    setTabOrder(bt_Esc, bt_Help);
    setTabOrder(bt_Help, bt_sa);
    setTabOrder(bt_sa, bt_da);

    OnClick(bt_OK, this, &TppForm::bt_OKClick);
    OnClick(bt_Esc, this, &TppForm::bt_EscClick);
    OnClick(bt_sa, this, &TppForm::bt_saClick);
    OnClick(bt_da, this, &TppForm::bt_daClick);
    // Help has no action.
}

TppForm::~TppForm() = default;

void TppForm::FormShow() {
    formLocalize();
}

void TppForm::formLocalize() {
    // The keys are passed as written: bt_Ok differs in case from the object name bt_OK.
    localisation::LocalizeDialog(*this, "pp",
                                 {{"lb_title", lb_title},
                                  {"bt_Ok", bt_OK},
                                  {"bt_Esc", bt_Esc},
                                  {"bt_Help", bt_Help},
                                  {"bt_sa", bt_sa},
                                  {"bt_da", bt_da}});
    // Has to follow the localisation, since the fit depends on the text that the label now holds.
    FitTextInBox(lb_title, lb_title->size());
}

void TppForm::bt_OKClick() {
    done(platform::mrOk);
}

void TppForm::bt_EscClick() {
    done(platform::mrCancel);
}

void TppForm::bt_saClick() {
    for (int i = 0; i < FileCount(); ++i) {
        SetChecked(i, true);
    }
}

void TppForm::bt_daClick() {
    for (int i = 0; i < FileCount(); ++i) {
        SetChecked(i, false);
    }
}

void TppForm::ClearFiles() {
    lb_files->clear();
}

void TppForm::AddFile(const std::string& entry) {
    // Made whole before it joins the list, so that the list hears of it once, not at each field.
    auto* line = new QListWidgetItem(platform::ToScreen(entry));
    line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // Qt draws a check box only for an item that has a check state, so even the unticked state
    // must be set.
    line->setCheckState(Qt::Unchecked);
    // The entry's own bytes, whatever the screen's code page makes of them.
    line->setData(Qt::UserRole, QByteArray::fromStdString(entry));
    lb_files->addItem(line);
}

int TppForm::FileCount() const {
    return lb_files->count();
}

std::string TppForm::File(int index) const {
    // The index must lie between 0 and FileCount() - 1, because item() gives null outside that
    // range.
    return lb_files->item(index)->data(Qt::UserRole).toByteArray().toStdString();
}

bool TppForm::Checked(int index) const {
    return lb_files->item(index)->checkState() == Qt::Checked;
}

void TppForm::SetChecked(int index, bool checked) {
    lb_files->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TppForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored; the texts are not loaded again for it.
    if (!event->spontaneous()) {
        platform::Guarded([this] { FormShow(); });
    }
}

void TppForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Cancel is not the cancel button: Esc gives no answer.
        event->accept();
        // Returning here keeps the key from QDialog, whose own handling would reject the dialog
        // and end it with 0.
        return;
    }
    QDialog::keyPressEvent(event);
}

void TppForm::closeEvent(QCloseEvent* event) {
    // The close box answers as Cancel does.
    if (isVisible()) {
        // Only a visible dialog gets this result, so a close event that arrives after it is hidden
        // cannot replace an answer already given.
        done(platform::mrCancel);
    }
    event->accept();
}

}  // namespace veil::app
