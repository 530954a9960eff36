/*
 * Lets the user edit the editor command, its line argument and the capture timer. The constructor
 * builds and connects the widgets, then Form_Load fills them, which runs the same change handlers
 * as typing does. The context and the SYSTEM section of the ini file are written only in
 * Command3_Click, once both checks have passed. In the context a wait of 0 means the timer is off,
 * while the ini file keeps length and switch apart.
 */
#include "dialogs/Form4.h"

#include "app/AppContext.h"
#include "dialogs/DialogSupport.h"
#include "platform/FilePicker.h"
#include "platform/MessageBoxService.h"
#include "util/PathUtil.h"
#include "windows/EditorLineForms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

const QString System = QStringLiteral("SYSTEM");
const QString DefaultTime = QStringLiteral("20000");

// Blanks around the number are allowed, and the whole rest must be a decimal that fits 32 bits: "
// 500 " gives 500, while "", "1.5" and "3000000000" give nothing. Zero and negative numbers pass.
// The flag is needed because toInt returns 0 on failure too.
std::optional<qint32> ToInt32(const QString &text)
{
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

} // namespace

Form4::Form4(AppContext &context, QWidget *parent)
    : QDialog(parent, FixedDialogFlags), ctx(context)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("環境設定"));

    Label1 = Named(new QLabel(QStringLiteral("使用エディター"), this), "Label1");
    Text1 = Named(new QLineEdit(this), "Text1");
    Command1 = BrowseButton(this, "Command1");
    Label2 = Named(new QLabel(QStringLiteral("行番号の指定"), this), "Label2");
    Text2 = Named(new QLineEdit(this), "Text2");
    Text2->setToolTip(QStringLiteral("エラー行を開くときにファイル名の前に渡す引数 (%l: 行, %c: 桁)"));
    Check1 = Named(new QCheckBox(QStringLiteral("エディター捕獲にタイマーを使う"), this), "Check1");
    Text3 = Named(new QLineEdit(DefaultTime, this), "Text3");
    Text3->setAlignment(Qt::AlignRight);
    // Matches the unticked Check1. Toggled fires only on a change, so loading a timer that is off
    // would not disable the field.
    Text3->setEnabled(false);
    Label3 = Named(new QLabel(QStringLiteral("ms"), this), "Label3");
    Label3->setEnabled(false);
    Command3 = Named(new QPushButton(QStringLiteral("OK"), this), "Command3");
    Command3->setDefault(true);
    Command4 = Named(new QPushButton(QStringLiteral("キャンセル"), this), "Command4");
    // With autoDefault on, Enter would press this button while it has the focus; now it goes to
    // OK.
    Command4->setAutoDefault(false);

    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 3);
    layout->addWidget(Text1, 1, 0, 1, 2);
    layout->addWidget(Command1, 1, 2);
    auto *lineArgument = new QHBoxLayout;
    lineArgument->addWidget(Label2);
    lineArgument->addWidget(Text2);
    layout->addLayout(lineArgument, 2, 0, 1, 3);
    layout->addWidget(Check1, 3, 0);
    auto *timer = new QHBoxLayout;
    timer->addWidget(Text3);
    timer->addWidget(Label3);
    layout->addLayout(timer, 3, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command3);
    buttons->addWidget(Command4);
    buttons->addStretch();
    layout->addLayout(buttons, 4, 0, 1, 3);
    // Integer division: the command field is at least 249 pixels wide, and the time field below at
    // most 49 + 20 = 69.
    Text1->setMinimumWidth(3735 / 15);
    Text3->setMaximumWidth(735 / 15 + 20);

    connect(Text1, &QLineEdit::textChanged, this, &Form4::Text1_Change);
    connect(Check1, &QCheckBox::toggled, this, &Form4::Check1_Click);
    connect(Command1, &QPushButton::clicked, this, &Form4::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &Form4::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &QDialog::reject);

    // Runs after the connections, because ticking Check1 in there must reach Check1_Click to
    // enable the time field.
    Form_Load();
    setFixedSize(sizeHint());
}

void Form4::Form_Load()
{
    Text1->setText(ctx.EditorPath);
    // Has to follow Text1: filling that field runs Text1_Change, which puts a known editor's own
    // form here, and the saved form must win.
    Text2->setText(ctx.EditorLine);
    const std::optional<KnownEditor> editor = RecogniseEditor(ctx.EditorPath);
    // Counts the saved editor as already proposed for, so that editing its command leaves the
    // saved form alone. An unknown editor leaves this empty, and the first known one then proposes
    // its form.
    proposedFor_ = editor ? editor->family : QString();
    // Read from the ini file because EditorWaitMs is 0 while the timer is off and no longer holds
    // the length.
    const QString time =
        ctx.ini.GetIniString(System, QStringLiteral("TIME"), DefaultTime, ctx.SysIniPath);
    // A hand-edited TIME that is no number shows the default length.
    Text3->setText(ToInt32(time) ? time : DefaultTime);
    Check1->setChecked(ctx.EditorWaitMs > 0);
}

// An editor the shell knows brings its own "行番号の指定". Only a change to another
// known editor proposes one: the user's own form for this editor stays while the
// command is edited around it.
void Form4::Text1_Change()
{
    const std::optional<KnownEditor> editor = RecogniseEditor(Text1->text());
    // Half-typed text that names no known editor leaves proposedFor_ as it is, so passing through
    // it and back to the same family proposes nothing.
    if (!editor || editor->family == proposedFor_)
        return;
    proposedFor_ = editor->family;
    Text2->setText(editor->lineForm);
}

void Form4::Check1_Click()
{
    Text3->setEnabled(Check1->isChecked());
    Label3->setEnabled(Check1->isChecked());
}

// The picked file replaces the whole command, arguments included. Quotes are stripped for the
// picker since this method may have added them: /opt/my ed/run is entered in quotes, /usr/bin/vi
// without. Setting the text also runs Text1_Change, so a known editor brings its line form along.
void Form4::Command1_Click()
{
    // Executables carry no extension here: every file is offered.
    const QString picked = ctx.picker->FileGet(QStringLiteral("実行ファイル(*)|*"),
                                               QStringLiteral("OPEN"),
                                               PathUtil::StripQuotes(Text1->text()), this);
    if (picked.isEmpty())
        return;
    // The editor command is split at blanks: a path holding one must stay one word.
    Text1->setText(picked.contains(u' ') ? u'"' + picked + u'"' : picked);
}

// Both checks come before the first write, so a refused entry leaves context and ini file
// untouched and the dialog open.
void Form4::Command3_Click()
{
    if (Text1->text().trimmed().isEmpty()) {
        ctx.messages->Show(MsgIcon::Warning, MsgButtons::Ok, QString(),
                           QStringLiteral("使用エディターを入力して下さい (例: xterm -e vi)"));
        Text1->setFocus();
        return;
    }
    // Checked even with the timer off, because TIME is stored either way.
    const std::optional<qint32> time = ToInt32(Text3->text());
    if (!time) {
        ctx.messages->Show(MsgIcon::Error, MsgButtons::Ok, QString(),
                           QStringLiteral("タイマーの時間はミリ秒の整数で入力して下さい"));
        // A disabled field cannot take the focus, so with the timer off only the message appears.
        if (Text3->isEnabled())
            Text3->setFocus();
        return;
    }
    const bool timerOn = Check1->isChecked();
    ctx.EditorPath = Text1->text();
    ctx.EditorWaitMs = *time;
    ctx.ini.WriteIniString(System, QStringLiteral("EDITOR"), ctx.EditorPath, ctx.SysIniPath);
    ctx.ini.WriteIniString(System, QStringLiteral("TIME"), QString::number(*time), ctx.SysIniPath);
    ctx.ini.WriteIniString(System, QStringLiteral("TIME_OO"), timerOn ? QStringLiteral("1") : QStringLiteral("0"),
                           ctx.SysIniPath);
    ctx.EditorLine = Text2->text().trimmed();
    ctx.ini.WriteIniString(System, QStringLiteral("EDITORLINE"), ctx.EditorLine, ctx.SysIniPath);
    // The switch follows the trimmed text: blanks alone are stored as an empty form with 0.
    ctx.ini.WriteIniString(System, QStringLiteral("EDITORLINE_OO"),
                           ctx.EditorLine.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"), ctx.SysIniPath);
    // With 20000 entered and the box unticked, the context gets 0 while the file holds TIME=20000
    // and TIME_OO=0, so the next opening still shows 20000.
    ctx.EditorWaitMs = timerOn ? *time : 0;
    accept();
}
