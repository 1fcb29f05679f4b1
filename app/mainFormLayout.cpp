// The main window as it is created: pages, controls, the strip below the pages and the menus.
// Every control is a direct child of its tab sheet, created in the order in which the sheet holds
// it (the localiser visits them in that order); layouts only place them.

#include <algorithm>
#include <initializer_list>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/mainForm.h"
#include "app/maker.h"
#include "app/stringGrid.h"
#include "app/textFit.h"
#include "localisation/dialog_texts.h"
#include "platform/code_page.h"

namespace veil::app {

namespace {

using platform::ToScreen;

// Builds the whole main window once, before it is shown. BuildForm creates the tab control and its
// empty sheets, lets one Build method fill each sheet, then adds the bottom strip and the menus,
// and only after that freezes the size and hands the captioned controls to the TextFitter. The
// small factory functions give a control its parent, object name and start text, and store the
// created pointers in the form's members through their callers. Captions meant for translation
// also get the "tag" property set here. Each page method creates its controls first and places
// them afterwards, so creation order and screen order can differ.
void Mark(QWidget* widget) {
    widget->setProperty("tag", localisation::kLocalizableTag);
}

// Works on a copy of the base font, so what is not set here, such as italics, comes from the
// sheet. Bold is switched off explicitly, which keeps the hints light even when the base font is
// bold.
QFont HintFont(const QFont& base) {
    // The explanatory labels and the hint memos: Verdana, 9 pixels high.
    QFont font = base;
    // Qt tries the families in this order, so DejaVu Sans is used where Verdana is not installed.
    font.setFamilies({"Verdana", "DejaVu Sans"});
    // A pixel size replaces the point size the base font may carry; a font holds one or the other,
    // so code that reads pointSize() from this font gets -1.
    font.setPixelSize(9);
    font.setBold(false);
    return font;
}

// Takes the font by value: the widget it came from is unchanged until the caller passes the result
// to setFont.
QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}

// Returns the same pointer with its own type, so a widget can be created, named and stored in a
// typed member in one expression. The name also matters later: BuildForm gives the TextFitter only
// controls whose object name is not empty.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The format is plain text because Qt would otherwise guess from the content and could treat a
// caption as markup. The note lb_copr1, for example, contains "<!-- comment -->", which has to
// appear literally.
QLabel* Label(QWidget* sheet, const char* name, const char* text) {
    auto* label = Named(new QLabel(sheet), name);
    label->setTextFormat(Qt::PlainText);
    label->setText(ToScreen(text));
    Mark(label);
    return label;
}

// An explanatory label under an option. One that wraps has room for four lines; a longer text is
// drawn smaller (TextFitter), and what still does not fit is cut at the bottom.
QLabel* Note(QWidget* sheet, const char* name, const char* text, bool wrap) {
    QLabel* label = Label(sheet, name, text);
    // The font has to be set before the height limit below is worked out, since that limit is
    // measured with the label's own font.
    label->setFont(HintFont(sheet->font()));
    label->setWordWrap(wrap);
    // A note that does not wrap keeps its one line and gets no height limit. For a wrapping one
    // with a line spacing of 11 pixels the limit is 4 * 11 = 44 pixels, and top alignment keeps a
    // short text next to its option.
    if (wrap) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setMaximumHeight(4 * label->fontMetrics().lineSpacing());
    }
    return label;
}

// The start state is set before the pointer is returned, so no handler can be connected yet and
// the design value triggers nothing in the form.
QCheckBox* Check(QWidget* sheet, const char* name, const char* text, bool checked, bool bold) {
    auto* box = Named(new QCheckBox(ToScreen(text), sheet), name);
    box->setChecked(checked);
    if (bold) {
        box->setFont(Bold(box->font()));
    }
    Mark(box);
    return box;
}

// Radio buttons with the same parent exclude each other in Qt, so the sheet passed here also forms
// the group. A second, independent choice on the same sheet would need a QButtonGroup or a
// container of its own.
QRadioButton* Radio(QWidget* sheet, const char* name, const char* text, bool checked) {
    auto* radio = Named(new QRadioButton(ToScreen(text), sheet), name);
    radio->setChecked(checked);
    radio->setFont(Bold(radio->font()));
    Mark(radio);
    return radio;
}

// With marked set to false the button gets no "tag" property; the buttons of the bottom strip and
// its panel are made that way, those on the pages are marked.
QPushButton* Button(QWidget* parent, const char* name, const char* text, bool enabled,
                    bool marked = true) {
    auto* button = Named(new QPushButton(ToScreen(text), parent), name);
    button->setEnabled(enabled);
    if (marked) {
        Mark(button);
    }
    return button;
}

// An edit box is not marked with the tag: its text is a value the user can change, not a caption.
QLineEdit* Edit(QWidget* sheet, const char* name, const char* text) {
    auto* edit = Named(new QLineEdit(sheet), name);
    edit->setText(ToScreen(text));
    return edit;
}

// A read-only hint text without border in the colour of the button face.
QPlainTextEdit* Memo(QWidget* sheet, const char* name, std::initializer_list<const char*> lines) {
    auto* memo = Named(new QPlainTextEdit(sheet), name);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setFont(HintFont(sheet->font()));
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The palette is copied, changed and set again, because palette() gives read-only access. Base
    // is the role a text edit paints its background with, and setColor without a group changes the
    // active, inactive and disabled states together.
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    memo->setPalette(palette);
    // Line breaks go between the entries and not after the last one: {"a", "b"} becomes "a\nb". An
    // empty entry gives a blank line, as in Memo2, and an empty list gives an empty text. Long
    // entries still wrap at the memo's width.
    QString text;
    bool first = true;
    for (const char* line : lines) {
        if (!first) {
            text += QLatin1Char('\n');
        }
        text += ToScreen(line);
        first = false;
    }
    memo->setPlainText(text);
    return memo;
}

// The 32 by 32 icon beside a hint memo.
QLabel* Icon(QWidget* sheet, const char* name) {
    auto* image = Named(new QLabel(sheet), name);
    // The picture comes from the current style, so it follows the desktop's look. Because the
    // label holds a pixmap, BuildForm's loop at the end does not treat it as text to fit.
    image->setPixmap(sheet->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    image->setFixedSize(32, 32);
    return image;
}

// An option block: the box, the labels under it indented, then what else belongs to it.
QVBoxLayout* Indented(QVBoxLayout* page) {
    // The row is appended to the page at once, so the caller must have added the option's box
    // before calling this, or the notes would stand above it. Every call makes a new row; a block
    // with several entries keeps the returned column and adds them all to it.
    auto* row = new QHBoxLayout();
    row->addSpacing(20);
    auto* column = new QVBoxLayout();
    column->setSpacing(1);
    row->addLayout(column, 1);
    page->addLayout(row);
    return column;
}

// Constructing the layout with the sheet as its parent installs it there and gives the sheet its
// ownership. A widget can have one top layout, so this is called once per sheet.
QVBoxLayout* PageLayout(QWidget* sheet) {
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(3);
    return layout;
}

// The memo takes all spare width while the icon keeps its size at the top. The row's height comes
// from the memo, which the callers fix with SetMemoHeight.
QHBoxLayout* HintRow(QWidget* image, QWidget* memo) {
    auto* row = new QHBoxLayout();
    row->addWidget(image, 0, Qt::AlignTop);
    row->addWidget(memo, 1);
    return row;
}

// Measured with the memo's current font, so it must run after Memo() has set the hint font. With a
// line spacing of 11 pixels, six lines give 6 * 11 + 10 = 76 pixels. The count must include lines
// that arise from wrapping, since the height does not follow the text.
void SetMemoHeight(QPlainTextEdit* memo, int lines) {
    memo->setFixedHeight(lines * memo->fontMetrics().lineSpacing() + 10);
}

// The menu owns the action. An empty key sequence means no shortcut, and a disabled item ignores
// its shortcut too, so F9 does nothing while Encrypt1 is disabled.
QAction* Item(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut,
              bool enabled) {
    QAction* item = menu->addAction(ToScreen(caption));
    item->setObjectName(QString::fromLatin1(name));
    item->setShortcut(shortcut);
    item->setEnabled(enabled);
    return item;
}

// The tabs of the pages: each as wide as its caption up to a limit, a longer caption cut short
// with an ellipsis; tabs that do not fit the window's width scroll.
class PageTabBar : public QTabBar {
  public:
    // Both settings go with the width limit below: captions cut by it need the ellipsis, and tabs
    // that are not squeezed need the scroll buttons to stay reachable.
    explicit PageTabBar(QWidget* parent) : QTabBar(parent) {
        setUsesScrollButtons(true);
        setElideMode(Qt::ElideRight);
    }

  protected:
    // The normal hint is kept unless it exceeds the limit. With an average character width of 6
    // pixels the limit is 30 * 6 = 180, so a tab wanting 240 pixels gets 180 and one wanting 90
    // keeps 90. BuildForm's minimum width for the tab control is derived from these hints.
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        size.setWidth(std::min(size.width(), kMaxTabCharacters * fontMetrics().averageCharWidth()));
        return size;
    }
    // A tab is not squeezed below that: the tabs scroll instead.
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

  private:
    // Counted in average character widths, so the limit grows with the font. The tab's padding is
    // part of the width compared with it, so slightly fewer than 30 characters fit.
    static constexpr int kMaxTabCharacters = 30;
};

// A subclass is needed because QTabWidget::setTabBar is protected. Replacing the bar in the
// constructor also meets Qt's rule that this happens before the first page is added.
class PageControl : public QTabWidget {
  public:
    explicit PageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new PageTabBar(this)); }
};

// A separator's caption is "-" (TmainForm::MenuCaption); a language file may turn it into an item.
QAction* Separator(QMenu* menu, const char* name) {
    // The object name lets a separator be found like any other item.
    QAction* line = menu->addSeparator();
    line->setObjectName(QString::fromLatin1(name));
    return line;
}

// The menu and the action that shows it in the parent are two objects. Both get the same name, so
// a search by name finds the entry whichever of the two types it asks for.
QMenu* SubMenu(QMenu* parent, const char* name, const char* caption) {
    QMenu* menu = parent->addMenu(ToScreen(caption));
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    return menu;
}

}  // namespace

// Switches an edit box between the normal field background (true) and the button face (false), the
// look of a box that can't be typed in. It changes the colour only; read-only or enabled state is
// up to the caller.
void TmainForm::SetEditColour(QLineEdit* edit, bool windowColour) {
    QPalette palette = edit->palette();
    // The colours are taken from the application's palette and not from the edit's own, which an
    // earlier call may have changed. That is what makes switching back and forth possible.
    const QPalette standard = QApplication::palette(edit);
    const QColor colour =
        windowColour ? standard.color(QPalette::Base) : standard.color(QPalette::Button);
    // All three groups get the same colour, so the box looks the same with or without focus and
    // when disabled, as edit_FolderToSave is at the start.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, colour);
    }
    edit->setPalette(palette);
}

// The order of the steps matters: sheets exist before the page methods fill them, all content
// exists before sizeHint() is taken, and the size is fixed before widths are derived from it. A
// control added after the size is fixed would not be counted in it.
void TmainForm::BuildForm() {
    setObjectName(QStringLiteral("mainForm"));
    // A fixed window: a system menu, a minimize box, no maximize box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("mainClient"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->setSpacing(6);

    Bevel1 = Named(new QFrame(central), "Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    layout->addWidget(Bevel1);

    PageControl1 = Named(new PageControl(central), "PageControl1");
    // The stretch of 1 gives the tab control all height that the line above and the strip below do
    // not need.
    layout->addWidget(PageControl1, 1);

    // The sheets are created without a parent; addTab takes them over, and the tab control owns
    // them from then on. The numbers in their names are not tab positions: TabSheet4 is at index
    // 1, TabSheet8 at index 6 and TabSheet7 last at index 7.
    TabSheet1 = Named(new QWidget(), "TabSheet1");
    TabSheet4 = Named(new QWidget(), "TabSheet4");
    TabSheet2 = Named(new QWidget(), "TabSheet2");
    TabSheet3 = Named(new QWidget(), "TabSheet3");
    TabSheet5 = Named(new QWidget(), "TabSheet5");
    TabSheet6 = Named(new QWidget(), "TabSheet6");
    TabSheet8 = Named(new QWidget(), "TabSheet8");
    TabSheet7 = Named(new QWidget(), "TabSheet7");
    PageControl1->addTab(TabSheet1, ToScreen("&Files"));
    PageControl1->addTab(TabSheet4, ToScreen("Encr&yption type"));
    PageControl1->addTab(TabSheet2, ToScreen("&Meta tags"));
    PageControl1->addTab(TabSheet3, ToScreen("Misc &options I"));
    PageControl1->addTab(TabSheet5, ToScreen("Misc o&ptions II"));
    PageControl1->addTab(TabSheet6, ToScreen("Ta&gs to skip"));
    PageControl1->addTab(TabSheet8, ToScreen("&Effects"));
    PageControl1->addTab(TabSheet7, ToScreen("Res&ults"));
    // The window is as wide as the eight tabs with their design captions.
    PageControl1->setMinimumWidth(std::max(620, PageControl1->tabBar()->sizeHint().width()));

    // Each of these methods assigns the form's control pointers for its page. Code that uses such
    // a pointer, like the width limits further down, has to come after the calls.
    BuildFilesPage();
    BuildEncryptionPage();
    BuildMetaPage();
    BuildMisc1Page();
    BuildMisc2Page();
    BuildTagsPage();
    BuildEffectsPage();
    BuildResultsPage();
    BuildBottomStrip(central);
    // The strip is a local widget of BuildBottomStrip, so it is reached here as the parent of
    // Panel1. Giving Panel1 another parent would put the wrong widget into this layout.
    layout->addWidget(Panel1->parentWidget());

    setCentralWidget(central);
    // The menu bar must be there before the window's size is taken, because its height is part of
    // the main window's sizeHint().
    BuildMenus();
    BuildTabOrder();

    // The timer is only created and given its interval of 750 milliseconds here; it does not run
    // until start() is called.
    Timer1 = Named(new QTimer(this), "Timer1");
    Timer1->setInterval(750);

    // The window keeps the size of its design, whatever the language file gives it: the tabs
    // scroll, and a text too long for its place is drawn smaller, then cut (TextFitter).
    setFixedSize(sizeHint());
    // The buttons beside the file list and the results list, and the password box beside its
    // edit, keep those their room.
    for (QWidget* beside : std::initializer_list<QWidget*>{
             Button3, Button13, Button4, Button5, Button6, Button7, Button9, Button8, Button12,
             Button15, Button10, check_SaveOptions}) {
        // setFixedSize has already resized the window, so width() is the final width here. In a
        // window 660 pixels wide these controls get at most 220 pixels and the password box 330,
        // whatever the length of their captions.
        beside->setMaximumWidth(width() / 3);
    }
    check_passw->setMaximumWidth(width() / 2);
    // UpdateFileCount uses fitter_ without a null check, and UpdateFileButtons calls it, so
    // neither may run before this line.
    fitter_ = new TextFitter(this);
    // The search goes through all levels below the central widget, so it also meets the parts Qt
    // builds into its own widgets; the two conditions below sort those out.
    for (QWidget* control : centralWidget()->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(control);
        // A label counts as text when it has no pixmap, which leaves out Image1 and Image2.
        // Anything else must be a button but not a tool button, which leaves out SpeedButton2 with
        // its icon and the arrows that scroll the tabs.
        const bool text = label != nullptr ? label->pixmap().isNull()
                                           : qobject_cast<QAbstractButton*>(control) != nullptr &&
                                                 qobject_cast<QToolButton*>(control) == nullptr;
        // Controls without an object name, such as inner buttons of Qt's widgets, are passed over,
        // so a new caption must be named to be fitted.
        if (text && !control->objectName().isEmpty()) {
            fitter_->Watch(control);
        }
    }
}

// Every button of this page starts disabled, in keeping with an empty list and no root folder.
// Once files are listed, UpdateFileButtons sets the state of Button4, Button5 and Button6; it does
// not touch Button3 and Button13.
void TmainForm::BuildFilesPage() {
    QWidget* s = TabSheet1;
    lb_SelFilesToProtect = Label(s, "lb_SelFilesToProtect", "Select files to protect:");
    lb_SelFilesToProtect->setFont(Bold(lb_SelFilesToProtect->font()));
    lb_ToSave = Label(s, "lb_ToSave", "Processed files will be saved to the following folder:");
    lb_Root = Label(s, "lb_Root", "Web Site root folder (on local machine):");
    Button3 = Button(s, "Button3", "&Add a file...", false);
    Button4 = Button(s, "Button4", "&Remove a file", false);
    Button5 = Button(s, "Button5", "Remo&ve all files", false);
    Button6 = Button(s, "Button6", "&View original...", false);
    Button13 = Button(s, "Button13", "Add a folder...", false);
    edit_SiteRoot = Edit(s, "edit_SiteRoot", "");
    // Read-only rather than disabled: the path can still be selected and copied, while SiteRoot()
    // reads it from this box whenever files are added or viewed.
    edit_SiteRoot->setReadOnly(true);
    SetEditColour(edit_SiteRoot, false);
    fileList = Named(new QListWidget(s), "fileList");
    // Button4Click and Button6Click act on the first selected item alone. Allowing several
    // selected rows here would make them ignore the rest.
    fileList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows stay where they were added. Button4Click relies on stable rows when it selects the
    // entry that moved into the removed one's place.
    fileList->setSortingEnabled(false);
    // Made without Label(), so it carries no tag: UpdateFileCount composes this text from the
    // number of rows and a looked-up word. The start text matches the empty list.
    Label29 = Named(new QLabel(s), "Label29");
    Label29->setTextFormat(Qt::PlainText);
    Label29->setText(ToScreen("0 file(s)"));
    Label29->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit_FolderToSave = Edit(s, "edit_FolderToSave", "");
    edit_FolderToSave->setEnabled(false);
    SetEditColour(edit_FolderToSave, false);
    SpeedButton2 = Named(new QToolButton(s), "SpeedButton2");
    SpeedButton2->setAutoRaise(true);
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    SpeedButton2->setEnabled(false);

    QVBoxLayout* page = PageLayout(s);
    page->addWidget(lb_SelFilesToProtect);
    page->addSpacing(4);
    page->addWidget(lb_Root);
    page->addWidget(edit_SiteRoot);
    auto* listRow = new QHBoxLayout();
    auto* listColumn = new QVBoxLayout();
    listColumn->addWidget(fileList, 1);
    listColumn->addWidget(Label29);
    listRow->addLayout(listColumn, 1);
    auto* buttons = new QVBoxLayout();
    // This is the order on screen. Button13 was created after the others but stands second, so
    // moving a button here leaves the creation order alone.
    for (QPushButton* b : {Button3, Button13, Button4, Button5, Button6}) {
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    listRow->addLayout(buttons);
    page->addLayout(listRow, 1);
    page->addWidget(lb_ToSave);
    auto* folderRow = new QHBoxLayout();
    folderRow->addWidget(edit_FolderToSave, 1);
    folderRow->addWidget(SpeedButton2);
    page->addLayout(folderRow);
}

// The three protection types are radio buttons on one sheet and so exclude each other, with
// radio_hole chosen at the start. The header and password options stand in the indented block
// under radio_hole.
void TmainForm::BuildEncryptionPage() {
    QWidget* s = TabSheet4;
    lb_SelPrMeth = Label(s, "lb_SelPrMeth", "Select protection type:");
    lb_emaillinks = Note(s, "lb_emaillinks",
                         "All e-mail links will be protected. Useful to prevent spammers from "
                         "getting e-mail addresses using e-mail grabbing software. E-mail links "
                         "will look as usual in web-browsers.",
                         true);
    lb_alllinks = Note(s, "lb_alllinks",
                       "All links will be protected. Software like TeleportPro, WebZip etc. will "
                       "not store your web site.",
                       true);
    lb_allsite = Note(s, "lb_allsite",
                      "All the web site will be protected. Resulting HTML-code will become "
                      "unreadable. Keep your secrets!",
                      true);
    // One explanation spread over two labels that do not wrap. They are stacked with a spacing of
    // 1 so that they read as a paragraph; a change to the wording has to keep the break between
    // them in mind.
    lb_encHEAD1 = Note(s, "lb_encHEAD1",
                       "Header of a web page will be protected. Use this feature wisely since ALL "
                       "meta tags ",
                       false);
    lb_encHEAD2 = Note(s, "lb_encHEAD2", "will become unreadable by SE robots.", false);
    radio_emailsonly = Radio(s, "radio_emailsonly", "Protect e-mail links", false);
    radio_hrefs = Radio(s, "radio_hrefs", "Protect all links", false);
    radio_hole = Radio(s, "radio_hole", "Protect entire web site ", true);
    check_encHEAD = Check(s, "check_encHEAD", "Encrypt <HEAD> ... </HEAD>", false, true);
    check_passw = Check(s, "check_passw", "Set password protection for index file", false, true);
    edit_passw = Edit(s, "edit_passw", "");
    SetEditColour(edit_passw, true);
    Image1 = Icon(s, "Image1");
    Memo1 = Memo(s, "Memo1",
                 {"NOTE:",
                  "When using mode #2 remember that search engine spiders will not be able to "
                  "index ",
                  "referenced pages. Using mode #3 will allow search engine spiders to index only "
                  "the ",
                  "text of a web page that is defined on 'Tags to skip' page. Using any of given "
                  "protection ",
                  "methods will not affect the way site visitors see your web site."});

    QVBoxLayout* page = PageLayout(s);
    page->addWidget(lb_SelPrMeth);
    page->addSpacing(4);
    page->addWidget(radio_emailsonly);
    Indented(page)->addWidget(lb_emaillinks);
    page->addWidget(radio_hrefs);
    Indented(page)->addWidget(lb_alllinks);
    page->addWidget(radio_hole);
    // The column is kept in a variable because several rows follow. Calling Indented again for
    // each of them would start a new row with the page's wider spacing.
    QVBoxLayout* whole = Indented(page);
    whole->addWidget(lb_allsite);
    whole->addSpacing(4);
    whole->addWidget(check_encHEAD);
    // The left margin of 20 adds to the 20 of the indented block, so these notes stand 40 pixels
    // in and line up under their check box.
    QVBoxLayout* head = new QVBoxLayout();
    head->setContentsMargins(20, 0, 0, 0);
    head->setSpacing(1);
    head->addWidget(lb_encHEAD1);
    head->addWidget(lb_encHEAD2);
    whole->addLayout(head);
    whole->addSpacing(4);
    auto* password = new QHBoxLayout();
    password->addWidget(check_passw);
    password->addWidget(edit_passw, 1);
    whole->addLayout(password);
    // The stretch takes the spare height, which keeps the options together at the top and the hint
    // at the bottom of the page.
    page->addStretch(1);
    SetMemoHeight(Memo1, 6);
    page->addLayout(HintRow(Image1, Memo1));
}

void TmainForm::BuildMetaPage() {
    QWidget* s = TabSheet2;
    lb_definemeta = Label(s, "lb_definemeta", "Define meta tags to improve Web Site:");
    lb_disCache = Note(s, "lb_disCache",
                       "Web page will not be saved to disk making it impossible for e-mail "
                       "grabbers to extract links",
                       true);
    lb_disRobots = Note(s, "lb_disRobots",
                        "Search engine robots will not index your Web pages (sometimes it is "
                        "necessary)",
                        true);
    lb_fastRevisit = Note(s, "lb_fastRevisit",
                          "Spiders will re-index your pages on daily basis. Check this option if "
                          "you update your web site often.",
                          true);
    lb_immExpired = Note(s, "lb_immExpired",
                         "Browsers will not cache this page and it will not be saved to Temp "
                         "folder.",
                         true);
    check_DisCache = Check(s, "check_DisCache", "Disable page caching", true, true);
    check_DisRobots = Check(s, "check_DisRobots", "Disable robots", false, true);
    check_Revisit = Check(s, "check_Revisit", "Make spiders revisit your site often", true, true);
    check_Expired = Check(s, "check_Expired", "Make web page expire immediately ", true, true);
    Image2 = Icon(s, "Image2");
    Memo3 = Memo(s, "Memo3",
                 {"We recommend check all boxes except 'Disable Robots' on this page. In this "
                  "case ",
                  "your web site will be indexed by search engines and protected from caching."});

    QVBoxLayout* page = PageLayout(s);
    page->addWidget(lb_definemeta);
    page->addSpacing(4);
    // Pairs each box with its note for the loop below. The array copies the pointers, so it must
    // come after the controls are created. A new option needs an entry here as well: a control in
    // no layout would stay in the sheet's top left corner, over the others.
    const std::pair<QCheckBox*, QLabel*> blocks[] = {{check_DisCache, lb_disCache},
                                                     {check_DisRobots, lb_disRobots},
                                                     {check_Revisit, lb_fastRevisit},
                                                     {check_Expired, lb_immExpired}};
    for (const auto& [box, note] : blocks) {
        page->addWidget(box);
        Indented(page)->addWidget(note);
        page->addSpacing(4);
    }
    page->addStretch(1);
    // Two entries in the memo but room for three lines, so one of them may wrap without being cut
    // off.
    SetMemoHeight(Memo3, 3);
    page->addLayout(HintRow(Image2, Memo3));
}

// Four options built alike: a box, two notes of one line each and an edit box. The edits are
// filled with their start values whether or not the box is checked.
void TmainForm::BuildMisc1Page() {
    QWidget* s = TabSheet3;
    lb_disRM1 = Note(s, "lb_disRM1",
                     "Visitors will not be able to save images from your web site or see document "
                     "properties.",
                     false);
    lb_defMisc1 = Label(s, "lb_defMisc1", "Setup options to customize resulting web pages:");
    lb_disRM2 = Note(s, "lb_disRM2",
                     "When the visitor clicks right mouse button he will see the following "
                     "message:",
                     false);
    lb_disOff1 = Note(s, "lb_disOff1",
                      "This will disable off-line page viewing (showing pages saved to disk "
                      "instead of those",
                      false);
    lb_disOff2 = Note(s, "lb_disOff2",
                      "on Internet). Visitor trying to view a page saved to disk will be "
                      "redirected to the following URL:",
                      false);
    lb_copr1 = Note(s, "lb_copr1",
                    "Copyright text in a <!-- comment --> will be placed on the top of HTML source "
                    "code.",
                    false);
    lb_copr2 = Note(s, "lb_copr2",
                    "This text is visible when viewing HTML-code only. Enter copyright notice "
                    "text:",
                    false);
    lb_200_1 = Note(s, "lb_200_1",
                    "This fool-protection method will allow insertion of 200 empty lines in the "
                    "beginning of HTML",
                    false);
    lb_200_2 = Note(s, "lb_200_2",
                    "source code. Maybe it is not a real protection method but works fine on some "
                    "newbies.",
                    false);
    check_DisRMouse = Check(s, "check_DisRMouse", "Disable right mouse button", true, true);
    check_DisOff = Check(s, "check_DisOff", "Disable off-line page viewing", false, true);
    check_Copy = Check(s, "check_Copy", "Insert copyright notice", true, true);
    check_200 =
        Check(s, "check_200", "Insert empty lines on the top and bottom of HTML-code", true, true);
    edit_RMouse =
        Edit(s, "edit_RMouse", "NO (If this alert begins with NO then it will not shown)");
    // This start value and the next come from constants declared outside this method, so they are
    // changed there.
    edit_DisOff = Edit(s, "edit_DisOff", kMakerWebAddress);
    edit_Copy = Edit(s, "edit_Copy", kDesignCopyText);
    edit_200 = Edit(s, "edit_200", "File content is hidden. Only for browser view.");

    QVBoxLayout* page = PageLayout(s);
    page->addWidget(lb_defMisc1);
    page->addSpacing(4);
    // A local table type that ties together what belongs to one option, so the loop can place
    // every block the same way. The fields are listed in screen order, and the initialisers below
    // depend on that order.
    struct Block {
        QCheckBox* box;
        QLabel* first;
        QLabel* second;
        QLineEdit* edit;
    };
    const Block blocks[] = {{check_DisRMouse, lb_disRM1, lb_disRM2, edit_RMouse},
                            {check_DisOff, lb_disOff1, lb_disOff2, edit_DisOff},
                            {check_Copy, lb_copr1, lb_copr2, edit_Copy},
                            {check_200, lb_200_1, lb_200_2, edit_200}};
    for (const Block& block : blocks) {
        page->addWidget(block.box);
        // Called once per block and reused for its three rows, which puts both notes and the edit
        // into one column with the tight spacing of 1.
        QVBoxLayout* column = Indented(page);
        column->addWidget(block.first);
        column->addWidget(block.second);
        column->addWidget(block.edit);
        page->addSpacing(4);
    }
    page->addStretch(1);
}

// The same scheme as on the first options page but without edit boxes. With six blocks to fit, the
// gap after each is 2 pixels instead of 4.
void TmainForm::BuildMisc2Page() {
    QWidget* s = TabSheet5;
    lb_defMisc2 =
        Label(s, "lb_defMisc2", "Setup options to customize resulting web pages (continued):");
    lb_killFrames1 = Note(s, "lb_killFrames1",
                          "Your page can sometimes be shown in a frame of another site. Check to "
                          "remove these frames.",
                          false);
    lb_sign1 = Note(s, "lb_sign1",
                    "This will let us put a little signature at bottom of a protected web page. "
                    "Let all webmasters",
                    false);
    lb_sign2 = Note(s, "lb_sign2",
                    "know about our software. Help others protect their intellectual property too!",
                    false);
    lb_skip128_1 = Note(s, "lb_skip128_1",
                        "This will allow skipping of a strange IE5 bug (ASCII-chars 128-255 are "
                        "shown incorrectly if ",
                        false);
    lb_skip128_2 = Note(s, "lb_skip128_2",
                        "encrypted). This is important for web pages in national encodings that "
                        "use all 8 bits of ASCII",
                        false);
    lb_IE6IT1 = Note(s, "lb_IE6IT1",
                     "This will disable IE6 Image Toolbar and block Right-mouse-click so that the "
                     "site visitor ",
                     false);
    lb_IE6IT2 =
        Note(s, "lb_IE6IT2", "visitor is unable to save your images to local disk. ", false);
    lb_disSel1 = Note(s, "lb_disSel1",
                      "Selection of text will be disabled if this box is checked making it "
                      "impossible for visitors ",
                      false);
    lb_disSel2 = Note(s, "lb_disSel2", "to copy-paste the text of your web page.", false);
    lb_killFrames2 = Note(s, "lb_killFrames2",
                          "DO NOT set this option if your web site uses frames itself!", false);
    lb_disPrint1 = Note(s, "lb_disPrint1",
                        "Printing of webpages will not be able if this box is checked.", false);
    // Second note of the last block. The loop below adds two notes for every option without
    // testing for null, so each block must supply both.
    lb_disPrint2 = Note(s, "lb_disPrint2", "", false);
    check_KillFrames = Check(s, "check_KillFrames", "Kill frames", true, true);
    check_sign = Check(s, "check_sign", "Veilmark Pro small signature", true, true);
    check_skip128 =
        Check(s, "check_skip128", "Skip ASCII-codes 128-255 when encrypting", true, true);
    check_IE6IT = Check(s, "check_IE6IT", "Disable Internet Explorer 6 Image Toolbar", false, true);
    check_disSelect =
        Check(s, "check_disSelect", "Disable text select and drag'n'drop", true, true);
    check_disPrint = Check(s, "check_disPrint", "Disable page printing", true, true);

    QVBoxLayout* page = PageLayout(s);
    page->addWidget(lb_defMisc2);
    page->addSpacing(4);
    struct Block {
        QCheckBox* box;
        QLabel* first;
        QLabel* second;
    };
    const Block blocks[] = {{check_KillFrames, lb_killFrames1, lb_killFrames2},
                            {check_sign, lb_sign1, lb_sign2},
                            {check_skip128, lb_skip128_1, lb_skip128_2},
                            {check_IE6IT, lb_IE6IT1, lb_IE6IT2},
                            {check_disSelect, lb_disSel1, lb_disSel2},
                            {check_disPrint, lb_disPrint1, lb_disPrint2}};
    for (const Block& block : blocks) {
        page->addWidget(block.box);
        QVBoxLayout* column = Indented(page);
        column->addWidget(block.first);
        column->addWidget(block.second);
        page->addSpacing(2);
    }
    page->addStretch(1);
}

// The table's size is worked out from its own metrics instead of being left to the layout, so
// column width, row height and the limits below have to be changed together.
void TmainForm::BuildTagsPage() {
    QWidget* s = TabSheet6;
    lb_defTags =
        Label(s, "lb_defTags", "Define tags pairs that will be skipped during encryption:");
    lb_TagsHint = Label(s, "lb_TagsHint", "NOTE:");
    lb_TagsHint->setFont(Bold(lb_TagsHint->font()));
    Button11 = Button(s, "Button11", "&Delete this pair", true);
    // 2 columns, rows 0 (header) to 20 shown, row 21 kept with the data.
    tagsList = Named(new TStringGrid(2, 21, 1, s), "tagsList");
    // Two columns of this width make up the 2 * 150 in the fixed table width further down.
    tagsList->horizontalHeader()->setDefaultSectionSize(150);
    tagsList->verticalHeader()->setMinimumSectionSize(15);
    // Rows are as high as the font plus 4 pixels but never under 15: a font height of 14 gives 18,
    // one of 10 gives max(15, 14) = 15.
    tagsList->verticalHeader()->setDefaultSectionSize(
        std::max(15, tagsList->fontMetrics().height() + 4));
    Memo2 =
        Memo(s, "Memo2",
             {"We recommend entering ", "<H1> ... </H1> and ", "<STRONG> ... </STRONG>. ",
              "Doing so will make search ", "engine robots index even fully ", "encrypted pages. ",
              "", "You may also wish to skip ", "<!--  --> tags so that the ",
              "comments and SSI are not ", "encrypted. ", "", "Your own tags (e.g. ", "<MYTAG> ",
              "... </MYTAG>) can also be ", "defined here."});

    // Read back after it has been set, so the height below uses the real row height. With rows of
    // 18, a header of 24 and a frame of 1, the minimum is 24 + 20 * 18 + 2 * 1 + 18 = 404 pixels.
    const int rowHeight = tagsList->verticalHeader()->defaultSectionSize();
    // With a frame 1 pixel wide this is 300 + 2 + 2 = 304 pixels. As the table can't grow
    // sideways, the column beside it takes the rest of the page.
    tagsList->setFixedWidth(2 * 150 + 2 * tagsList->frameWidth() + 2);
    // Room for the header and the 20 rows shown, with a little to spare for the style's margins.
    tagsList->setMinimumHeight(tagsList->horizontalHeader()->sizeHint().height() + 20 * rowHeight +
                               2 * tagsList->frameWidth() + rowHeight);

    QVBoxLayout* page = PageLayout(s);
    page->addWidget(lb_defTags);
    auto* row = new QHBoxLayout();
    row->addWidget(tagsList);
    auto* side = new QVBoxLayout();
    side->addWidget(lb_TagsHint);
    // The memo gets the spare height, which pushes the delete button to the bottom of the column.
    side->addWidget(Memo2, 1);
    side->addWidget(Button11);
    row->addLayout(side, 1);
    page->addLayout(row, 1);
}

void TmainForm::BuildEffectsPage() {
    QWidget* s = TabSheet8;
    lb_defEffects = Label(s, "lb_defEffects", "JavaScript and HTML effects to enhance web pages:");
    lb_status = Note(s, "lb_status",
                     "Check this box to replace the default 'Ready' text in browser window status "
                     "bar. You can also make 'blink links' with help of this feature.",
                     true);
    lb_width = Label(s, "lb_width", "Text field width:");
    // Right alignment puts the caption directly beside the edit box that follows it in the row.
    lb_width->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lb_speed = Label(s, "lb_speed", "Speed:");
    lb_speed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Not bold, unlike the page's main option: it stands in the indented block as a detail of the
    // status bar text.
    check_scr = Check(s, "check_scr", "Scrollable", true, false);
    check_status = Check(s, "check_status", "Custom text in a Status bar", true, true);
    edit_status = Edit(s, "edit_status", "Type here a new text for the status bar");
    edit_speed = Edit(s, "edit_speed", "150");
    edit_width = Edit(s, "edit_width", "100");
    edit_speed->setMaximumWidth(70);
    edit_width->setMaximumWidth(70);

    QVBoxLayout* page = PageLayout(s);
    page->addWidget(lb_defEffects);
    page->addSpacing(4);
    page->addWidget(check_status);
    QVBoxLayout* column = Indented(page);
    column->addWidget(lb_status);
    column->addWidget(edit_status);
    auto* scroll = new QHBoxLayout();
    scroll->addWidget(check_scr);
    // Separates the check box on the left from the two number fields, which are held together at
    // the right edge.
    scroll->addStretch(1);
    scroll->addWidget(lb_speed);
    scroll->addWidget(edit_speed);
    scroll->addSpacing(10);
    scroll->addWidget(lb_width);
    scroll->addWidget(edit_width);
    column->addLayout(scroll);
    page->addStretch(1);
}

// The buttons that work on results start disabled, since the list is empty; Button15 is the
// exception. No layout depends on their state, so other code can enable them at any time.
void TmainForm::BuildResultsPage() {
    QWidget* s = TabSheet7;
    lb_defResults = Label(s, "lb_defResults", "List of protected files:");
    Button7 = Button(s, "Button7", "&View a file...", false);
    Button8 = Button(s, "Button8", "D&elete...", false);
    Button9 = Button(s, "Button9", "Vie&w old version...", false);
    Button10 = Button(s, "Button10", "E&dit...", false);
    // Starts checked, as the menu item Saveoptionsbeforequit1 does. The two design values are set
    // separately, so a change to one needs the same change in the other.
    check_SaveOptions = Check(s, "check_SaveOptions", "&Save settings", true, false);
    Button12 = Button(s, "Button12", "Delete all...", false);
    Button15 = Button(s, "Button15", "<- Clear list", true);
    resList = Named(new QListWidget(s), "resList");
    resList->setSelectionMode(QAbstractItemView::SingleSelection);
    resList->setSortingEnabled(false);
    // One line each: the view need not measure every line again as a run appends to it.
    resList->setUniformItemSizes(true);
    // The page's default button: Enter runs View a file while the Results page is shown, unless
    // the focus is on another button, which Enter presses as the desktop does.
    Button7->setDefault(true);
    // Qt reports the main Enter key as Key_Return and the one on the number pad as Key_Enter, so
    // each needs its own shortcut.
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), s);
    // Limits the key to the time when the focus is on this sheet or a control in it, so Enter
    // keeps its usual meaning on the other pages and in the strip below.
    enter->setContext(Qt::WidgetWithChildrenShortcut);
    auto* enterPad = new QShortcut(QKeySequence(Qt::Key_Enter), s);
    enterPad->setContext(Qt::WidgetWithChildrenShortcut);
    for (QShortcut* key : {enter, enterPad}) {
        connect(key, &QShortcut::activated, this, [this] {
            // The cast gives null when nothing has the focus or when it is on something other than
            // a push button, such as the list or the check box; then Button7 is used. With the
            // focus on Button8, Enter clicks Button8. If the button picked is disabled, the key
            // does nothing.
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            QPushButton* pressed = focused != nullptr ? focused : Button7;
            if (pressed->isEnabled()) {
                pressed->click();
            }
        });
    }

    QVBoxLayout* page = PageLayout(s);
    page->addWidget(lb_defResults);
    auto* row = new QHBoxLayout();
    row->addWidget(resList, 1);
    auto* buttons = new QVBoxLayout();
    // Screen order again, which differs from the creation order: Button9 stands before Button8,
    // and Button10 comes last.
    for (QPushButton* b : {Button7, Button9, Button8, Button12, Button15, Button10}) {
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    buttons->addWidget(check_SaveOptions);
    row->addLayout(buttons);
    page->addLayout(row, 1);
}

// The normal buttons and the run's panel share one grid cell, so switching between them is only a
// matter of showing or hiding Panel1. The buttons underneath are covered, not hidden or disabled.
void TmainForm::BuildBottomStrip(QWidget* parent) {
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("buttonStrip"));
    auto* grid = new QGridLayout(strip);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* buttonRow = new QHBoxLayout();
    aboutButton = Button(strip, "aboutButton", "Help me, please", true, false);
    // Disabled until UpdateFileButtons finds at least one listed file and no run in progress.
    Button1 = Button(strip, "Button1", "&Encrypt", false, false);
    Button1->setFont(Bold(Button1->font()));
    Button2 = Button(strip, "Button2", "E&xit", true, false);
    buttonRow->addWidget(aboutButton);
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button1);
    buttonRow->addWidget(Button2);
    grid->addLayout(buttonRow, 0, 0);

    // The run's panel lies over the same strip and hides the buttons while it is shown.
    Panel1 = Named(new QWidget(strip), "Panel1");
    // A plain child widget does not paint a background by default, so without this the buttons
    // beneath would show through the panel.
    Panel1->setAutoFillBackground(true);
    auto* panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    lb_clickToTerm = Named(new QLabel(Panel1), "lb_clickToTerm");
    lb_clickToTerm->setTextFormat(Qt::PlainText);
    lb_clickToTerm->setText(ToScreen("File(s) encryption process (click 'Terminate' to stop it):"));
    progrBar = Named(new QProgressBar(Panel1), "progrBar");
    // The bar expects values from 0 to 100, so progress has to be scaled to that range before it
    // is set.
    progrBar->setRange(0, 100);
    progrBar->setValue(0);
    progrBar->setTextVisible(false);
    // A child of the panel, so it appears and disappears together with the progress bar.
    Button14 = Button(Panel1, "Button14", "Terminate", true, false);
    auto* panelText = new QVBoxLayout();
    panelText->setSpacing(1);
    panelText->addWidget(lb_clickToTerm);
    panelText->addWidget(progrBar);
    panel->addLayout(panelText, 1);
    panel->addWidget(Button14, 0, Qt::AlignBottom);
    // The same cell as the button row, which is what lays the panel over the buttons.
    grid->addWidget(Panel1, 0, 0);
    // The strip is as high as the panel, so the window keeps its size when the panel shows.
    grid->setRowMinimumHeight(0, Panel1->sizeHint().height());
    // Raising puts the panel in front of the buttons that share its place. It is then hidden
    // explicitly, because otherwise it would be shown along with the window.
    Panel1->raise();
    Panel1->hide();
}

// Items with an unmet condition at the start, such as saving or adding files, are created
// disabled. Each top menu and its menu action get the same name, as SubMenu does for nested menus.
void TmainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // An empty sequence for items without a shortcut. Keys must be unique within the window: when
    // two enabled actions share one, Qt treats it as ambiguous and triggers neither. Taken here
    // are F1 to F7 and F9, Ctrl with N, S, O, P, X, B or F1, Shift+F1 and Alt+F4.
    const QKeySequence none;

    File1 = bar->addMenu(ToScreen("File"));
    File1->setObjectName(QStringLiteral("File1"));
    File1->menuAction()->setObjectName(QStringLiteral("File1"));
    Newproject1 =
        Item(File1, "Newproject1", "&New project...", QKeySequence(Qt::CTRL | Qt::Key_N), true);
    Savefileslist1 =
        Item(File1, "Savefileslist1", "&Save project", QKeySequence(Qt::CTRL | Qt::Key_S), false);
    Saveprojectas1 = Item(File1, "Saveprojectas1", "Save project &as...", none, false);
    Openfileslist1 =
        Item(File1, "Openfileslist1", "&Open project...", QKeySequence(Qt::CTRL | Qt::Key_O), true);
    N5 = Separator(File1, "N5");
    // Triggers the same handler as Button3 on the Files page, and Addafolder1 the same as
    // Button13. Action and button are enabled separately, so code that switches one has to switch
    // the other.
    Addafile1 = Item(File1, "Addafile1", "A&dd a file ...", none, false);
    Addafolder1 = Item(File1, "Addafolder1", "Add a &folder ...", none, false);
    Encrypt1 = Item(File1, "Encrypt1", "&Encrypt", QKeySequence(Qt::Key_F9), false);
    Terminate1 = Item(File1, "Terminate1", "&Terminate", none, false);
    N1 = Separator(File1, "N1");
    PasswordprotectHTMLfile1 =
        Item(File1, "PasswordprotectHTMLfile1", "&Password protect HTML file...",
             QKeySequence(Qt::CTRL | Qt::Key_P), true);
    Expressprotect1 = Item(File1, "Expressprotect1", "Express &protection",
                           QKeySequence(Qt::CTRL | Qt::Key_X), true);
    Clipboardprotect1 = Item(File1, "Clipboardprotect1", "Encrypt using &clipboard",
                             QKeySequence(Qt::CTRL | Qt::Key_B), true);
    N10 = Separator(File1, "N10");
    e1 = Item(File1, "e1", "E&xit", QKeySequence(Qt::ALT | Qt::Key_F4), true);

    Results1 = bar->addMenu(ToScreen("Results"));
    Results1->setObjectName(QStringLiteral("Results1"));
    Results1->menuAction()->setObjectName(QStringLiteral("Results1"));
    GotoTabSheet1 =
        Item(Results1, "GotoTabSheet1", "&Go to Results page...", QKeySequence(Qt::Key_F7), true);
    N4 = Separator(Results1, "N4");
    Restoreall1 = Item(Results1, "Restoreall1", "&Delete all protected files", none, false);
    Clearresultslist1 = Item(Results1, "Clearresultslist1", "&Clear results list", none, false);

    Options1 = bar->addMenu(ToScreen("Options"));
    Options1->setObjectName(QStringLiteral("Options1"));
    Options1->menuAction()->setObjectName(QStringLiteral("Options1"));
    Presets1 = SubMenu(Options1, "Presets1", "&Set pre-defined options");
    Default1 = Item(Presets1, "Default1", "Restore all &defaults", none, true);
    SetdefaultTagsToSkip1 =
        Item(Presets1, "SetdefaultTagsToSkip1", "Set only default &Tags To Skip", none, true);
    N7 = Separator(Presets1, "N7");
    LightantiSPAMprotection1 =
        Item(Presets1, "LightantiSPAMprotection1", "&Light - anti SPAM protection", none, true);
    Middleprotectalllinks1 =
        Item(Presets1, "Middleprotectalllinks1", "&Medium - protect all links", none, true);
    Hardencryptpagesourcefully1 = Item(Presets1, "Hardencryptpagesourcefully1",
                                       "&High - fully encrypt page source", none, true);
    N9 = Separator(Presets1, "N9");
    SetImageprotection1 =
        Item(Presets1, "SetImageprotection1", "Set &Images protection", none, true);
    CancelImagesprotection1 =
        Item(Presets1, "CancelImagesprotection1", "Cancel Ima&ges protection", none, true);
    N8 = Separator(Presets1, "N8");
    ImproveSEranking1 = Item(Presets1, "ImproveSEranking1", "Enhance &SE ranking", none, true);
    Cancelthisimprovement1 =
        Item(Presets1, "Cancelthisimprovement1", "C&ancel this enhancement", none, true);
    N6 = Separator(Options1, "N6");
    Crypttype1 =
        Item(Options1, "Crypttype1", "&Encryption type...", QKeySequence(Qt::Key_F2), true);
    Metatags1 = Item(Options1, "Metatags1", "&Meta tags...", QKeySequence(Qt::Key_F3), true);
    MiscpartI1 = Item(Options1, "MiscpartI1", "M&isc (part I) ...", QKeySequence(Qt::Key_F4), true);
    MiscpartII1 =
        Item(Options1, "MiscpartII1", "Mis&c (part II) ...", QKeySequence(Qt::Key_F5), true);
    Tagstoskip1 = Item(Options1, "Tagstoskip1", "&Tags to skip...", QKeySequence(Qt::Key_F6), true);
    N3 = Separator(Options1, "N3");
    Language1 = SubMenu(Options1, "Language1", "&Language");
    mLangHelp = Item(Language1, "mLangHelp", "&?", none, true);
    N13 = Separator(Language1, "N13");
    N11 = Separator(Options1, "N11");
    Saveoptionsbeforequit1 = Item(Options1, "Saveoptionsbeforequit1", "Sa&ve settings", none, true);
    // An action has to be checkable before it can show a tick, so this comes before setChecked.
    Saveoptionsbeforequit1->setCheckable(true);
    Saveoptionsbeforequit1->setChecked(true);

    Help1 = bar->addMenu(ToScreen("Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Help1->menuAction()->setObjectName(QStringLiteral("Help1"));
    Contents1 = Item(Help1, "Contents1", "&Contents", QKeySequence(Qt::Key_F1), true);
    QuickIntro1 = Item(Help1, "QuickIntro1", "&Quick Intro...", none, true);
    WebSite1 = Item(Help1, "WebSite1", "&Web Site", QKeySequence(Qt::CTRL | Qt::Key_F1), true);
    N2 = Separator(Help1, "N2");
    About1 =
        Item(Help1, "About1", "&About Veilmark Pro...", QKeySequence(Qt::SHIFT | Qt::Key_F1), true);

    // Items added later (the language files) and captions changed by a language file get their
    // access keys each time the submenu opens.
    for (QMenu* menu : {Presets1, Language1}) {
        // The menu pointer is captured by value because the loop variable is gone when the signal
        // arrives. The direct call after it assigns the keys once now, so they are also there
        // before the first opening.
        connect(menu, &QMenu::aboutToShow, this, [menu] { AssignAutoHotkeys(menu); });
        AssignAutoHotkeys(menu);
    }
}

}  // namespace veil::app
