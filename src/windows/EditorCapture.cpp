/*
 * Builds an editor's command line and decides which of its windows belongs to which file.
 * EnumEditorWindow is called once for each window and keeps its progress in ctx: OpenKind and
 * OpenKey name the entry, and CaptureDone turns the remaining calls into no-ops. The caption and
 * position functions only calculate from their arguments.
 */
#include "windows/EditorCapture.h"

#include "app/AppContext.h"
#include "platform/ProcessStart.h"
#include "util/CommandLine.h"
#include "windows/EditorWindows.h"

QStringList EditorCommand(const QString &editorPath, const QString &filePath,
                          const QStringList &beforePath)
{
    QStringList words = CommandWords(editorPath, QString());
    bool pathPlaced = false;
    for (QString word : beforePath) {
        // Each %f in the word is replaced: with the path "/a b/x.c", "%f:12" becomes "/a
        // b/x.c:12", still one argument.
        if (word.contains(QLatin1String("%f"))) {
            word.replace(QLatin1String("%f"), filePath);
            pathPlaced = true;
        }
        words << word;
    }
    if (!pathPlaced)
        words << filePath;
    return words;
}

QStringList EditorLineArguments(const QString &editorLine, int line, int column)
{
    QStringList words = SplitCommandLine(editorLine);
    for (QString &word : words)
        word.replace(QLatin1String("%l"), QString::number(line))
            .replace(QLatin1String("%c"), QString::number(qMax(column, 1)));
    return words;
}

void EnumEditorWindow(AppContext &ctx, const EditorWindows &windows, quintptr hwnd)
{
    if (ctx.CaptureDone)
        return;
    if (ctx.OpenKind == QLatin1String("c")) {
        const auto entry = ctx.SourceFiles.Item(ctx.OpenKey);
        // The window offered is alive: an entry that holds it (its id given to
        // a new window) takes it again without asking the server.
        if (!entry || (entry->hWnd != hwnd && windows.IsEditorWindow(*entry)))
            return;
        entry->hWnd = hwnd;
        ctx.CaptureDone = true;
    } else if (const auto entry = ctx.OtherFiles.Item(ctx.OpenKey)) {
        // CaptureDone stays false here, so each later window replaces this one and the last listed
        // remains.
        entry->hWnd = hwnd;
    }
}

QString EditorCaption(const QString &title, const QString &fileName)
{
    const QString shown = title.trimmed();
    if (fileName.isEmpty() || shown.contains(fileName))
        return shown;
    if (shown.isEmpty())
        return fileName;
    return fileName + QStringLiteral(" - ") + shown;
}

QPoint SdiEditorPosition(QPoint corner, QSize editorFrame, const QRect &mainFrame)
{
    // With the corner at (0,0) and a main frame of 800x600 there, bottom() is 599 and the editor
    // goes to y = 600.
    if (!QRect(corner, editorFrame).intersects(mainFrame))
        return corner;
    return {corner.x(), mainFrame.bottom() + 1};
}
