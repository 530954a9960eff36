#pragma once

#include "platform/ShellInterface.h"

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
    // Opens the project entry of the file; false when the file is not in the project.
    bool OpenProjectEntry(const QString &canonicalPath);

    Form1 &form1_;
};
