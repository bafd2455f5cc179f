#pragma once
#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

// A fresh program home, profile folder, runtime folder and ODBC data-source file for one test. The process
// environment points at them while the object lives; the previous values come back after.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString home() const;         // VELMORA_HOME
    QString configHome() const;   // XDG_CONFIG_HOME (the profile lives here)
    QString runtimeDir() const;   // XDG_RUNTIME_DIR (mode 0700)
    QString path(const QString& relative) const { return home() + "/" + relative; }

private:
    QTemporaryDir m_root;
    QByteArray m_saved[5];
    bool m_had[5];
};

// Writes a whole file, creating its folders.
void writeFile(const QString& path, const QByteArray& content);
QByteArray readFile(const QString& path);

// A file on a disk that does not answer: a pipe, on which each reader waits until releasePipe
// lets it read an empty file.
bool makePipe(const QString& path);
// Lets each reader waiting on the pipe go on, until a writer has replaced the pipe by a file.
void releasePipe(const QString& path);

}   // namespace velmora::test
