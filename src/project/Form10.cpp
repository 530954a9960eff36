/*
 * Lets the user edit the project's title and log settings and stores them on OK. The constructor
 * builds the widgets, connects the signals and only then loads the values, so that ticking the log
 * box during the load also enables the path field and its browse button. OK puts the log path and
 * switch into the shared context and writes them with the title to the project file. Nothing is
 * stored before that, so a cancel has nothing to undo.
 */
#include "project/Form10.h"

#include "app/AppContext.h"
#include "dialogs/DialogSupport.h"
#include "platform/FilePicker.h"
#include "util/PathUtil.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString Main = QStringLiteral("MAIN");
}

Form10::Form10(AppContext &context, QWidget *parent)
    : QDialog(parent, FixedDialogFlags), ctx(context)
{
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("プロジェクト設定"));
    Label1 = Named(new QLabel(QStringLiteral("プロジェクト名"), this), "Label1");
    Text1 = Named(new QLineEdit(this), "Text1");
    Check2 = Named(new QCheckBox(QStringLiteral("ログをファイルに保存する"), this), "Check2");
    txtLogFileName = Named(new QLineEdit(this), "txtLogFileName");
    // Disabled to match the unticked box: toggled is emitted only on a change, so loading a
    // project with logging off never reaches Check2_Click.
    txtLogFileName->setEnabled(false);
    cmdLogFileName = BrowseButton(this, "cmdLogFileName");
    cmdLogFileName->setEnabled(false);
    Command3 = Named(new QPushButton(QStringLiteral("OK"), this), "Command3");
    Command3->setDefault(true);
    Command4 = Named(new QPushButton(QStringLiteral("キャンセル"), this), "Command4");
    Command4->setAutoDefault(false);

    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 2);
    layout->addWidget(Text1, 1, 0, 1, 2);
    layout->addWidget(Check2, 2, 0, 1, 2);
    layout->addWidget(txtLogFileName, 3, 0);
    layout->addWidget(cmdLogFileName, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command3);
    buttons->addWidget(Command4);
    layout->addLayout(buttons, 4, 0, 1, 2);
    txtLogFileName->setMinimumWidth(320);

    connect(Check2, &QCheckBox::toggled, this, &Form10::Check2_Click);
    connect(cmdLogFileName, &QPushButton::clicked, this, &Form10::cmdLogFileName_Click);
    connect(Command3, &QPushButton::clicked, this, &Form10::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form10::reject);
    Form_Load();
    setFixedSize(sizeHint());
}

void Form10::Form_Load()
{
    // The title is read from the project file, while the log path and switch come from the
    // context.
    Text1->setText(ctx.ini.GetIniString(Main, QStringLiteral("PROJECT-NAME"), QString(), ctx.ProjectFile));
    txtLogFileName->setText(ctx.LogFileName);
    Check2->setChecked(ctx.LogEnabled);
}

void Form10::Check2_Click()
{
    txtLogFileName->setEnabled(Check2->isChecked());
    cmdLogFileName->setEnabled(Check2->isChecked());
}

// With no log file named yet (the field empty or the project folder itself),
// the picker proposes one next to the project file, named after it.
QString Form10::ProposedLogFile() const
{
    const QString typed = txtLogFileName->text();
    if (!typed.isEmpty() && !QFileInfo(QDir(ctx.ProjectDir), typed).isDir())
        return typed;
    // A project file /p/demo.qpj proposes /p/demo.log. Only the last suffix is dropped, so
    // demo.v2.qpj gives demo.v2.log.
    return QDir(ctx.ProjectDir).absoluteFilePath(QFileInfo(ctx.ProjectFile).completeBaseName()
                                                 + QStringLiteral(".log"));
}

void Form10::cmdLogFileName_Click()
{
    const QString picked = ctx.picker->FileGet(QStringLiteral("ログファイル(*.*)|*.*"),
                                               QStringLiteral("write"), ProposedLogFile(), this);
    // An empty result keeps the path already in the field.
    if (!picked.isEmpty())
        txtLogFileName->setText(picked);
}

void Form10::Command3_Click()
{
    if (Text1->text().isEmpty())
        return;
    // A name typed without a folder means a file of the project folder, as the
    // project file stores it.
    const QString logFile = txtLogFileName->text();
    // An empty field stays empty, since resolving it would name the project folder itself. With
    // the project in /p, "run.log" becomes /p/run.log, and an absolute path is kept as typed.
    ctx.LogFileName = logFile.isEmpty() ? logFile : QDir(ctx.ProjectDir).absoluteFilePath(logFile);
    ctx.LogEnabled = Check2->isChecked();
    ctx.ini.WriteIniString(Main, QStringLiteral("PROJECT-NAME"), Text1->text(), ctx.ProjectFile);
    ctx.ini.WriteIniString(Main, QStringLiteral("LOGFILE"),
                           PathUtil::MakeRelativePath(ctx.LogFileName, ctx.ProjectDir), ctx.ProjectFile);
    ctx.ini.WriteIniString(Main, QStringLiteral("LOG"),
                           ctx.LogEnabled ? QStringLiteral("True") : QStringLiteral("False"),
                           ctx.ProjectFile);
    accept();
}

void Form10::reject()
{
    // The title field as it now stands decides, not the saved title, so clearing it blocks the
    // cancel button, Escape and the window's close button until something is typed.
    if (!Text1->text().isEmpty())
        QDialog::reject();
}
