#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QMainWindow>

class QAction;
class QCheckBox;
class QCloseEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QShowEvent;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;

namespace veil::platform {
class IniFile;
class IniSnapshot;
}  // namespace veil::platform

namespace veil::app {

class AddingScope;
class Application;
class TStringGrid;
class TextFitter;

// The copyright notice that the window is designed with in edit_Copy; Restore all defaults
// writes it back.
inline constexpr const char* kDesignCopyText =
    "(c) Copyright (1995-2001) Dada Rer Ididur, all rights reserved.";

// What a close handler may do with the close of a window.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// Who asks whether unsaved work should be saved first; each has its own wording.
enum class UnsavedQuestion { close, open, newProject };

// The main window: the eight option pages of the current project, the buttons below them, the
// run's progress panel and the main menu. It holds the project in its controls and six fields.
//
// Controls are public under their component names (also their objectName): the settings file,
// project files, the run and express protection read and set them by name. Setting a check box,
// radio button or edit from code raises its change handler exactly as the user's change does, and
// only when the value really changes (of the three protection radios only the one that becomes
// checked); setting a grid cell from code raises nothing.
class TmainForm : public QMainWindow {
    Q_OBJECT

  public:
    explicit TmainForm(Application& app);
    ~TmainForm() override;

    // --- start-up and shutdown ---
    void FormCreate();
    void FormShow();
    void FormClose(TCloseAction& action);
    void Timer1Timer();

    // --- settings file ---
    void ReadSettings();
    void WriteSettings();
    void Saveoptionsbeforequit1Click();
    // The state that "Use New Project Wizard on start" has now (written to the file as useNPW).
    bool WizardOnStart() const;
    void check_SaveOptionsClick();

    // --- change marking and page commands ---
    void radio_emailsonlyClick();
    void check_signClick();
    void edit_FolderToSaveChange();
    void edit_SiteRootChange();
    void tagsListClick();
    void Crypttype1Click();
    void Metatags1Click();
    void MiscpartI1Click();
    void MiscpartII1Click();
    void Tagstoskip1Click();
    void GotoTabSheet1Click();

    // --- file list (mainFormFiles.cpp) ---
    void Button3Click();   // Add a file
    void Button13Click();  // Add a folder
    void Button4Click();   // Remove a file
    void Button5Click();   // Remove all files
    void Button6Click();   // View original
    void fileListClick();
    // One absolute file path: its entry relative to the site root joins the list, unless the list
    // holds it already; a file that does not lie below the site root is refused with a message.
    void AddSiteFile(const std::string& path);
    // The files of one folder that match the mask, in search order.
    void AddFolderFiles(const std::string& folder, const std::string& mask);
    // The same for the folder and every folder below it, depth first: a folder's own files, then
    // the tree of each subfolder in turn.
    void AddFolderTree(const std::string& folder, const std::string& mask);
    // The enabled states of the Files page's buttons and the count text.
    void UpdateFileButtons();
    // The count under the file list: the number and the word of the chosen language.
    void UpdateFileCount();
    // The site root as its edit holds it.
    std::string SiteRoot() const;

    // --- tags to skip ---
    void tagsListExit();
    void Button11Click();

    // --- help, browser, exit ---
    void Button2Click();
    void aboutButtonClick();
    void Contents1Click();
    void WebSite1Click();
    void mLangHelpClick();

    // --- the side tools (mainFormTools.cpp) ---
    // Connects the menu commands that open the tools; the application object calls it once.
    void WireToolCommands();
    void Clipboardprotect1Click();
    void PasswordprotectHTMLfile1Click();
    void Expressprotect1Click();

    // --- option presets (mainFormPresets.cpp) ---
    void Default1Click();
    void SetdefaultTagsToSkip1Click();
    void LightantiSPAMprotection1Click();
    void Middleprotectalllinks1Click();
    void Hardencryptpagesourcefully1Click();
    void SetImageprotection1Click();
    void CancelImagesprotection1Click();
    void ImproveSEranking1Click();
    void Cancelthisimprovement1Click();

    // --- the quick intro and the about box ---
    void QuickIntro1Click();
    void About1Click();

    // --- the protection run (mainFormRun.cpp) ---
    // Encrypt: the checks, then every entry of the file list into the output folder, the
    // password step, and the Results page.
    void Button1Click();
    // Terminate: the run stops after the file it is working on.
    void Button14Click();
    // The run tells the window when it starts and ends processing files. A close asked for in
    // between stops the run and closes the window once the run has ended.
    void SetRunInProgress(bool running);
    // A close asked for during a run or a folder walk follows once that command has ended.
    void CloseIfAskedMeanwhile();
    bool RunInProgress() const { return runInProgress_; }
    // The commands that are not available while a run is busy: those that would start a run,
    // replace the project, change the file list or the options, clear or delete results, or
    // open the three tools. Terminate, the page commands, Help and closing stay.
    QList<QObject*> IdleOnlyCommands() const;

    // --- the results list (mainFormResults.cpp) ---
    void Button7Click();   // View a file
    void Button9Click();   // View old version
    void Button10Click();  // Edit
    void Button8Click();   // Delete
    void Button12Click();  // Delete all
    void Button15Click();  // Clear list
    void resListClick();
    void UpdateResultButtons();
    // Appends an entry that a run protected, unless the list holds it already byte for byte;
    // the line keeps the output folder and site root of the run that wrote the copy, and View,
    // View old version, Edit and Delete use those, never the folder edits' texts of now.
    void AddResult(const std::string& entry, const std::string& outputFolder,
                   const std::string& siteRoot);
    int ResultCount() const;
    std::string ResultEntry(int row) const;
    // The selected row, -1 for none.
    int SelectedResult() const;
    void SelectResult(int row);
    void ClearResults();

    // --- project files (mainFormProjects.cpp) ---
    void SaveprojectClick();
    void Savefileslist1Click();
    void Openfileslist1Click();
    // Reads a project file into the window; a missing file or another version is reported and
    // changes nothing.
    void LoadProject(const std::string& path);
    // Asks, when the project has unsaved changes, whether it should be saved first. True: the
    // caller goes on (nothing to save, or the user answered No).
    bool ConfirmUnsavedProject(UnsavedQuestion caller);
    void UpdateProjectCaption();
    void EnableProjectCommands();
    // --- new project and the output folder (mainFormNewProject.cpp) ---
    // Makes a new project from the wizard's answers.
    void Newproject1Click();
    // Chooses the output folder with the folder browser.
    void SpeedButton2Click();

    // The window's texts from section [mainWindow] of the chosen language file
    // (mainFormLocalize.cpp): each key read with the text the control has now as its default.
    void formLocalize();

    // --- the language menu and the first start (mainFormLocalize.cpp) ---
    // One item per language file present at start-up, after "&?" and the line.
    void BuildLanguageMenu();
    // A language item: its language becomes the chosen one, applied at once.
    void DEFAULTEnglish1Click(QAction* item);
    // While the first-run marker lies in the program folder: the first-run window, the marker
    // deleted, then the quick intro unless it was ticked off.
    void RunFirstStart();

    // A menu item's caption as the window's design gives it: "-" for a separator line. Setting a
    // caption other than "-" turns a separator into an item, and "-" turns an item into a line.
    static QString MenuCaption(const QAction* item);
    static void SetMenuCaption(QAction* item, const QString& caption);

    // The submenus Presets1 and Language1 give an access key to every item whose caption has none.
    static void AssignAutoHotkeys(QMenu* menu);

    // --- the fields, for the other parts of the program and for tests ---
    bool UseNPW() const { return useNPW; }
    bool AskedDelete() const { return askedDelete; }
    bool StopRequested() const { return stopRequested; }
    bool LastDeleteFailed() const { return lastDeleteFailed; }
    const std::string& ProjectName() const { return projectName; }
    bool ProjectSaved() const { return projectSaved; }

    // Pages
    QFrame* Bevel1 = nullptr;  // the thin line along the top edge
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QWidget* TabSheet4 = nullptr;
    QWidget* TabSheet5 = nullptr;
    QWidget* TabSheet6 = nullptr;
    QWidget* TabSheet7 = nullptr;
    QWidget* TabSheet8 = nullptr;

    // Files page
    QLabel* lb_SelFilesToProtect = nullptr;
    QLabel* lb_Root = nullptr;
    QLineEdit* edit_SiteRoot = nullptr;
    QListWidget* fileList = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button13 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QLabel* Label29 = nullptr;
    QLabel* lb_ToSave = nullptr;
    QLineEdit* edit_FolderToSave = nullptr;
    QToolButton* SpeedButton2 = nullptr;

    // Encryption type page
    QLabel* lb_SelPrMeth = nullptr;
    QRadioButton* radio_emailsonly = nullptr;
    QLabel* lb_emaillinks = nullptr;
    QRadioButton* radio_hrefs = nullptr;
    QLabel* lb_alllinks = nullptr;
    QRadioButton* radio_hole = nullptr;
    QLabel* lb_allsite = nullptr;
    QCheckBox* check_encHEAD = nullptr;
    QLabel* lb_encHEAD1 = nullptr;
    QLabel* lb_encHEAD2 = nullptr;
    QCheckBox* check_passw = nullptr;
    QLineEdit* edit_passw = nullptr;
    QLabel* Image1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // Meta tags page
    QLabel* lb_definemeta = nullptr;
    QCheckBox* check_DisCache = nullptr;
    QLabel* lb_disCache = nullptr;
    QCheckBox* check_DisRobots = nullptr;
    QLabel* lb_disRobots = nullptr;
    QCheckBox* check_Revisit = nullptr;
    QLabel* lb_fastRevisit = nullptr;
    QCheckBox* check_Expired = nullptr;
    QLabel* lb_immExpired = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo3 = nullptr;

    // Misc options I page
    QLabel* lb_defMisc1 = nullptr;
    QCheckBox* check_DisRMouse = nullptr;
    QLabel* lb_disRM1 = nullptr;
    QLabel* lb_disRM2 = nullptr;
    QLineEdit* edit_RMouse = nullptr;
    QCheckBox* check_DisOff = nullptr;
    QLabel* lb_disOff1 = nullptr;
    QLabel* lb_disOff2 = nullptr;
    QLineEdit* edit_DisOff = nullptr;
    QCheckBox* check_Copy = nullptr;
    QLabel* lb_copr1 = nullptr;
    QLabel* lb_copr2 = nullptr;
    QLineEdit* edit_Copy = nullptr;
    QCheckBox* check_200 = nullptr;
    QLabel* lb_200_1 = nullptr;
    QLabel* lb_200_2 = nullptr;
    QLineEdit* edit_200 = nullptr;

    // Misc options II page
    QLabel* lb_defMisc2 = nullptr;
    QCheckBox* check_KillFrames = nullptr;
    QLabel* lb_killFrames1 = nullptr;
    QLabel* lb_killFrames2 = nullptr;
    QCheckBox* check_sign = nullptr;
    QLabel* lb_sign1 = nullptr;
    QLabel* lb_sign2 = nullptr;
    QCheckBox* check_skip128 = nullptr;
    QLabel* lb_skip128_1 = nullptr;
    QLabel* lb_skip128_2 = nullptr;
    QCheckBox* check_IE6IT = nullptr;
    QLabel* lb_IE6IT1 = nullptr;
    QLabel* lb_IE6IT2 = nullptr;
    QCheckBox* check_disSelect = nullptr;
    QLabel* lb_disSel1 = nullptr;
    QLabel* lb_disSel2 = nullptr;
    QCheckBox* check_disPrint = nullptr;
    QLabel* lb_disPrint1 = nullptr;
    QLabel* lb_disPrint2 = nullptr;

    // Tags to skip page
    QLabel* lb_defTags = nullptr;
    TStringGrid* tagsList = nullptr;
    QLabel* lb_TagsHint = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QPushButton* Button11 = nullptr;

    // Effects page
    QLabel* lb_defEffects = nullptr;
    QCheckBox* check_status = nullptr;
    QLabel* lb_status = nullptr;
    QLineEdit* edit_status = nullptr;
    QCheckBox* check_scr = nullptr;
    QLabel* lb_speed = nullptr;
    QLineEdit* edit_speed = nullptr;
    QLabel* lb_width = nullptr;
    QLineEdit* edit_width = nullptr;

    // Results page
    QLabel* lb_defResults = nullptr;
    QListWidget* resList = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button9 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button12 = nullptr;
    QPushButton* Button15 = nullptr;
    QPushButton* Button10 = nullptr;
    QCheckBox* check_SaveOptions = nullptr;

    // Below the pages
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* aboutButton = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* lb_clickToTerm = nullptr;
    QProgressBar* progrBar = nullptr;
    QPushButton* Button14 = nullptr;

    QTimer* Timer1 = nullptr;

    // Main menu
    QMenu* File1 = nullptr;
    QAction* Newproject1 = nullptr;
    QAction* Savefileslist1 = nullptr;
    QAction* Saveprojectas1 = nullptr;
    QAction* Openfileslist1 = nullptr;
    QAction* N5 = nullptr;
    QAction* Addafile1 = nullptr;
    QAction* Addafolder1 = nullptr;
    QAction* Encrypt1 = nullptr;
    QAction* Terminate1 = nullptr;
    QAction* N1 = nullptr;
    QAction* PasswordprotectHTMLfile1 = nullptr;
    QAction* Expressprotect1 = nullptr;
    QAction* Clipboardprotect1 = nullptr;
    QAction* N10 = nullptr;
    QAction* e1 = nullptr;

    QMenu* Results1 = nullptr;
    QAction* GotoTabSheet1 = nullptr;
    QAction* N4 = nullptr;
    QAction* Restoreall1 = nullptr;
    QAction* Clearresultslist1 = nullptr;

    QMenu* Options1 = nullptr;
    QMenu* Presets1 = nullptr;
    QAction* Default1 = nullptr;
    QAction* SetdefaultTagsToSkip1 = nullptr;
    QAction* N7 = nullptr;
    QAction* LightantiSPAMprotection1 = nullptr;
    QAction* Middleprotectalllinks1 = nullptr;
    QAction* Hardencryptpagesourcefully1 = nullptr;
    QAction* N9 = nullptr;
    QAction* SetImageprotection1 = nullptr;
    QAction* CancelImagesprotection1 = nullptr;
    QAction* N8 = nullptr;
    QAction* ImproveSEranking1 = nullptr;
    QAction* Cancelthisimprovement1 = nullptr;
    QAction* N6 = nullptr;
    QAction* Crypttype1 = nullptr;
    QAction* Metatags1 = nullptr;
    QAction* MiscpartI1 = nullptr;
    QAction* MiscpartII1 = nullptr;
    QAction* Tagstoskip1 = nullptr;
    QAction* N3 = nullptr;
    QMenu* Language1 = nullptr;
    QAction* mLangHelp = nullptr;
    QAction* N13 = nullptr;
    QAction* N11 = nullptr;
    QAction* Saveoptionsbeforequit1 = nullptr;

    QMenu* Help1 = nullptr;
    QAction* Contents1 = nullptr;
    QAction* QuickIntro1 = nullptr;
    QAction* WebSite1 = nullptr;
    QAction* N2 = nullptr;
    QAction* About1 = nullptr;

    Application& App() const { return app_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The form as it is created (mainFormLayout.cpp).
    void BuildForm();
    void BuildFilesPage();
    void BuildEncryptionPage();
    void BuildMetaPage();
    void BuildMisc1Page();
    void BuildMisc2Page();
    void BuildTagsPage();
    void BuildEffectsPage();
    void BuildResultsPage();
    void BuildBottomStrip(QWidget* parent);
    void BuildMenus();
    // The order in which Tab moves through the controls (mainFormTabOrder.cpp).
    void BuildTabOrder();
    // The handlers wired to the controls and menu items.
    void WireEvents();
    void WirePresets();

    // The rows of the key table that file (KeyFiles) keeps, and the tags-to-skip rows.
    void ReadOptionKeys(const platform::IniSnapshot& ini, unsigned file);
    void WriteOptionKeys(platform::IniFile& ini, unsigned file);
    // The file list's events (mainFormFiles.cpp).
    void WireFileListEvents();
    struct FileAdding;
    friend class AddingScope;
    void WalkFolder(const std::string& folder, const std::string& mask);
    // A folder being added: the wait cursor, the window painting now and then, and a close
    // asked for meanwhile.
    void BeginFolderAdding();
    void LetWindowPaint();
    void EndFolderAdding(const AddingScope& scope);

    // The run's steps (mainFormRun.cpp).
    bool RunChecksPass(std::string& outputFolder);
    void FocusOutputFolder();
    void EnterBusyState(int entries);
    void KeepIdleOnlyCommandsOff();
    void LeaveBusyState();
    void ProtectListedFiles(const std::string& outputFolder, const std::string& siteRoot);
    void PasswordStep(const std::string& outputFolder);
    // The failure message for an entry, with the reason the transformation gave.
    void ShowRunFailure(const std::string& entry, const std::string& reason);
    // The enabled state of each idle-only command before the run, given back at its end.
    std::vector<std::pair<QObject*, bool>> idleStates_;
    // The line of each results entry by its bytes, so that a run of many files finds an entry
    // it lists already at once. Kept in step with the list's own removals.
    std::unordered_map<std::string, QListWidgetItem*> resultLines_;
    void WireResults();
    void OnFocusChanged(QWidget* old, QWidget* now);
    void SetEditColour(QLineEdit* edit, bool windowColour);

    Application& app_;
    // Keeps the texts of the window's controls in their places (mainFormLayout.cpp).
    TextFitter* fitter_ = nullptr;
    // While files are being added: the entries already listed and the folders walked.
    FileAdding* adding_ = nullptr;
    bool formShown_ = false;
    bool runInProgress_ = false;
    bool closeAfterRun_ = false;
    // The start-up timer has put useNPW into the wizard's box; until then the box is not yet the
    // user's choice.
    bool wizardBoxSet_ = false;

    // The six fields of the window.
    bool useNPW = false;
    bool askedDelete = false;
    bool stopRequested = false;
    bool lastDeleteFailed = false;
    std::string projectName;
    bool projectSaved = true;
};

}  // namespace veil::app
