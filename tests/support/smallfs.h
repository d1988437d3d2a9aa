#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A real, small file system for the tests of file writers: a tmpfs of a few kilobytes mounted
// on a scratch folder, which can be filled to the last byte or made read-only. Mounting needs
// root (the tests run as root in CI); where it is not allowed, available() is false and
// unavailableReason() says why, for the test's skip message.
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes = 64 * 1024);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool available() const { return m_mounted; }
    QString unavailableReason() const { return m_reason; }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const;
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

    // Takes every free byte with a file of its own: the next write of any size fails.
    void fill();
    // Frees what fill took.
    void unfill();
    void setReadOnly(bool readOnly);

private:
    QTemporaryDir m_dir;
    qint64 m_bytes;
    bool m_mounted = false;
    QString m_reason;
};

// Skips the running test function where no small file system can be mounted.
#define REQUIRE_SMALL_FS(fs)                                                                       \
    do {                                                                                           \
        if (!(fs).available())                                                                     \
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") +                    \
                             (fs).unavailableReason()));                                           \
    } while (false)
