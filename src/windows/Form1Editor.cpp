// Starting the editor on a file and capturing its window.
#include "windows/Form1.h"

#include "app/AppContext.h"
#include "lang/MessageLog.h"
#include "platform/MessageBoxService.h"
#include "platform/ProcessStart.h"
#include "windows/EditorCapture.h"
#include "windows/EditorHost.h"
#include "windows/Form9.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace {

constexpr int EditorStartLimitMs = 30000;
// A start this quick is waited for without a word; a longer one shows the wait.
constexpr int QuietWaitMs = 1000;
// A one-instance editor's window names the file handed to it this soon after
// the hand-over ended the editor's new process.
constexpr int SharedWindowWaitMs = 1000;

void EndOpen(Form1 &form1)
{
    form1.ctx.OpenKind.clear();
    form1.ctx.OpenBusy = 0;
    form1.Save_Project();
}

void PlaceEditorWindow(Form1 &form1, const uC_FileHead::Entry &entry)
{
    EditorWindows *windows = form1.editorWindows;
    if (!entry || !windows || entry->hWnd == 0)
        return;
    // The take looks for the window itself: a window just found is not asked
    // after twice while the server is still busy with its map.
    if (form1.ctx.WndMode == 1) {
        windows->TakeIntoPane(entry->hWnd);
        windows->RestoreAndRaise(entry->hWnd);
    } else if (form1.editorHost && windows->IsEditorWindow(*entry)) {
        form1.editorHost->PlaceOnDesktop(entry->hWnd);
    }
}

// The entry whose editor window the open places; null for an "other" file
// opened from the tree, whose window is left to the editor.
uC_FileHead::Entry PlacedEntry(const AppContext &ctx)
{
    if (ctx.OpenKind == QLatin1String("c"))
        return ctx.SourceFiles.Item(ctx.OpenKey);
    if (ctx.OpenKind != QLatin1String("o") || ctx.EditorOnly)
        return ctx.OtherFiles.Item(ctx.OpenKey);
    return {};
}

// The entry the capture rule just gave a window of the started editor; null
// when it gave none.
uC_FileHead::Entry CapturingEntry(const AppContext &ctx, bool windowsOffered)
{
    if (ctx.OpenKind == QLatin1String("c"))
        return ctx.CaptureDone ? ctx.SourceFiles.Item(ctx.OpenKey) : uC_FileHead::Entry();
    return windowsOffered ? ctx.OtherFiles.Item(ctx.OpenKey) : uC_FileHead::Entry();
}

// Waits until the editor shows a window it may be captured by, at most the
// start limit; a wait longer than QuietWaitMs shows the wait dialog, whose OK
// ends it. An editor that ended with all its processes ends the wait at once.
void WaitForEditorWindow(Form1 &form1, EditorHost &host)
{
    QElapsedTimer waited;
    waited.start();
    if (host.WaitForEditorWindow(QuietWaitMs) || !host.EditorRunning())
        return;
    Form9 form9(form1.ctx, &form1);
    form9.CountDownFrom(EditorStartLimitMs - waited.elapsed());
    form9.EndWhen([&host] { return host.LookForEditorWindow() || !host.EditorRunning(); });
    form9.exec();
}

// The capture timer's wait: its full time, unless the editor ended meanwhile.
void WaitForCaptureTimer(Form1 &form1)
{
    Form9 form9(form1.ctx, &form1);
    if (EditorHost *host = form1.editorHost)
        form9.EndWhen([host] { return !host->EditorRunning(); });
    form9.exec();
}

// The project entry of the file at path, and its kind ("c" or "o").
std::pair<uC_FileHead::Entry, QString> ProjectEntryOf(AppContext &ctx, const QString &path)
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    for (const auto &[files, kind] : {std::pair{&ctx.SourceFiles, QStringLiteral("c")},
                                      std::pair{&ctx.OtherFiles, QStringLiteral("o")}}) {
        for (int i = 1; i <= files->Count(); ++i) {
            const uC_FileHead::Entry entry = files->Item(i);
            if (entry && QFileInfo(entry->FullPath).canonicalFilePath() == wanted)
                return {entry, kind};
        }
    }
    return {};
}

// The files' windows other than file's own, and the entries they belong to.
QHash<quintptr, uC_FileHead::Entry> OtherFilesWindows(const AppContext &ctx, const clsFileHead &file)
{
    QHash<quintptr, uC_FileHead::Entry> windows;
    for (const uC_FileHead *files : {&ctx.SourceFiles, &ctx.OtherFiles})
        for (const auto &slot : *files)
            if (slot.entry->hWnd != 0 && slot.entry.get() != &file)
                windows.insert(slot.entry->hWnd, slot.entry);
    return windows;
}

} // namespace

// An editor that ended without a window of its own either failed or, being a
// one-instance editor, put the file into a window it had open for another file;
// then that window is shown, under the editor's own title, and the entry it
// belongs to is the one placed.
uC_FileHead::Entry Form1::ReportEditorWithoutWindow(const uC_FileHead::Entry &entry)
{
    const QHash<quintptr, uC_FileHead::Entry> windows = OtherFilesWindows(ctx, *entry);
    const quintptr shared = editorHost->WaitForWindowNaming(entry->FileName, windows.keys(), SharedWindowWaitMs);
    if (shared == 0) {
        PutMessage(ctx, QStringLiteral("%1: エディターはウィンドウを開かずに終了しました。%2\r\n")
                            .arg(entry->FileName, ctx.EditorPath));
        return entry;
    }
    const uC_FileHead::Entry holder = windows.value(shared);
    editorHost->NoteSharedWindow(shared);
    PutMessage(ctx, QStringLiteral("%1: エディターは %2 のウィンドウでファイルを開きました。"
                                   "ファイルごとにウィンドウを開くエディターのオプションは README にあります。\r\n")
                        .arg(entry->FileName, holder->FileName));
    return holder;
}

QString Form1::OpenEditorAt(const QString &path, int line, int column)
{
    if (ctx.OpenBusy)
        return QStringLiteral("エディターの起動中です。終わってからもう一度開いてください");
    const QStringList lineArgs = EditorLineArguments(ctx.EditorLine, line, column);
    const auto [entry, kind] = ProjectEntryOf(ctx, path);
    if (!entry) {
        ctx.procInfo = RunProgram(EditorCommand(ctx.EditorPath, path, lineArgs), ctx.ProjectDir);
        return ctx.procInfo.pid == 0
                   ? QStringLiteral("エディターを起動できませんでした: %1").arg(ctx.EditorPath)
                   : QString();
    }
    if (IsEditorWindow(*entry)) {
        RaiseEditorWindow(*entry, true);
        return QStringLiteral("%1 は既にエディターで開いています。%2 行目へは移動できませんでした")
            .arg(entry->FileName, QString::number(line));
    }
    ctx.OpenKind = kind;
    ctx.OpenKey = entry->Key;
    ctx.EditorOnly = true;
    Open_Editor(entry->FullPath, lineArgs);
    ctx.EditorOnly = false;
    return {};
}

void Form1::Open_Editor(const QString &fn, const QStringList &lineArgs)
{
    ctx.OpenBusy = 1;
    ctx.procInfo = RunProgram(EditorCommand(ctx.EditorPath, fn, lineArgs), ctx.ProjectDir);
    if (ctx.procInfo.pid == 0) {
        ctx.messages->Show(MsgIcon::Error, MsgButtons::Ok, QString(),
                           QStringLiteral("エディターを起動できませんでした。\n%1\n"
                                          "環境設定でエディターを確かめてください。")
                               .arg(ctx.EditorPath));
        EndOpen(*this);
        return;
    }
    if (editorHost) {
        editorHost->NoteStartedEditor(ctx.procInfo.pid);
        const uC_FileHead::Entry entry = PlacedEntry(ctx);
        if (entry && ctx.WndMode == 1)
            editorHost->ShowSubWindowFor(entry->FileName);
    }
    if (ctx.EditorWaitMs > 0)
        WaitForCaptureTimer(*this);
    else if (editorHost)
        WaitForEditorWindow(*this, *editorHost);
    Get_hWnd();
}

void Form1::Get_hWnd()
{
    ctx.CaptureDone = false;
    if (editorHost && editorWindows) {
        const QList<quintptr> windows = editorHost->EditorTopLevels();
        for (const quintptr window : windows)
            EnumEditorWindow(ctx, *editorWindows, window);
        if (const uC_FileHead::Entry entry = CapturingEntry(ctx, !windows.isEmpty()))
            entry->editor = editorHost->StartedEditor();
    }
    Open_File();
    ctx.CaptureDone = false;
}

void Form1::Open_File()
{
    uC_FileHead::Entry entry = PlacedEntry(ctx);
    if (entry && entry->hWnd == 0 && editorHost && !editorHost->EditorRunning())
        entry = ReportEditorWithoutWindow(entry);
    PlaceEditorWindow(*this, entry);
    if (editorHost)
        editorHost->EndEditorStart();
    EndOpen(*this);
}
