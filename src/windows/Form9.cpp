/*
 * Shows a countdown while an editor starts, and ends it on a button, on the time limit or on the
 * caller's check. The constructor starts both the 100 ms tick and the clock, so time runs from
 * construction; each tick redraws the remaining seconds and tests the end conditions. A caller
 * therefore sets its own limit and check after construction but before exec() lets ticks arrive.
 */
#include "windows/Form9.h"

#include "app/AppContext.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

QLabel *AddLabel(QWidget *parent, int index, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Label1_%1").arg(index));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(geometry);
    return label;
}

QPushButton *AddButton(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

} // namespace

Form9::Form9(AppContext &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      ctx_(ctx),
      limitMs_(ctx.EditorWaitMs)
{
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("待ち"));
    setFixedSize(206, 134);
    Label1[0] = AddLabel(this, 0, QStringLiteral("エディター起動待ち中．．．"), {8, 8, 193, 17});
    Label1[1] = AddLabel(this, 1, QStringLiteral("既に起動している場合は[OK]をクリック"), {0, 24, 201, 17});
    Label1[2] = AddLabel(this, 2, QStringLiteral("あと、約○秒待ちます"), {0, 48, 201, 17});
    Command1 = AddButton(this, "Command1", QStringLiteral("OK"), {56, 72, 89, 25});
    Command2 = AddButton(this, "Command2", QStringLiteral("今回の時間を記録する"), {8, 104, 193, 25});
    FitHint();
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Command2, &QPushButton::clicked, this, &Form9::Command2_Click);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Form9::Timer1_Timer);
    Timer1->start();
    waitStart_.start();
}

// The hint is wider than its design width in the Japanese fonts: the dialog
// grows by the difference, the labels with it, and the rest stays centred.
void Form9::FitHint()
{
    QLabel *hint = Label1[1];
    const int extra = hint->sizeHint().width() - hint->width();
    if (extra <= 0)
        return;
    setFixedSize(width() + extra, height());
    // All labels and buttons must exist by now, so the constructor calls this after the last
    // button. With 20 extra pixels the dialog becomes 226 wide, each label gains 20 and each
    // button moves 10 right.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QLabel *>(child))
            child->resize(child->width() + extra, child->height());
        else
            child->move(child->x() + extra / 2, child->y());
    }
}

// Gives 3 for 2500 ms and 0 for -1 ms; plain integer division would turn -1 into 0 and show 1.
QString Form9::CountdownText(qint64 remainingMs)
{
    // Floor toward minus infinity, as the countdown may pass below zero.
    const qint64 seconds = remainingMs >= 0 ? remainingMs / 1000 : -((-remainingMs + 999) / 1000);
    return QStringLiteral("あと、約%1秒待ちます").arg(seconds + 1);
}

void Form9::CountDownFrom(qint64 limitMs)
{
    // The clock is not restarted: time since construction counts against the new limit.
    limitMs_ = limitMs;
    Command2->hide();
}

void Form9::Timer1_Timer()
{
    const qint64 remaining = limitMs_ - waitStart_.elapsed();
    Label1[2]->setText(CountdownText(remaining));
    // The check runs only while time remains; an unset one is skipped, as calling an empty
    // std::function throws.
    if (remaining < 0 || (endCheck_ && endCheck_()))
        accept();
}

void Form9::Command2_Click()
{
    // A value above zero also makes Form1::Open_Editor choose the timed wait for later starts.
    ctx_.EditorWaitMs = static_cast<qint32>(waitStart_.elapsed());
    ctx_.ini.WriteIniString(QStringLiteral("SYSTEM"), QStringLiteral("TIME"),
                            QString::number(ctx_.EditorWaitMs), ctx_.SysIniPath);
    accept();
}
