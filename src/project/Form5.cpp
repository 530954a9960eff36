/*
 * Asks for a location, a file name and a title and creates the project file from them. Typing the
 * name also rewrites the last part of the location, so by default the project gets a folder of its
 * own name, while browsing afterwards replaces the whole location with the chosen folder. The
 * context takes the new project only once the file has been created, just before the dialog
 * accepts.
 */
#include "project/Form5.h"

#include "app/AppContext.h"
#include "dialogs/DialogSupport.h"
#include "platform/FilePicker.h"
#include "platform/MessageBoxService.h"
#include "project/NewProject.h"
#include "util/PathUtil.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Form5::Form5(AppContext &context, QWidget *parent)
    : QDialog(parent, FixedDialogFlags), ctx(context)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("新規プロジェクトの作成"));
    Label1 = Named(new QLabel(QStringLiteral("プロジェクトの保存場所"), this), "Label1");
    Text1 = Named(new QLineEdit(this), "Text1");
    Command1 = BrowseButton(this, "Command1");
    Label2_0 = Named(new QLabel(QStringLiteral("プロジェクト名(英数字８文字まで)"), this), "Label2_0");
    Text2 = Named(new QLineEdit(this), "Text2");
    Label3 = Named(new QLabel(QStringLiteral(".qpj"), this), "Label3");
    Label2_1 = Named(new QLabel(QStringLiteral("プロジェクト名"), this), "Label2_1");
    Text3 = Named(new QLineEdit(this), "Text3");
    Check1 = Named(new QCheckBox(QStringLiteral("helloを元に作成する"), this), "Check1");
    Check1->setEnabled(false);
    Command2 = Named(new QPushButton(QStringLiteral("作成"), this), "Command2");
    Command2->setDefault(true);
    Command3 = Named(new QPushButton(QStringLiteral("キャンセル"), this), "Command3");
    Command3->setAutoDefault(false);

    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 2);
    layout->addWidget(Text1, 1, 0);
    layout->addWidget(Command1, 1, 1);
    layout->addWidget(Label2_0, 2, 0, 1, 2);
    layout->addWidget(Text2, 3, 0);
    layout->addWidget(Label3, 3, 1);
    layout->addWidget(Label2_1, 4, 0, 1, 2);
    layout->addWidget(Text3, 5, 0, 1, 2);
    layout->addWidget(Check1, 6, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    layout->addLayout(buttons, 7, 0, 1, 2);
    Text1->setMinimumWidth(320);

    connect(Text2, &QLineEdit::textChanged, this, &Form5::Text2_Change);
    connect(Command1, &QPushButton::clicked, this, &Form5::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form5::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint());
}

// Everything after the last slash is replaced at each change: "/home/u/de" with the name now "dem"
// becomes "/home/u/dem". Without a slash lastIndexOf gives -1, the kept part is empty and the
// location becomes the name alone.
void Form5::Text2_Change()
{
    const QString location = Text1->text();
    Text1->setText(location.left(location.lastIndexOf(u'/') + 1) + Text2->text());
}

void Form5::Command1_Click()
{
    const QString folder = ctx.picker->BrowseFolder(
        this, QStringLiteral("保存先フォルダを指定して下さい"), Text1->text());
    // The closing separator makes a later change of the name append to this folder instead of
    // replacing its last part.
    if (!folder.isEmpty())
        Text1->setText(PathUtil::AddBackslash(folder));
}

// Location "/home/u/demo" and name "demo" give /home/u/demo/demo.qpj; location "/home/u/" gives
// /home/u/demo.qpj. Both fields must be filled, while an empty title is passed on as it is.
void Form5::Command2_Click()
{
    if (Text1->text().isEmpty() || Text2->text().isEmpty())
        return;
    // Both buttons stay off while the file is made and come back only after a failure, as success
    // closes the dialog.
    SetButtonsEnabled(false);
    // A location ending in its separator gives a doubled one, which means the
    // chosen folder itself; a bare name lies in the current folder.
    const QString projectFile = QDir::cleanPath(
        QFileInfo(Text1->text() + u'/' + Text2->text() + QStringLiteral(".qpj")).absoluteFilePath());
    const QString templatePath = PathUtil::AddBackslash(ctx.ExeDir) + QStringLiteral("default.dat");
    const QString failure =
        CreateProjectFile(ctx.ini, templatePath, projectFile, Text3->text(), ctx.LangFile);
    // An empty text means success. On failure the message is shown and the dialog stays open with
    // its fields and the context unchanged, so the user can correct them and try again.
    if (!failure.isEmpty()) {
        ctx.messages->Show(MsgIcon::Error, MsgButtons::Ok, QString(), failure);
        SetButtonsEnabled(true);
        return;
    }
    // File and folder are set together, from the same cleaned absolute path, so they always agree
    // when the dialog accepts.
    ctx.ProjectFile = projectFile;
    ctx.ProjectDir = PathUtil::SplitPath(projectFile).value(0);
    accept();
}

void Form5::SetButtonsEnabled(bool enabled)
{
    Command2->setEnabled(enabled);
    Command3->setEnabled(enabled);
}
