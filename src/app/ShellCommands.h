#pragma once

#include "platform/ShellInterface.h"

#include <QString>

#include <optional>

struct AppContext;
class Form1;
class QObject;

// The shell's answers to editors and scripts on the bus (quandelory.Shell): a
// run is a click on the language toolbar, a stop is "中止", an open is a
// double-click in the file list.
class ShellCommands : public ShellActions
{
public:
    explicit ShellCommands(Form1 &form1);

    // Serves quandelory.Shell on busObject, the message window's object on the bus.
    void Serve(QObject *busObject);

    ShellRefusal Run(const QString &key) override;
    void Stop() override;
    ShellRefusal OpenFile(const QString &path) override;

private:
    struct ProjectEntry
    {
        QString key;
        bool inEditor = false; // an other file, opened in the editor
    };
    std::optional<ProjectEntry> FindProjectEntry(const QString &canonicalPath) const;
    static bool EditorStartable(const AppContext &ctx);

    Form1 &form1_;
    bool openQueued_ = false; // an open answered on the bus and not yet begun
};
