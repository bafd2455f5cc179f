#pragma once
// velmora-phonesim as a child process, driven through its prompt; its log is read as it grows.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <thread>

namespace calltest {

class PhoneProcess {
public:
    // `played` keeps what the program plays on the line; `farEnd`, when given, is the far end's voice.
    PhoneProcess(const QString& socket, const QString& model, const QString& played, const QString& farEnd = {})
    {
        QStringList args = {"--socket", socket, "--model", model};
        if (!farEnd.isEmpty())
            args << "--far-end" << farEnd;
        args << "--played" << played << "--interactive";
        m_proc.setProgram(QStringLiteral(VELMORA_BUILD_HOME "/velmora-phonesim"));
        m_proc.setArguments(args);
        m_proc.start();
    }
    ~PhoneProcess() { stop(); }
    PhoneProcess(const PhoneProcess&) = delete;
    PhoneProcess& operator=(const PhoneProcess&) = delete;

    // Ends the simulator (its prompt closed, killed if it does not end), so its files are whole.
    void stop()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(5000)) {
            m_proc.kill();
            m_proc.waitForFinished(3000);
        }
    }
    void command(const QString& line)
    {
        m_proc.write((line + "\n").toUtf8());
        m_proc.waitForBytesWritten(3000);
    }
    bool waitForLine(const QString& text, int ms = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            read();
            if (m_out.contains(text))
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The letters of the letter frames logged since the last call ("n?iTK?m?"); a dial frame is
    // shown as "[D:<digits>]".
    QString takeFrames()
    {
        read();
        QString out;
        const QStringList lines = m_out.mid(m_taken).split('\n');
        m_taken = m_out.lastIndexOf('\n') + 1;
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {   // the last piece is not a whole line yet
            const QString& line = lines[i];
            int at = line.indexOf("RX letter ");
            if (at >= 0) {
                out += line.mid(at + 10).trimmed();
                continue;
            }
            at = line.indexOf("RX dial");
            if (at >= 0)
                out += "[D:" + line.mid(at + 7).trimmed() + "]";
        }
        return out;
    }
    QString log()
    {
        read();
        return m_out;
    }

private:
    void read()
    {
        m_proc.waitForReadyRead(5);
        m_out += QString::fromUtf8(m_proc.readAllStandardOutput());
    }
    QProcess m_proc;
    QString m_out;
    qsizetype m_taken = 0;
};

}   // namespace calltest
