// One desk of an office for the shared-database tests: a program of its own, with its home
// (VELMORA_HOME, recordings in <home>/Wave) and its data source (ODBCINI), doing with the data
// layer what the main program does for each call.
//   velmora_test_desk calls <count> <tag> <date>
//       <count> calls: each takes a recording number, records into <home>/Wave/<date>/<number>,
//       files the recording row with StartDate <date> and writes the call-history row (incoming
//       and outgoing in turn, the number "<tag>-<i>"); prints each recording's file name
//   velmora_test_desk cleanup <months>
//       the start-up clean-up of the recordings older than <months>
// Exits with 0 when every step succeeded.
#include "core/GlobalEnv.h"
#include "core/VelmoraApp.h"
#include "data/CallHistory.h"
#include "data/CallInfoSet.h"
#include "data/DeferredWrites.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

int calls(int count, const QString& tag, const QString& date)
{
    const QString folder = theApp.m_strWavePath.get() + "/" + date;
    QDir().mkpath(folder);
    CCallInfoSet set;
    if (!set.Open(vl::db::OpenType::Dynaset, QStringLiteral("SELECT * FROM CallInfo WHERE CallInfoID = 0"))) {
        std::fprintf(stderr, "open: %s\n", qPrintable(set.GetLastError()));
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const QString name = theApp.GetWaveFileName(4);
        if (name.isEmpty())
            return 1;
        const QString file = folder + "/" + name;
        QFile wave(file);
        if (!wave.open(QIODevice::NewOnly) || wave.write("RIFF") != 4)
            return 1;   // a number some other desk took too would find its file here
        wave.close();
        if (!set.AddNew())
            return 1;
        set.m_WaveFile = file;
        set.m_StartDate = date;
        set.m_StartTime = QStringLiteral("100000");
        if (!set.Update()) {
            std::fprintf(stderr, "row: %s\n", qPrintable(set.GetLastError()));
            return 1;
        }

        CallRecord& call = g_env.m_call;
        const QDateTime start = QDateTime::currentDateTime();
        call.strNumber = QStringLiteral("%1-%2").arg(tag).arg(i);
        call.strName = tag;
        call.tmStart = start;
        call.tmEnd = start.addSecs(i % 60);
        g_env.m_line.bAnswered = 1;
        WriteCallHistory(i % 2 == 0 ? TRUE : FALSE);
        std::printf("%s\n", qPrintable(name));
    }
    // The history rows are written by the database's own thread: all of them before the end.
    const bool written = FlushDeferredWrites(120000);
    StopDeferredWrites(1000);
    return written ? 0 : 1;
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString home = QString::fromLocal8Bit(qgetenv("VELMORA_HOME"));
    g_env.m_strAppPath = home;
    theApp.m_strAppPath = home;
    theApp.m_strWavePath = home + "/Wave";
    theApp.m_strVoiceMailPath = home + "/VoiceMail";
    if (args.size() == 5 && args[1] == QLatin1String("calls"))
        return calls(args[2].toInt(), args[3], args[4]);
    if (args.size() == 3 && args[1] == QLatin1String("cleanup")) {
        theApp.m_nAutoDeleteMonth = args[2].toInt();
        theApp.AutoRemoveOldData();
        return 0;
    }
    std::fprintf(stderr, "usage: velmora_test_desk calls <count> <tag> <date> | cleanup <months>\n");
    return 2;
}
