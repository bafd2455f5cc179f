#pragma once
// Drives whole answering-machine and outbound calls through the handler with the fakes: prompt
// ends, recording ends, timer ticks on the manual clock and the messages the handler posts to
// itself, delivered in order; and reads the database the way a user's tool would.
#include "CallThreadFixture.h"
#include "platform/strings/StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include <QFile>

namespace calltest {

class CallFlowTest : public DatabaseCallTest {
protected:
    void SetUp() override
    {
        DatabaseCallTest::SetUp();
        device.dataResult = 1;   // the telephone takes the dial frames
        g_env.m_ars.strPasswd = QStringLiteral("7394");
        g_env.m_ars.nGreetingFile = 0;
        g_env.m_ars.strGreetingFile[0] = home->path("GreetingWave/Greeting_1.wav");
        g_env.m_strCallbackMethod = QStringLiteral("CALLBACK_WINDOW");
        QDir().mkpath(home->path("VoiceMail"));
    }

    // The prompt that plays has ended.
    void promptEnds()
    {
        ASSERT_TRUE(player.playing) << "nothing plays";
        player.playing = false;
        call->OnPlayEnd();
    }
    // Every message the handler posted to its own thread, in order, with what they post in turn.
    void deliver()
    {
        for (int guard = 0; guard < 50; ++guard) {
            auto it = std::find_if(poster.posts.begin(), poster.posts.end(), [](const Post& p) { return !p.toNotifier; });
            if (it == poster.posts.end())
                return;
            const Post p = *it;
            poster.posts.erase(it);
            call->OnThreadMessage(p.message, p.wParam);
        }
        FAIL() << "the handler keeps posting";
    }
    bool notified(UINT message) const
    {
        return std::any_of(poster.posts.begin(), poster.posts.end(),
                           [&](const Post& p) { return p.toNotifier && p.message == message; });
    }
    // Ticks of a timer, one second apart, while it is set; returns how many ticked.
    int tick(UINT id, int most, std::uint32_t ms = 1000)
    {
        int n = 0;
        while (n < most && timers.IsTimerSet(id)) {
            clock.advance(ms);
            call->OnTimer(id);
            ++n;
        }
        return n;
    }
    // Keys reported during a touch-tone wait, then its timer ticks until the wait ends.
    void keys(const QString& keys, UINT timer)
    {
        g_env.m_line.strDigits.update([&](QString& s) { s += keys; });
        ASSERT_TRUE(timers.IsTimerSet(timer)) << timer;
        tick(timer, 20);
        deliver();
    }
    // The answering machine takes an unanswered call.
    void answer()
    {
        g_env.m_line.nLineState = LINE_ARS;
        g_env.m_line.nSubState = 2999;
        call->OnThreadMessage(TM_CALL_STEP, 2);
    }
    // Greeting and menu, then a menu key.
    void toMenuKey(const QString& key)
    {
        answer();
        promptEnds();   // greeting
        EXPECT_EQ(player.lastNames(), QStringList{"Voice_01.wav"});
        promptEnds();   // menu
        keys(key, 3002);
    }
    // The path the recorder was started on last.
    QString recordingPath() const
    {
        for (qsizetype i = recorder.log.size() - 1; i >= 0; --i)
            if (recorder.log[i].startsWith("start "))
                return recorder.log[i].mid(6);
        return {};
    }
    void writeFile(const QString& path, int bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    }
    QList<QVariantList> rows(const QString& sql, const QVariantList& params = {}) { return datatest::Rows(sql, params); }
    int waveSequence() { return rows("SELECT dwWaveSequence FROM SystemInfo").value(0).value(0).toInt(); }
    QString dailyLog() const
    {
        return QString::fromUtf8(velmora::test::readFile(
            home->path("Log/VLD_" + vl::currentClock().localNow().date().toString("yyyy-MM-dd") + ".log")));
    }
};

}   // namespace calltest
