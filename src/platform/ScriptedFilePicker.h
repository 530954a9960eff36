#pragma once

#include "platform/FilePicker.h"

#include <QStringList>
#include <QVector>

// Records every call and answers from a queue (an empty answer, a cancel, when
// the queue is empty).
class ScriptedFilePicker : public FilePicker
{
public:
    struct Call
    {
        enum Kind { File, Folder } kind;
        QString filter;   // FileGet
        QString iomode;   // FileGet
        QString fileName; // FileGet: the initial name
        QString title;    // BrowseFolder
        QString initialFolder; // BrowseFolder
        QWidget *owner;
    };

    QString FileGet(const QString &filter, const QString &iomode, const QString &fileName,
                    QWidget *owner) override
    {
        calls.append({Call::File, filter, iomode, fileName, {}, {}, owner});
        return NextAnswer();
    }

    QString BrowseFolder(QWidget *owner, const QString &title,
                         const QString &initialFolder) override
    {
        calls.append({Call::Folder, {}, {}, {}, title, initialFolder, owner});
        return NextAnswer();
    }

    QVector<Call> calls;
    QStringList answers;

private:
    QString NextAnswer() { return answers.isEmpty() ? QString() : answers.takeFirst(); }
};
