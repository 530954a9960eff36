#pragma once

#include <QObject>

class EditorHost;
class Form1;

// The open editors in the menu "ウィンドウ(&W)", built each time it opens: in
// MDI mode the editors in the pane, in SDI mode those on the desktop, in the
// order of the file list, the active one checked. Choosing one activates it.
// The pane's arrangement commands act in MDI mode only.
class EditorWindowMenu : public QObject
{
    Q_OBJECT
public:
    EditorWindowMenu(Form1 &form1, EditorHost &host);

private:
    void Rebuild();
    QList<quintptr> OpenEditors() const;

    Form1 &form1_;
    EditorHost &host_;
};
