#include "platform/secret/KeyStore.h"

#include "platform/msg/HandOver.h"

#include <QCoreApplication>
#include <QThread>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace vl::secret::service {

namespace {

// A locked keyring asks its user for the password first; no one waits longer than this.
constexpr auto kAnswerTime = std::chrono::seconds(30);

QString serviceName() { return QStringLiteral("Velmora Desk"); }
QString keyName() { return QStringLiteral("protection key"); }

std::mutex g_threadLock;
QThread* g_thread = nullptr;

// Runs when the application object goes: the jobs' thread ends before the libraries do.
void stopJobThread()
{
    std::lock_guard<std::mutex> guard(g_threadLock);
    if (!g_thread)
        return;
    g_thread->quit();
    g_thread->wait();
    delete g_thread;
    g_thread = nullptr;
}

// The jobs need an event loop; callers come from any thread, so one thread of ours runs them.
QThread* jobThread()
{
    if (!QCoreApplication::instance())
        return nullptr;
    std::lock_guard<std::mutex> guard(g_threadLock);
    if (!g_thread) {
        g_thread = new QThread;
        g_thread->setObjectName(QStringLiteral("velmora-keychain"));
        g_thread->start();
        qAddPostRoutine(stopJobThread);
    }
    return g_thread;
}

struct Answer {
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
    QByteArray data;
};

// Runs the job `make` gives on the jobs' thread; false when no answer came in time.
bool run(std::function<QKeychain::Job*()> make, Answer* out)
{
    QThread* thread = jobThread();
    if (!thread)
        return false;
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answer = promise->get_future();
    auto* context = new QObject;
    context->moveToThread(thread);
    vl::HandOver(promise.get());
    QMetaObject::invokeMethod(
        context,
        [promise, make, context] {
            vl::TakeOver(promise.get());
            QKeychain::Job* job = make();
            job->setAutoDelete(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* done) {
                Answer a;
                a.error = done->error();
                a.text = done->errorString();
                if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
                    a.data = read->binaryData();
                promise->set_value(std::move(a));
                done->deleteLater();
            });
            job->start();
            context->deleteLater();
        },
        Qt::QueuedConnection);
    if (answer.wait_for(kAnswerTime) != std::future_status::ready) {
        qWarning("the desktop's Secret Service did not answer in time; the key file is used");
        return false;
    }
    *out = answer.get();
    return true;
}

}   // namespace

Result ReadKey(QByteArray* key)
{
    Answer a;
    if (!run([] {
            auto* job = new QKeychain::ReadPasswordJob(serviceName());
            job->setKey(keyName());
            return job;
        },
             &a))
        return Result::Unavailable;
    if (a.error == QKeychain::EntryNotFound)
        return Result::Missing;
    if (a.error != QKeychain::NoError)
        return Result::Unavailable;
    *key = a.data;
    a.data.fill('\0');
    return Result::Ok;
}

bool WriteKey(const QByteArray& key)
{
    Answer a;
    const bool answered = run([key] {
        auto* job = new QKeychain::WritePasswordJob(serviceName());
        job->setKey(keyName());
        job->setBinaryData(key);
        return job;
    },
                              &a);
    if (answered && a.error != QKeychain::NoError)
        qWarning("the desktop's Secret Service does not keep the protection key: %s", qPrintable(a.text));
    return answered && a.error == QKeychain::NoError;
}

}   // namespace vl::secret::service
