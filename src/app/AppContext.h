#pragma once

#include "lang/ToolBarCmd.h"
#include "project/FileHead.h"
#include "store/ProfileStore.h"

#include <QString>

class MessageBoxService;
class FilePicker;
class DesktopServices;
class DesktopNotifications;
class MessageLog;
class WindowPlacementService;

// The record of the last program started without capture (the editor included).
struct ProcInfo
{
    qint64 pid = 0; // 0 when nothing was started or the start failed
};

// Shared state of one run: program state, the open project and the services
// that reach the user. Tests build a fresh one.
struct AppContext
{
    // Services (owned elsewhere; set up by the program or by a test).
    MessageBoxService *messages = nullptr;
    FilePicker *picker = nullptr;
    DesktopServices *desktop = nullptr;
    DesktopNotifications *notifications = nullptr; // null: none are shown
    MessageLog *messageLog = nullptr; // PutMessage prints here (set up by the message window)
    WindowPlacementService *placements = nullptr; // null: the Qt implementation

    ProfileStore ini;

    // Program state
    QString ExeDir;     // the executable's folder, no trailing separator
    QString UserDir;    // the user's config folder when ExeDir cannot be written, else ""
    QString SysIniPath; // quandelory.ini in ExeDir, or in UserDir when there is one
    QString EditorPath;
    // "EDITORLINE": the words given before the path when the editor opens a file
    // at a line (%l the line, %c the column, %f the path); empty: no line is given.
    QString EditorLine = QStringLiteral("+%l");
    qint32 EditorWaitMs = 0;
    bool AppClosing = false;
    qint16 WndMode = 0; // 1 MDI, 2 SDI
    ProcInfo procInfo;

    // Project state
    QString ProjectFile;
    QString ProjectDir;
    QString LangFile;
    QString LangName;
    QString LogFileName;
    bool LogEnabled = false;
    uC_FileHead SourceFiles;
    uC_FileHead OtherFiles;
    qint16 SourceCount = 0;
    qint16 OtherCount = 0;
    uC_ToolBarCmd ToolBarCmds;

    // The open in progress
    QString OpenKind; // "c", "o" or ""
    QString OpenKey;
    qint16 OpenBusy = 0;
    bool EditorOnly = false;
    bool CaptureDone = false;
    QString NewFN;

    void SetServices(MessageBoxService *m)
    {
        messages = m;
        ini.SetMessageBoxService(m);
    }
};
