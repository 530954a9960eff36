#pragma once

#include "project/FileHead.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the rest of the program does with a captured editor window (an X11 window
// id as recorded in clsFileHead::hWnd). Implemented by the editor host; tests may
// use a recording implementation.
class EditorWindows
{
public:
    virtual ~EditorWindows() = default;
    // True while the file's window exists and belongs to the editor started
    // for the file: X gives a closed window's id to the next window made.
    virtual bool IsEditorWindow(const clsFileHead &file) const = 0;
    // MDI: the window goes into the editor pane as a sub-window (a window that
    // is gone is left alone).
    virtual void TakeIntoPane(quintptr hWnd) = 0;
    // SDI: the window goes back to the desktop as a normal top-level window.
    virtual void GiveBackToDesktop(quintptr hWnd) = 0;
    // Restores (un-minimizes) and raises the window, wherever it lives.
    virtual void RestoreAndRaise(quintptr hWnd) = 0;
    // Raises the window without restoring it.
    virtual void Raise(quintptr hWnd) = 0;
    // Sends one polite close request (WM_DELETE_WINDOW); an editor that would
    // end a program on its terminal unasked goes to the desktop instead, open.
    virtual void RequestClose(quintptr hWnd) = 0;
};

// Windows whose ids are in `live` exist; every move, restore, raise and close
// request is recorded as "<verb> <id>" (take, give, restore, raise, close), and
// every window asked about in `asked`.
class RecordingEditorWindows : public EditorWindows
{
public:
    bool IsEditorWindow(const clsFileHead &file) const override
    {
        asked.append(file.hWnd);
        return live.contains(file.hWnd);
    }
    void TakeIntoPane(quintptr hWnd) override { Record("take", hWnd); }
    void GiveBackToDesktop(quintptr hWnd) override { Record("give", hWnd); }
    void RestoreAndRaise(quintptr hWnd) override { Record("restore", hWnd); }
    void Raise(quintptr hWnd) override { Record("raise", hWnd); }
    void RequestClose(quintptr hWnd) override { Record("close", hWnd); }

    QSet<quintptr> live;
    QStringList calls;
    mutable QList<quintptr> asked;

private:
    void Record(const char *verb, quintptr hWnd)
    {
        calls.append(QString::fromLatin1(verb) + u' ' + QString::number(hWnd));
    }
};
