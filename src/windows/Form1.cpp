/*
 * Builds the main window and ties its parts together: menus, toolbars, panes, the side windows and
 * the captured editor windows. Menu commands mostly leave as signals, while other windows reach
 * the file list, message window and editors through small forwarding methods that do nothing when
 * their target is not attached. The file entries in the shared context hold the editor window ids
 * that the editor methods check and clear. Closing the window runs the shutdown sequence once,
 * which stops tools, releases editors, closes the side windows and then saves the layout.
 */
#include "windows/Form1.h"

#include "app/AppContext.h"
#include "windows/CoolBar.h"
#include "windows/EditorWindows.h"
#include "windows/Form1Layout.h"
#include "windows/LayoutRules.h"
#include "windows/ToolbarDisplay.h"
#include "windows/WindowPos.h"
#include "lang/Form3.h"
#include "lang/ToolRunner.h"
#include "project/Form2.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>

namespace {

QAction *AddAction(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QMenu *AddMenu(QMenu *parent, const char *name, const QString &caption)
{
    QMenu *menu = parent->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    // The submenu and its entry in the parent menu are separate objects and need separate names:
    // "mnuFileAdd" is the menu, "mnuFileAddAction" the entry that is enabled or disabled.
    menu->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
    return menu;
}

QAction *AddCheckable(QMenu *menu, const char *name, const QString &caption, bool checked)
{
    QAction *action = AddAction(menu, name, caption);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

} // namespace

Form1::Form1(AppContext &context, QWidget *parent) : QMainWindow(parent), ctx(context)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    resize(LayoutRules::DesignWindowSize);
    // The menu and pane pointers are null until these two calls have run, so they come before the
    // helpers that are handed this window.
    CreateMenus();
    CreateClientArea();
    windowLayout = new Form1Layout(*this);
    toolbarDisplay = new ToolbarDisplay(*this);
    SetUpTools();
}

Form1::~Form1() = default;

void Form1::CreateMenus()
{
    QMenuBar *bar = menuBar();

    mnuFile = bar->addMenu(QStringLiteral("ファイル(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFileNewproject = AddAction(mnuFile, "mnuFileNewproject", QStringLiteral("新規プロジェクト(&N)"));
    mnuFileNewproject->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    mnuFileOpenproject = AddAction(mnuFile, "mnuFileOpenproject", QStringLiteral("プロジェクトを開く(&O)..."));
    mnuFileOpenproject->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    mnuFile->addSeparator();
    mnuFileAdd = AddMenu(mnuFile, "mnuFileAdd", QStringLiteral("ファイルの追加(&A)"));
    // Stays off until EnableProjectMenus runs, since files can only be added to an open project.
    // The project settings and the language toolbar menu start disabled for the same reason.
    mnuFileAdd->menuAction()->setEnabled(false);
    mnuFileAddNew = AddAction(mnuFileAdd, "mnuFileAddNew", QStringLiteral("新規作成"));
    mnuFileAddOpen = AddAction(mnuFileAdd, "mnuFileAddOpen", QStringLiteral("既存のファイル"));
    mnuFile->addSeparator();
    mnuStop = AddAction(mnuFile, "mnuStop", QStringLiteral("中止"));
    mnuStop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Pause));
    mnuStop->setEnabled(false);
    mnuExit = AddAction(mnuFile, "mnuExit", QStringLiteral("終了(&X)"));
    // Leaves through close(), so the menu command gets the same shutdown in closeEvent as the
    // window's close button.
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    mnuView = bar->addMenu(QStringLiteral("表示"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    // The index is the window mode itself, so slot 0 stays null and must not be used.
    mnuViewWS[1] = AddCheckable(mnuView, "mnuViewWS1", QStringLiteral("MDI"), false);
    mnuViewWS[2] = AddCheckable(mnuView, "mnuViewWS2", QStringLiteral("SDI"), false);
    mnuView->addSeparator();
    mnuToolBar = AddMenu(mnuView, "mnuToolBar", QStringLiteral("ツール バー(&T)"));
    mnuToolBarGengo = AddMenu(mnuToolBar, "mnuToolBarGengo", QStringLiteral("言語別"));
    mnuToolBarGengo->menuAction()->setEnabled(false);
    mnuToolBarGengoView = AddCheckable(mnuToolBarGengo, "mnuToolBarGengoView", QStringLiteral("表示する"), true);
    mnuToolBarGengoViewStr = AddCheckable(mnuToolBarGengo, "mnuToolBarGengoViewStr", QStringLiteral("文字列も表示する"), true);
    mnuToolBarGengo->addSeparator();
    mnuToolBarGengoCustom = AddAction(mnuToolBarGengo, "mnuToolBarGengoCustom", QStringLiteral("設定..."));
    mnuToolBarUser = AddMenu(mnuToolBar, "mnuToolBarUser", QStringLiteral("ユーザー別"));
    mnuToolBarUserView = AddCheckable(mnuToolBarUser, "mnuToolBarUserView", QStringLiteral("表示する"), true);
    mnuToolBarUserViewStr = AddCheckable(mnuToolBarUser, "mnuToolBarUserViewStr", QStringLiteral("文字列も表示する"), true);
    mnuToolBarUserViewStr->setEnabled(false);
    mnuToolBarUser->addSeparator();
    mnuToolBarUserCustm = AddAction(mnuToolBarUser, "mnuToolBarUserCustm", QStringLiteral("設定..."));
    mnuToolBarUserCustm->setEnabled(false);

    mnuSettings = bar->addMenu(QStringLiteral("設定(&O)"));
    mnuSettings->setObjectName(QStringLiteral("mnuSettings"));
    mnuCustom = AddAction(mnuSettings, "mnuCustom", QStringLiteral("環境設定"));
    mnuCustPrj = AddAction(mnuSettings, "mnuCustPrj", QStringLiteral("プロジェクト設定"));
    mnuCustPrj->setEnabled(false);

    mnuWindow = bar->addMenu(QStringLiteral("ウィンドウ(&W)"));
    mnuWindow->setObjectName(QStringLiteral("mnuWindow"));
    mnuWindowCascade = AddAction(mnuWindow, "mnuWindowCascade", QStringLiteral("重ねて表示"));
    mnuWindowTile = AddAction(mnuWindow, "mnuWindowTile", QStringLiteral("並べて表示"));

    mnuHelp = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuVer = AddAction(mnuHelp, "mnuVer", QStringLiteral("バージョン情報(&A)"));

    // Not in the menu bar: shown as the file list's popup.
    mnuPopup = new QMenu(QStringLiteral("popup_list"), this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    mnuPopupFileadd = AddMenu(mnuPopup, "mnuPopupFileadd", QStringLiteral("ファイルの追加"));
    mnuPopupFileaddNew = AddAction(mnuPopupFileadd, "mnuPopupFileaddNew", QStringLiteral("新規作成"));
    mnuPopupFileaddOpen = AddAction(mnuPopupFileadd, "mnuPopupFileaddOpen", QStringLiteral("既存のファイル"));
    mnuPopupFiledel = AddAction(mnuPopup, "mnuPopupFiledel", QStringLiteral("ファイルの解放"));
    mnuPopupOpeneditor = AddAction(mnuPopup, "mnuPopupOpeneditor", QStringLiteral("エディターで開く"));
    ConnectMenuRequests();
}

void Form1::ConnectMenuRequests()
{
    // Each action is connected straight to a signal of this window. The menu bar and the file
    // list's popup have separate actions for adding files, and both raise the same signal, so a
    // listener connects once.
    const std::pair<QAction *, void (Form1::*)()> requests[] = {
        {mnuFileNewproject, &Form1::newProjectRequested},
        {mnuFileOpenproject, &Form1::openProjectRequested},
        {mnuFileAddNew, &Form1::addNewFileRequested},
        {mnuPopupFileaddNew, &Form1::addNewFileRequested},
        {mnuFileAddOpen, &Form1::addExistingFileRequested},
        {mnuPopupFileaddOpen, &Form1::addExistingFileRequested},
        {mnuCustom, &Form1::environmentSettingsRequested},
        {mnuCustPrj, &Form1::projectSettingsRequested},
        {mnuVer, &Form1::versionInfoRequested},
        {mnuPopupOpeneditor, &Form1::openInEditorRequested},
    };
    for (const auto &[action, request] : requests)
        connect(action, &QAction::triggered, this, request);
    // Removing a file is the one popup command handled by this window itself instead of being
    // passed on as a signal.
    connect(mnuPopupFiledel, &QAction::triggered, this, &Form1::Del_File);
}

void Form1::AttachSideWindows(Form2 *fileList, Form3 *messageWindow)
{
    // Both pointers are null until this call. The forwarding methods below test them, so they may
    // be called earlier and then have no effect or return an empty string.
    form2 = fileList;
    form3 = messageWindow;
}

void Form1::AddFileToTree(const clsFileHead &entry)
{
    if (form2)
        form2->Add_Tree(entry);
}

QString Form1::SelectedFileKey() const
{
    return form2 ? form2->SelectedFileKey() : QString();
}

void Form1::RemoveFileFromTree(const QString &key)
{
    if (form2)
        form2->RemoveNode(key);
}

void Form1::ShowProjectFilePath(const QString &path)
{
    if (form3)
        form3->projectFileName->setText(path);
}

void Form1::CheckWindowModeMenu(int mode)
{
    // The mode must be 1 (MDI) or 2 (SDI), as it is used directly as the array index.
    mnuViewWS[mode]->setChecked(true);
}

void Form1::ShowFilePopup(const QPoint &globalPos)
{
    mnuPopup->popup(globalPos);
}

bool Form1::IsEditorWindow(const clsFileHead &file) const
{
    // The tests run from cheapest to dearest: no host set, no window recorded (id 0), and only
    // then the host's check that the id still belongs to this file's editor.
    return editorWindows && file.hWnd != 0 && editorWindows->IsEditorWindow(file);
}

void Form1::RaiseEditorWindow(const clsFileHead &file, bool restore)
{
    // The recorded id may have gone stale since the capture, so it is checked again right before
    // use; a stale one is ignored without a message.
    if (!IsEditorWindow(file))
        return;
    if (restore)
        editorWindows->RestoreAndRaise(file.hWnd);
    else
        editorWindows->Raise(file.hWnd);
}

void Form1::CloseEditorWindow(const clsFileHead &file)
{
    if (IsEditorWindow(file))
        editorWindows->RequestClose(file.hWnd);
}

// The id is taken by value, so passing an entry's own hWnd works even though that field is cleared
// during the loop.
void Form1::ForgetEditorWindow(quintptr hWnd)
{
    // No early exit: one window can be recorded for several files in either list, and all of them
    // must drop it. The editor record is reset along with the id so the two stay in agreement.
    for (const uC_FileHead *files : {&ctx.SourceFiles, &ctx.OtherFiles})
        for (const auto &slot : *files)
            if (slot.entry->hWnd == hWnd) {
                slot.entry->hWnd = 0;
                slot.entry->editor = {};
            }
}

void Form1::EnableProjectMenus()
{
    // Called once a project is open: commands that need one become available, and those that would
    // create or open another are switched off.
    mnuCustPrj->setEnabled(true);
    mnuFileAdd->menuAction()->setEnabled(true);
    mnuFileNewproject->setEnabled(false);
    mnuFileOpenproject->setEnabled(false);
    mnuToolBarGengo->menuAction()->setEnabled(true);
}

CoolBarBand *Form1::LanguageBand() const
{
    // The key must match the one given to AddBand in CreateClientArea.
    return CoolBar1->Band(QStringLiteral("Gengo"));
}

void Form1::SetToolsBusy(bool busy)
{
    // The two are always opposite: while a tool runs no other can be started from the toolbar, and
    // the stop command is available only then.
    Toolbar1->setEnabled(!busy);
    mnuStop->setEnabled(busy);
}

QAction *Form1::LanguageButton(const QString &Key) const
{
    // Buttons are identified by their "Key" property, not by their caption, so "Build" and "BUILD"
    // find the same button. The result is null when none matches.
    for (QAction *button : Toolbar1->actions())
        if (button->property("Key").toString().compare(Key, Qt::CaseInsensitive) == 0)
            return button;
    return nullptr;
}

bool Form1::HasLanguageButton(const QString &Key) const
{
    return LanguageButton(Key) != nullptr;
}

QString Form1::ToolDescription(const QString &Key) const
{
    const QAction *button = LanguageButton(Key);
    // An empty string can mean either that there is no such button or that it has no description;
    // use HasLanguageButton to tell them apart.
    return button ? button->property("Description").toString() : QString();
}

void Form1::CreateClientArea()
{
    // Sibling widgets stack in the order they are created, later ones on top. Moving a creation
    // line below therefore changes which pane covers which and which splitter area the mouse can
    // reach.
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);

    // Back to front: Picture6 lies behind everything, Picture1 behind the panes.
    Picture6 = new QWidget(Client);
    Picture6->setObjectName(QStringLiteral("Picture6"));
    Picture6->setCursor(Qt::SizeVerCursor);
    Picture1 = new QWidget(Client);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setCursor(Qt::SizeHorCursor);
    Picture3 = new QWidget(Client);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture4 = new QMdiArea(Client);
    Picture4->setObjectName(QStringLiteral("Picture4"));
    Picture2 = new QWidget(Client);
    Picture2->setObjectName(QStringLiteral("Picture2"));

    CoolBar1 = new CoolBar(Client);
    // Created without a parent, unlike the panes, because it is handed to the cool bar as the
    // content of a band.
    Toolbar1 = new QToolBar(QStringLiteral("言語別"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setIconSize(QSize(16, 16));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar2 = new QToolBar(QStringLiteral("ユーザー別"));
    Toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    Toolbar2->setIconSize(QSize(16, 16));
    CoolBar1->AddBand(QStringLiteral("Gengo"), QStringLiteral("言語別"), Toolbar1);
    CoolBar1->AddBand(QStringLiteral("User"), QStringLiteral("ユーザー別"), Toolbar2);

    // Design sizes until TW and MH are known: 3015 and 1335 twips.
    Picture2->resize(201, 337);
    // At 15 twips to the pixel, 3015 gives the file list's width of 201 and 1335 gives the height
    // of 89 here.
    Picture3->resize(697, 89);
    CoolBar1->setGeometry(0, 0, 700, CoolBar1->PreferredHeight());
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Runs before the base class handles the event, while the window still has the geometry and
    // mode to be saved.
    Form_Unload();
    QMainWindow::closeEvent(event);
}

void Form1::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the work starts, so a second close event, or one raised while the steps below
    // run, returns at once. The settings batch that follows lasts until the end of the function
    // and so covers both saves there.
    unloaded_ = true;
    // The placements and pane sizes reach the settings file as one write.
    const ProfileStore::Batch settings(ctx.ini);
    toolRunner->StopForExit();
    ReleaseEditorWindows(ctx.OtherFiles);
    ReleaseEditorWindows(ctx.SourceFiles);
    // Set before the side windows are closed, so that code run by their closing can tell program
    // exit from a user closing one window.
    ctx.AppClosing = true;
    if (form2)
        form2->close();
    if (form3)
        form3->close();
    // The mode number is part of the section name, so MDI uses "WINDOW_MAIN1" and SDI
    // "WINDOW_MAIN2", and each keeps its own placement.
    SaveWindowPos(ctx, this, ctx.SysIniPath, QStringLiteral("WINDOW_MAIN") + QString::number(ctx.WndMode));
    windowLayout->SavePaneSizes();
}

// An editor holding unsaved text must outlive our window: every captured window
// goes back to the desktop first and is then asked to close.
void Form1::ReleaseEditorWindows(const uC_FileHead &files)
{
    if (!editorWindows)
        return;
    for (const auto &slot : files) {
        // Kept in a local so that both requests go to the same window, even if the entry's id is
        // cleared between them.
        const quintptr window = slot.entry->hWnd;
        if (window == 0 || !editorWindows->IsEditorWindow(*slot.entry))
            continue;
        editorWindows->GiveBackToDesktop(window);
        editorWindows->RequestClose(window);
    }
}
