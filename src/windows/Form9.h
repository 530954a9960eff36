#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include <functional>

struct AppContext;
class QLabel;
class QPushButton;
class QTimer;

// The wait dialog: counts EditorWaitMs down while the editor starts. "OK" ends
// the wait early; "今回の時間を記録する" ends it and keeps the time waited so far
// as the new waiting time. The wait also ends at the first tick at which
// EndWhen's check gives true (the editor has ended, or showed its window).
class Form9 : public QDialog
{
    Q_OBJECT
public:
    explicit Form9(AppContext &ctx, QWidget *parent = nullptr);

    void EndWhen(std::function<bool()> done) { endCheck_ = std::move(done); }
    // Counts limitMs down instead of EditorWaitMs, for the wait without the
    // capture timer; that wait has no time to keep ("今回の時間を記録する" hidden).
    void CountDownFrom(qint64 limitMs);

    // "あと、約N秒待ちます" with N = floor(remaining / 1000) + 1.
    static QString CountdownText(qint64 remainingMs);

    QLabel *Label1[3] = {};
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QTimer *Timer1 = nullptr;

private:
    void FitHint();
    void Timer1_Timer();
    void Command2_Click();

    AppContext &ctx_;
    QElapsedTimer waitStart_;
    qint64 limitMs_;
    std::function<bool()> endCheck_;
};
