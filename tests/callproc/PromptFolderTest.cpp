// The sounds the build lays out in the runnable home: complete for everything the call thread can
// say, in the telephone's format, and made again only where a text changed.
#include "callproc/Prompts.h"

#include "core/GlobalEnv.h"
#include "core/Settings.h"
#include "core/VelmoraApp.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

const QString kHome = QStringLiteral(VELMORA_BUILD_HOME);
const QString kTables = QStringLiteral(VELMORA_SOURCE_DIR "/resources/prompts");

// Every prompt-folder name the call thread can ask for, for counts up to 999.
QSet<QString> EveryPromptFile()
{
    QSet<QString> files{kTempPrompt, kNoNextPrompt, kBeepPrompt};
    for (int step = 1000; step < 4000; ++step)
        for (const QString& f : PromptForStep(step).files)
            files << f;
    for (auto language : {PromptLanguage::Korean, PromptLanguage::English, PromptLanguage::Portuguese}) {
        for (int count = 1; count <= 999; ++count)
            for (const QString& f : MessageCountPrompts(count, language))
                files << f;
        for (int index = 0; index < ListenableMessageCount(999, language); ++index)
            for (const QString& f : MessageOrdinalPrompts(index, language))
                files << f;
        // Date and time pieces are spoken independently of each other.
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 31; ++day)
                for (const QString& f : ReceivedTimePrompts(QString::asprintf("2024%02d%02d", month, day),
                                                            "000000", language))
                    files << f;
        for (int hour = 0; hour < 24; ++hour)
            for (int minute = 0; minute < 60; ++minute)
                for (const QString& f : ReceivedTimePrompts("20240101", QString::asprintf("%02d%02d00", hour, minute),
                                                            language))
                    files << f;
    }
    for (QChar digit : QStringLiteral("0123456789"))
        for (const QString& f : DigitPrompts(digit))
            files << f;
    return files;
}

struct WaveFormat {
    int formatTag = 0, channels = 0, rate = 0, bits = 0;
    quint32 dataBytes = 0;
};

// Reads the format and data chunks of a RIFF WAVE file.
bool ReadWaveFormat(const QString& path, WaveFormat& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    char riff[4], wave[4];
    quint32 size;
    if (in.readRawData(riff, 4) != 4 || (in >> size, in.readRawData(wave, 4)) != 4 || memcmp(riff, "RIFF", 4) != 0 || memcmp(wave, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    while (!in.atEnd()) {
        char id[4];
        quint32 length;
        if (in.readRawData(id, 4) != 4)
            return false;
        in >> length;
        if (memcmp(id, "fmt ", 4) == 0) {
            quint16 tag, channels, align, bits;
            quint32 rate, byteRate;
            in >> tag >> channels >> rate >> byteRate >> align >> bits;
            out = {tag, channels, int(rate), bits, 0};
            haveFormat = true;
            in.skipRawData(int(length) - 16);
        } else if (memcmp(id, "data", 4) == 0) {
            out.dataBytes = length;
            return haveFormat && in.status() == QDataStream::Ok;
        } else {
            in.skipRawData(int(length + (length & 1)));
        }
    }
    return false;
}

// file -> text of one language table.
std::map<QString, QString> ReadTable(const QString& path)
{
    std::map<QString, QString> rows;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << qPrintable(path);
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList fields = line.split('\t');
        EXPECT_EQ(fields.size(), 2) << qPrintable(path) << ": " << qPrintable(line);
        if (fields.size() == 2) {
            EXPECT_FALSE(fields[1].trimmed().isEmpty()) << qPrintable(line);
            EXPECT_TRUE(rows.emplace(fields[0], fields[1]).second) << "twice: " << qPrintable(fields[0]);
        }
    }
    return rows;
}

}   // namespace

// WHEN any step, count, ordinal, receive time or call-back number is spoken in any language THEN
// each file it names is in the prompt folder.
TEST(PromptFolder, HoldsEveryPromptTheCallThreadCanName)
{
    QStringList missing;
    for (const QString& name : EveryPromptFile())
        if (!QFileInfo(kHome + "/SysMent/" + name).isFile())
            missing << name;
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << qPrintable(missing.join(' '));
}

// WHEN the settings are at their defaults THEN the greetings, the ring sound and the alarm messages
// they name are in the home.
TEST(PromptFolder, HoldsTheSoundsTheDefaultSettingsName)
{
    CVelmoraApp app;
    app.m_strAppPath = kHome;
    QStringList named;
    for (const SettingKey& key : SettingsCatalogue(app, g_env)) {
        const bool sound = (key.section == "Ars" && key.key.startsWith("strGreetingFile")) || (key.section == "Tel" && key.key == "strWaveNotifyFile") || (key.section == "Alarm" && key.key.startsWith("strWaveFile"));
        if (sound)
            named << key.defaultValue().toString();
    }
    EXPECT_EQ(named.size(), 9);
    for (const QString& path : named)
        EXPECT_TRUE(QFileInfo(path).isFile()) << qPrintable(path);
}

// WHEN the telephone plays a sound of the home THEN it is 8 kHz mono 16-bit PCM with sound in it.
TEST(PromptFolder, EverySoundIsInTheTelephoneFormat)
{
    int checked = 0;
    for (const char* folder : {"SysMent", "GreetingWave", "RingWave"}) {
        for (const QFileInfo& file : QDir(kHome + "/" + folder).entryInfoList({"*.wav"}, QDir::Files)) {
            WaveFormat f;
            ASSERT_TRUE(ReadWaveFormat(file.filePath(), f)) << qPrintable(file.filePath());
            EXPECT_EQ(f.formatTag, 1) << qPrintable(file.fileName());
            EXPECT_EQ(f.channels, 1) << qPrintable(file.fileName());
            EXPECT_EQ(f.rate, 8000) << qPrintable(file.fileName());
            EXPECT_EQ(f.bits, 16) << qPrintable(file.fileName());
            EXPECT_GT(f.dataBytes, 800u) << qPrintable(file.fileName());   // at least 50 ms
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// WHEN the language of the prompts is switched THEN no file goes missing: every table speaks the
// same files.
TEST(PromptTables, AllLanguagesSpeakTheSameFiles)
{
    const auto ko = ReadTable(kTables + "/ko.tsv");
    for (const char* other : {"en.tsv", "pt-br.tsv"}) {
        const auto table = ReadTable(kTables + "/" + other);
        QStringList onlyKo, onlyOther;
        for (const auto& [file, text] : ko)
            if (!table.count(file))
                onlyKo << file;
        for (const auto& [file, text] : table)
            if (!ko.count(file))
                onlyOther << file;
        EXPECT_TRUE(onlyKo.isEmpty()) << other << " lacks " << qPrintable(onlyKo.join(' '));
        EXPECT_TRUE(onlyOther.isEmpty()) << other << " adds " << qPrintable(onlyOther.join(' '));
    }
}

namespace {

int RunMakePrompts(const QString& table, const QString& tones, const QString& home, const QString& work,
                   QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(VELMORA_MAKE_PROMPTS, {"--table", table, "--tones", tones, "--voice", "en-us", "--home", home, "--work", work, "--stamp", work + "/stamp"});
    if (!p.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteText(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

}   // namespace

// WHEN one text of a table changes and another entry is dropped THEN the next run makes that one
// file again, the same as a fresh run would, keeps the others and removes the dropped one.
TEST(PromptTables, RebuildMakesOnlyWhatChanged)
{
    QTemporaryDir dir;
    const QString table = dir.filePath("t.tsv"), tones = dir.filePath("tones.tsv");
    const QString home = dir.filePath("home"), work = dir.filePath("work");
    WriteText(tones, "SysMent/beep.wav\tsynth 0.2 sine 1000\n");
    WriteText(table, "# a comment\nSysMent/a.wav\tone\nSysMent/b.wav\ttwo\nSysMent/c.wav\t@pause 0.1\n");
    QString log;
    ASSERT_EQ(RunMakePrompts(table, tones, home, work, &log), 0) << qPrintable(log);
    EXPECT_TRUE(log.contains("making 4 of 4")) << qPrintable(log);
    const QByteArray a = Contents(home + "/SysMent/a.wav");
    const QByteArray b = Contents(home + "/SysMent/b.wav");
    ASSERT_FALSE(a.isEmpty());

    WriteText(table, "SysMent/a.wav\tone\nSysMent/b.wav\tthree\n");
    ASSERT_EQ(RunMakePrompts(table, tones, home, work, &log), 0) << qPrintable(log);
    EXPECT_TRUE(log.contains("making 1 of 3")) << qPrintable(log);
    EXPECT_EQ(Contents(home + "/SysMent/a.wav"), a);
    EXPECT_NE(Contents(home + "/SysMent/b.wav"), b);
    EXPECT_FALSE(QFileInfo::exists(home + "/SysMent/c.wav"));
    EXPECT_TRUE(QFileInfo::exists(home + "/SysMent/beep.wav"));

    // A fresh run of the same table gives the same bytes.
    const QString home2 = dir.filePath("home2");
    ASSERT_EQ(RunMakePrompts(table, tones, home2, dir.filePath("work2")), 0);
    EXPECT_EQ(Contents(home2 + "/SysMent/b.wav"), Contents(home + "/SysMent/b.wav"));

    ASSERT_EQ(RunMakePrompts(table, tones, home, work, &log), 0);
    EXPECT_FALSE(log.contains("making")) << qPrintable(log);
}

// WHEN a table names a file twice or outside a home folder THEN nothing is made and the run fails.
TEST(PromptTables, BadTableFails)
{
    QTemporaryDir dir;
    const QString tones = dir.filePath("tones.tsv");
    WriteText(tones, "");
    const QString tables[] = {
        "SysMent/a.wav\tone\nSysMent/a.wav\ttwo\n",
        "../a.wav\tone\n",
        "SysMent/a.wav one\n",
    };
    for (const QString& text : tables) {
        WriteText(dir.filePath("t.tsv"), text);
        QString log;
        EXPECT_NE(RunMakePrompts(dir.filePath("t.tsv"), tones, dir.filePath("home"), dir.filePath("work"), &log), 0)
            << qPrintable(text);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("work/stamp")));
    }
}
