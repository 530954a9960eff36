/*
 * Numbers the main thread's event-loop passes: the first Current call of a pass queues one functor
 * that raises the counter when the pass ends. StartNew raises it directly, so a pass end already
 * queued raises it again and numbers may skip.
 */
#include "util/EventLoopPass.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace {
quint64 passNumber = 1;
QPointer<QCoreApplication> passEndQueuedOn;
} // namespace

quint64 EventLoopPass::Current()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || app->thread()->loopLevel() == 0)
        return 0;
    if (passEndQueuedOn != app) {
        passEndQueuedOn = app;
        // Posted, not timed: whatever is posted later in this pass comes after it.
        QMetaObject::invokeMethod(
            app, [] {
                passEndQueuedOn = nullptr;
                ++passNumber;
            },
            Qt::QueuedConnection);
    }
    return passNumber;
}

void EventLoopPass::StartNew()
{
    ++passNumber;
}
