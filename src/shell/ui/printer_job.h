#pragma once
// Printer work from a screen: `work` runs on the shared printer job queue (one worker, jobs in
// order, platform/job_queue.h); `done` then runs on the user-interface thread with work's
// result, unless `context` was destroyed meanwhile. Never block in `done` waiting for work.
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/job_queue.h"

namespace orbidex {

template <class Work, class Done>
void RunPrinterJob(QObject* context, Work work, Done done) {
    QPointer<QObject> guard(context);
    PrinterJobs().Post([guard, work = std::move(work), done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [guard, done = std::move(done)]() mutable {
                    if (guard) done();
                },
                Qt::QueuedConnection);
        } else {
            auto result = std::make_shared<std::invoke_result_t<Work&>>(work());
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [guard, done = std::move(done), result]() mutable {
                    if (guard) done(std::move(*result));
                },
                Qt::QueuedConnection);
        }
    });
}

// Runs `fn` on the user-interface thread and waits for it (a worker asking the operator).
template <class Fn>
auto CallOnUiThread(Fn fn) -> std::invoke_result_t<Fn&> {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return fn();
    if constexpr (std::is_void_v<std::invoke_result_t<Fn&>>) {
        QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
    } else {
        std::invoke_result_t<Fn&> result{};
        QMetaObject::invokeMethod(app, [&] { result = fn(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

}  // namespace orbidex
