#pragma once
// A fresh home with the skin and a database, and the program's main window of type `Window`
// opened on it (telephone, call thread and notifier absent).
#include "DataFixture.h"
#include "Wait.h"
#include "app/ProgramMainWnd.h"
#include "controls/HintBalloon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <memory>

inline void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + "/" + name, to + "/" + name);
}

// Acts on the first shown window of type T once it appears, also inside a modal loop that the
// test's call runs.
template <class T>
void WhenShown(std::function<void(T*)> act)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<T*>(w); shown && shown->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(shown);
                return;
            }
        }
    });
    timer->start();
}

template <class Window>
class ProgramWindowTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        CopyFolder(QStringLiteral(VELMORA_BUILD_HOME "/Skin"), home->path("Skin"));
        theApp.m_usb = nullptr;
        theApp.m_nCallThreadId = 0;
        theApp.m_dwNotifyThreadId = 0;
        theApp.m_fStatusWindow = 0;
        theApp.m_nModel = 1;
        theApp.m_nLanguage = 18;
        theApp.m_strToday = QStringLiteral("20261218");
        g_env.m_line.m_chStatusP = 'p';
        g_env.m_line.m_chStatusS = 's';
    }
    void TearDown() override
    {
        window.reset();
        g_hint.DestroyWindow();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(theApp.m_pSearchFrame.load(), nullptr);
        DataTest::TearDown();
    }
    void Open()
    {
        window = std::make_unique<Window>();
        window->Create();
        window->show();
        ASSERT_TRUE(velmora::test::PumpUntil([&] { return window->m_dialCombo.lineEdit()->maxLength() == 100; }, 5000));
    }
    std::unique_ptr<Window> window;
};
