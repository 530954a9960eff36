#pragma once

#include "platform/FilePicker.h"

#include <QStringList>

// The pickers on Qt's own dialogs. The file dialog is Qt's widget dialog, so that
// an open accepts a name that does not exist and a save never asks before an
// existing file is chosen.
class QtFilePicker : public FilePicker
{
public:
    QString FileGet(const QString &filter, const QString &iomode, const QString &fileName,
                    QWidget *owner) override;
    QString BrowseFolder(QWidget *owner, const QString &title,
                         const QString &initialFolder) override;
};

// "desc|pat;pat|desc|pat" as QFileDialog name filters ("desc (pat pat)").
// A description that already shows its patterns in parentheses is not repeated;
// "*.*" means every file; a pattern holding a blank cannot be expressed and is left out.
QStringList ToQtNameFilters(const QString &filter);
