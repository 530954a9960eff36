// Procedures of the main window that are not built yet. Each one moves to the
// file of its subsystem when it is implemented; this file then goes away.
#include "windows/Form1.h"

void Form1::Open_Project() {}
void Form1::Open_Project2() {}
void Form1::Save_Project() {}
void Form1::Add_File_List(const QString &, int) {}
void Form1::SetTitle2() {}
void Form1::Exec_Toolbar(const QString &) {}
void Form1::Open_Editor(const QString &) {}
void Form1::Get_hWnd() {}
void Form1::Open_File() {}
void Form1::WndModeChg(int) {}
void Form1::RefWindow() {}
void Form1::Form_Resize() {}
void Form1::AdjustMainWindowHeight_CoolbarHeight() {}
void Form1::chg_ToolbarStr(int, bool) {}
void Form1::Add_File() {}
void Form1::NewFileOpen() {}
void Form1::Del_File() {}
