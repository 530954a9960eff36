#pragma once

class Form1;

// Connects the main window's menu entries that open dialogs: new and open
// project, adding and releasing files, both settings dialogs and the version
// dialog. Called once at start-up.
void ConnectDialogMenus(Form1 &form1);

// The File menu's "新規プロジェクト(&N)" and "プロジェクトを開く(&O)...".
void NewProject(Form1 &form1);
void OpenProject(Form1 &form1);
