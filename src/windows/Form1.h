#pragma once

#include <QMainWindow>
#include <QStringList>

#include <memory>

struct AppContext;
class CoolBar;
class CoolBarBand;
class QIcon;
struct clsToolBarCmd;
class QAction;
class QMdiArea;
class QMenu;
class QPoint;
class QToolBar;
class Form2;
class Form3;
struct clsFileHead;
template <typename T> class KeyedCollection;
class QCloseEvent;
class EditorWindows;
class EditorHost;
class Form1Layout;
class ToolbarDisplay;
class ToolRunner;

// The main window: menu bar, cool bar with the language and user toolbars, and in
// MDI mode the editor pane, the file list pane and the message pane.
class Form1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit Form1(AppContext &ctx, QWidget *parent = nullptr);
    ~Form1() override;

    // Project and language (src/project, src/lang)
    void Open_Project();
    void Open_Project2();
    // Opens the project file at path (ProjectFile, its caption, Open_Project2),
    // unless it is no project file: then says so and opens nothing.
    bool OpenProjectFile(const QString &path);
    void Save_Project();
    void Add_File_List(const QString &fn, int Mode);
    void SetTitle2();
    // The language toolbar: one button per section of the language file.
    void ReadToolBar(CoolBarBand *Band, KeyedCollection<clsToolBarCmd> &TBC, const QString &iniFN_T);
    // The file's picture, or failing that the icon of its type; blank when not found.
    QIcon getIconImage(const QString &fn);
    // Tools (src/lang)
    void Exec_Toolbar(const QString &Key);
    // Whether the language toolbar has a button with this key (letter case ignored).
    bool HasLanguageButton(const QString &Key) const;
    // Connects the language toolbar's buttons, "中止" and the tool runner.
    void SetUpTools();
    ToolRunner *toolRunner = nullptr;
    // A captured run that lasted this long and ended while none of the shell's
    // windows was active is told on the desktop (its end line under the title).
    qint64 notifyAfterMs = 10000;
    void NotifyRunEnded(const QString &endLine, qint64 elapsedMs);
    // Editor hosting (src/windows)
    // lineArgs go before the file's path (see EditorLineArguments).
    void Open_Editor(const QString &fn, const QStringList &lineArgs = {});
    // Opens path in the editor at a line, as a double-click in the tree opens a
    // project file; a file outside the project gets an editor of its own that
    // is not captured. Returns what the message window's status line should
    // say, or "" when there is nothing to say.
    QString OpenEditorAt(const QString &path, int line, int column);
    void Get_hWnd();
    void Open_File();
    // Layout and modes (src/windows)
    void WndModeChg(int Mode);
    void RefWindow();
    void Form_Resize();
    void AdjustMainWindowHeight_CoolbarHeight();
    void chg_ToolbarStr(int band, bool Checked);
    // Pane sizes set by the splitters and "TW"/"MH"; shutdown writes them back.
    int FilePaneWidth() const;
    int MessagePaneHeight() const;
    // The text option and saved arrangement of the language's toolbar; called
    // when a project has been opened, after its toolbar is built.
    void ApplyToolbarDisplayOnOpen();
    // Files and projects through the menus (src/dialogs, src/project)
    void Add_File();
    void NewFileOpen();
    void Del_File();

    // What the other windows and the dialogs ask of the main window.
    void AttachSideWindows(Form2 *fileList, Form3 *messageWindow);
    void AddFileToTree(const clsFileHead &entry);
    QString SelectedFileKey() const;
    void RemoveFileFromTree(const QString &key);
    void ShowProjectFilePath(const QString &path);
    void CheckWindowModeMenu(int mode);
    void ShowFilePopup(const QPoint &globalPos);
    bool IsEditorWindow(const clsFileHead &file) const;
    void RaiseEditorWindow(const clsFileHead &file, bool restore);
    void CloseEditorWindow(const clsFileHead &file);
    // The window has ended (or its editor withdrew it): the files it was open
    // for forget it.
    void ForgetEditorWindow(quintptr hWnd);

signals:
    // The menu commands that dialogs and the file list carry out.
    void newProjectRequested();
    void openProjectRequested();
    void addNewFileRequested();
    void addExistingFileRequested();
    void environmentSettingsRequested();
    void projectSettingsRequested();
    void versionInfoRequested();
    void openInEditorRequested();

public:

    AppContext &ctx;

    // Set by start-up once they are loaded.
    Form2 *form2 = nullptr;
    Form3 *form3 = nullptr;
    // The captured editor windows (set up by the editor host).
    EditorWindows *editorWindows = nullptr;
    // The same host, for starting editors and capturing their windows (EditorHost::Install).
    EditorHost *editorHost = nullptr;

    // Menu "ファイル(&F)"
    QMenu *mnuFile = nullptr;
    QAction *mnuFileNewproject = nullptr;
    QAction *mnuFileOpenproject = nullptr;
    QMenu *mnuFileAdd = nullptr;
    QAction *mnuFileAddNew = nullptr;
    QAction *mnuFileAddOpen = nullptr;
    QAction *mnuStop = nullptr; // "中止": ends the running tool
    QAction *mnuExit = nullptr;
    // Menu "表示"
    QMenu *mnuView = nullptr;
    QAction *mnuViewWS[3] = {}; // [1] MDI, [2] SDI
    QMenu *mnuToolBar = nullptr;
    QMenu *mnuToolBarGengo = nullptr;
    QAction *mnuToolBarGengoView = nullptr;
    QAction *mnuToolBarGengoViewStr = nullptr;
    QAction *mnuToolBarGengoCustom = nullptr;
    QMenu *mnuToolBarUser = nullptr;
    QAction *mnuToolBarUserView = nullptr;
    QAction *mnuToolBarUserViewStr = nullptr;
    QAction *mnuToolBarUserCustm = nullptr;
    // Menu "設定(&O)"
    QMenu *mnuSettings = nullptr;
    QAction *mnuCustom = nullptr;
    QAction *mnuCustPrj = nullptr;
    // Menu "ウィンドウ(&W)": the arrangement of the editor pane, then the open
    // editors (EditorWindowMenu)
    QMenu *mnuWindow = nullptr;
    QAction *mnuWindowCascade = nullptr;
    QAction *mnuWindowTile = nullptr;
    // Menu "ヘルプ(&H)"
    QMenu *mnuHelp = nullptr;
    QAction *mnuVer = nullptr;
    // Hidden popup of the file list
    QMenu *mnuPopup = nullptr;
    QMenu *mnuPopupFileadd = nullptr;
    QAction *mnuPopupFileaddNew = nullptr;
    QAction *mnuPopupFileaddOpen = nullptr;
    QAction *mnuPopupFiledel = nullptr;
    QAction *mnuPopupOpeneditor = nullptr;

    // Cool bar and toolbars
    CoolBar *CoolBar1 = nullptr;
    QToolBar *Toolbar1 = nullptr; // language toolbar
    QToolBar *Toolbar2 = nullptr; // user toolbar (no buttons)

    // Client area and panes
    QWidget *Client = nullptr;   // the client area: panes are placed in it
    QWidget *Picture2 = nullptr; // file list pane
    QWidget *Picture3 = nullptr; // message pane
    QMdiArea *Picture4 = nullptr; // editor pane
    QWidget *Picture1 = nullptr; // vertical splitter
    QWidget *Picture6 = nullptr; // client background and horizontal splitter

    Form1Layout *windowLayout = nullptr;     // panes, splitters, window modes
    ToolbarDisplay *toolbarDisplay = nullptr; // the toolbar menu's display options

    // The shutdown sequence; runs once, when the main window closes.
    void Form_Unload();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateMenus();
    void ConnectMenuRequests();
    void EnableProjectMenus();
    CoolBarBand *LanguageBand() const;
    void SetToolsBusy(bool busy);
    QString ToolDescription(const QString &Key) const;
    void CreateClientArea();
    void ReleaseEditorWindows(const KeyedCollection<clsFileHead> &files);
    std::shared_ptr<clsFileHead> ReportEditorWithoutWindow(const std::shared_ptr<clsFileHead> &entry);
    QAction *LanguageButton(const QString &Key) const;

    bool unloaded_ = false;
};
