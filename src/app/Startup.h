#pragma once

#include <QString>
#include <functional>
#include <memory>

struct AppContext;
class Form1;
class Form2;
class Form3;
class ShellCommands;

// Start-up of the program: settings, the first-run editor choice, the three
// windows in the saved mode, and the project named on the command line.
class Startup
{
public:
    explicit Startup(AppContext &ctx);
    ~Startup();

    // Shows the environment settings dialog modally (replaceable by tests).
    std::function<void()> showEnvironmentDialog;

    // Returns false when the program ends at once: no editor was chosen on the
    // first run. Nothing is written then.
    bool Start(const QString &exeDir, const QString &commandLine);

    Form1 *form1() const { return form1_.get(); }

    // A signal to end (SIGTERM, SIGHUP, SIGINT): a running tool is stopped as
    // "中止" stops it, with its grace period, and then the main window closes as
    // its close box does; every event loop ends, a modal dialog's too.
    void EndOnSignal();
    // A second one: the main window closes now, killing a tool still running,
    // and the program ends with 128 + signal, as if the signal had ended it.
    void EndOnSecondSignal(int signal);

    // The project file named by a command line: the text without one pair of
    // enclosing quotes, when it names an existing file ending in .qpj. A command
    // line that names anything else gets the words that say so instead.
    struct CommandLineProject
    {
        QString path;
        QString refusal; // empty for an empty command line too
    };
    static CommandLineProject ProjectCandidate(const QString &commandLine, const QString &exeDir);

private:
    void ReadProgramSettings();
    bool EnsureEditor();
    void LoadWindows();
    void Close(int exitCode);

    AppContext &ctx;
    // Declared before form1_: the bus interface that uses it goes with the windows.
    std::unique_ptr<ShellCommands> shell_;
    std::unique_ptr<Form1> form1_;
    bool closing_ = false;
};
