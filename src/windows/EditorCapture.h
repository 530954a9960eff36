#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

struct AppContext;
class EditorWindows;

// The editor's command: the words of editorPath (CommandWords), then beforePath, then the file's
// path as one argument (blanks in the path never split it). A word of beforePath holding %f
// takes the path there instead (an editor that wants "path:line"), and none follows.
QStringList EditorCommand(const QString &editorPath, const QString &filePath,
                          const QStringList &beforePath = {});

// The words of editorLine, each one argument, with %l the line and %c the
// column (1 when the tool named none); %f is left for EditorCommand.
QStringList EditorLineArguments(const QString &editorLine, int line, int column);

// The capture rule, applied to each of the editor's unowned top-level windows in
// the order they are listed: a source file ("c") takes the first window, unless
// its entry already holds a live window; an other file ("o") takes the last.
void EnumEditorWindow(AppContext &ctx, const EditorWindows &windows, quintptr hwnd);

// The caption of an editor's sub-window or menu item: the editor's own title,
// with the file's name in front when the title does not name the file.
QString EditorCaption(const QString &title, const QString &fileName);

// Where a new editor window goes in SDI mode: the screen's corner, unless its
// frame there would cover the main window's frame; then just below that.
QPoint SdiEditorPosition(QPoint corner, QSize editorFrame, const QRect &mainFrame);
