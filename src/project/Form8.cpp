#include "project/Form8.h"

#include "app/AppContext.h"
#include "dialogs/DialogSupport.h"
#include "platform/MessageBoxService.h"
#include "util/PathUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString InvalidName() { return QStringLiteral("ファイル名が無効です"); }

// Why a file could not be created, told by what is there: a folder that is
// missing or cannot be written is named as such, the name is not blamed for it.
QString CreateFailure(const QString &path)
{
    const QFileInfo file(path);
    if (file.isDir() || file.fileName().isEmpty())
        return InvalidName();
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("フォルダー %1 がありません").arg(QDir::toNativeSeparators(folder.filePath()));
    if (file.exists())
        return QStringLiteral("%1 に書き込めません").arg(QDir::toNativeSeparators(file.filePath()));
    return QStringLiteral("フォルダー %1 に書き込めないため、ファイルを作成できません")
        .arg(QDir::toNativeSeparators(folder.filePath()));
}

} // namespace

Form8::Form8(AppContext &context, QWidget *parent)
    : QDialog(parent, FixedDialogFlags), ctx(context)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("新規作成"));
    Label1 = Named(new QLabel(QStringLiteral("ファイル名"), this), "Label1");
    Text1 = Named(new QLineEdit(this), "Text1");
    Command1 = Named(new QPushButton(QStringLiteral("作成"), this), "Command1");
    Command1->setDefault(true);
    Command2 = Named(new QPushButton(QStringLiteral("キャンセル"), this), "Command2");
    Command2->setAutoDefault(false);

    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(Text1, 1, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons, 2, 0);
    Text1->setMinimumWidth(360);

    connect(Command1, &QPushButton::clicked, this, &Form8::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);

    Text1->setText(PathUtil::AddBackslash(ctx.ProjectDir));
    Text1->setCursorPosition(Text1->text().size());
    setFixedSize(sizeHint());
}

void Form8::Command1_Click()
{
    // A relative name means a file of the project folder.
    const QString name = Text1->text();
    const QString path = QDir(ctx.ProjectDir).absoluteFilePath(name);
    if (!name.isEmpty() && !MayEmpty(path))
        return;
    QFile file(path);
    if (name.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ctx.messages->Show(MsgIcon::Error, MsgButtons::Ok, QString(),
                           name.isEmpty() ? InvalidName() : CreateFailure(path));
        return;
    }
    file.close();
    ctx.NewFN = path;
    accept();
}

// Creating a file under the name of an existing one empties it: the user says so first.
bool Form8::MayEmpty(const QString &path)
{
    const QFileInfo existing(path);
    if (!existing.isFile() || existing.size() == 0)
        return true;
    return ctx.messages->Show(MsgIcon::Question, MsgButtons::YesNoDefaultNo, QString(),
                              QStringLiteral("このファイルは既に存在します。内容を消去してプロジェクトに追加します")
                                  + QStringLiteral("\r\nよろしいですか？"))
           == MsgResult::Yes;
}
