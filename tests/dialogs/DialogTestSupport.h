#pragma once

#include "TestFiles.h"

// Shared by the dialog tests: a fresh context whose pickers and message boxes
// answer from scripts, a temporary program folder, and a way to act on a modal
// dialog once it is shown.
#include "app/AppContext.h"
#include "platform/MessageBoxService.h"
#include "platform/ScriptedFilePicker.h"

#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

struct DialogFixture
{
    DialogFixture()
    {
        ctx = std::make_unique<AppContext>();
        ctx->SetServices(&messages);
        ctx->picker = &picker;
        ctx->ExeDir = exeDir.path();
        ctx->SysIniPath = exeDir.filePath(QStringLiteral("quandelory.ini"));
    }

    QString ExePath(const QString &name) const { return exeDir.filePath(name); }

    QTemporaryDir exeDir;
    ScriptedMessageBoxes messages;
    ScriptedFilePicker picker;
    std::unique_ptr<AppContext> ctx;
};


inline QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs act on the dialog of type Dialog as soon as it is the active modal
// window. Queue it before the call that opens the dialog. A dialog that act
// leaves open (a failed check) is closed, so that a failing test cannot hang.
template <typename Dialog>
void WhenShown(std::function<void(Dialog *)> act)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QPointer<Dialog> dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(dialog);
        if (dialog && dialog->isVisible() && QApplication::activeModalWidget() == dialog)
            static_cast<QDialog *>(dialog.data())->done(QDialog::Rejected);
    });
    poll->start();
}

// A folder in which no file can be created, whoever runs the tests (root included).
inline QString UnwritableFolder()
{
    return QStringLiteral("/proc");
}
