/*
 * Serves the Controller over a pseudo-terminal, with each byte delayed as a serial line at the
 * configured baud would delay it. readInput stamps every incoming byte with the time the wire
 * could have delivered it. run feeds those bytes, once due, into the request splitter and passes
 * each complete line to handleLine. handleLine applies the selected faults, asks the controller
 * for a reply and queues the reply bytes through schedule. flushOutput writes the queued bytes
 * whose time has come. The timing state shared by these steps is m_byteTime, m_inFree and
 * m_lineFree. open must succeed before run, report follows run, and the destructor closes both
 * ends and removes the link.
 */
#include "sim/ptyfront.h"

#include "shared/savefile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace Sim {

namespace {

// Set only by the signal handler and polled by run at the top of each loop pass. A stop signal
// therefore takes effect between passes, never in the middle of a request.
volatile std::sig_atomic_t g_stop = 0;

extern "C" void onStopSignal(int) {
    g_stop = 1;
}

// Negative durations are clamped to zero, so a deadline that has already passed makes ppoll return
// at once. For example, 1,500,000,000 ns becomes 1 s and 500,000,000 ns.
timespec toTimespec(std::chrono::nanoseconds d) {
    if (d.count() < 0)
        d = std::chrono::nanoseconds(0);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(d.count() / 1000000000);
    ts.tv_nsec = static_cast<long>(d.count() % 1000000000);
    return ts;
}

} // namespace

// Each byte costs ten bit times on the wire, so m_byteTime is 10^10 / baud nanoseconds. At 9600
// that is 1,041,666 ns. Without --baud, bytes are not paced.
PtyFront::PtyFront(Controller& controller, const FrontOptions& options)
    : m_ctl(controller), m_opt(options), m_lastActivity(Clock::now()) {
    if (m_opt.baud > 0)
        m_byteTime = std::chrono::duration_cast<Clock::duration>(
            std::chrono::nanoseconds(static_cast<qint64>(10'000'000'000LL / m_opt.baud)));
}

// The link is removed only when open created it. hangUp sets both descriptors to -1, so they are
// not closed a second time here.
PtyFront::~PtyFront() {
    if (m_linkCreated) {
        const QByteArray link = QFile::encodeName(m_opt.linkPath);
        ::unlink(link.constData());
    }
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyFront::open(QString* why) {
    // O_NOCTTY keeps the master from becoming the simulator's controlling terminal.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        *why = QStringLiteral("cannot create a pseudo-terminal: ") +
               QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const char* name = ::ptsname(m_master);
    if (!name) {
        *why = QStringLiteral("no name for the pseudo-terminal");
        return false;
    }
    m_device = QString::fromLocal8Bit(name);
    // The simulator keeps its own slave descriptor. It needs it to set the line mode here and to
    // flush the slave's input queue when nobody reads the replies.
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0) {
        *why = QStringLiteral("cannot open ") + m_device;
        return false;
    }
    // Raw mode turns off echo, line editing and CR/LF translation, so request and reply bytes pass
    // unchanged. The 9600 setting is nominal; any pacing comes from --baud. The master is made
    // non-blocking so readInput can drain it and writes report EAGAIN instead of stalling.
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    // An existing symbolic link, such as one left from an earlier run, is replaced. Any other file
    // at that path makes open fail rather than be overwritten.
    if (!m_opt.linkPath.isEmpty()) {
        const QByteArray link = QFile::encodeName(m_opt.linkPath);
        const QFileInfo info(m_opt.linkPath);
        if (info.isSymLink()) {
            ::unlink(link.constData());
        } else if (info.exists()) {
            *why = m_opt.linkPath + QStringLiteral(" exists and is not a symbolic link");
            return false;
        }
        if (::symlink(name, link.constData()) != 0) {
            *why = QStringLiteral("cannot create the link ") + m_opt.linkPath +
                   QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_linkCreated = true;
    }
    // The transcript is truncated at each start, so it holds only this session.
    if (!m_opt.logPath.isEmpty()) {
        m_log.setFileName(m_opt.logPath);
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            *why = QStringLiteral("cannot write the log ") + m_opt.logPath;
            return false;
        }
    }
    log(QStringLiteral("# %1, %2 axes").arg(m_device).arg(m_ctl.axisCount()));
    return true;
}

// Every line gets a local timestamp with milliseconds and is flushed at once, so the file is
// current while a test is still running.
void PtyFront::log(const QString& text) {
    if (!m_log.isOpen())
        return;
    m_log.write(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")).toUtf8() +
        text.toUtf8() + '\n');
    m_log.flush();
}

// Does nothing without --state. A failed write is reported on stderr, but the session goes on.
void PtyFront::saveState() {
    if (m_opt.statePath.isEmpty())
        return;
    QString why;
    if (!SaveFile::replace(m_opt.statePath, QJsonDocument(m_ctl.saveState()).toJson(), &why))
        std::fprintf(stderr, "controller-sim: cannot write %s: %s\n", qPrintable(m_opt.statePath),
                     qPrintable(why));
}

// Each byte becomes one queue item with the same earliest send time. With pieceSize N, every N-th
// byte after the first starts a new piece that waits pieceGap after the byte before it. For
// example, 5 bytes with N = 2 start pieces at indexes 2 and 4. A pieceSize of 0 keeps the reply
// whole.
void PtyFront::schedule(const QByteArray& bytes, Clock::time_point at, Clock::duration pieceGap,
                        int pieceSize) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        OutItem item;
        item.byte = bytes[i];
        item.notBefore = at;
        if (pieceSize > 0 && i > 0 && i % pieceSize == 0) {
            item.gap = pieceGap;
            item.pieceStart = true;
        }
        m_out.push_back(item);
    }
}

// Requests are counted from 1, so the first line matches the selector "1". The delays of all
// matching delay faults add up, and the first matching fault of any other kind is the one applied.
void PtyFront::handleLine(const QByteArray& line, Clock::time_point now) {
    ++m_requestNo;
    m_lastActivity = now;
    log(QStringLiteral("> ") + escapeForLog(line));

    const Fault* fault = nullptr;
    int delayMs = 0;
    for (const Fault& f : m_opt.faults) {
        if (!f.selects(m_requestNo, line))
            continue;
        if (f.kind == Fault::Kind::Delay)
            delayMs += f.delayMs;
        else if (!fault)
            fault = &f;
    }
    const QByteArray le = lineEndBytes(m_opt.lineEnd);
    // The earliest reply time is the arrival of the request's last byte, plus --latency, plus any
    // fault delays.
    Clock::time_point at = now + std::chrono::milliseconds(m_opt.latencyMs + delayMs);

    // A fault that replaces the reply stands for a request the controller never took in.
    if (fault && fault->kind != Fault::Kind::Split && fault->kind != Fault::Kind::Corrupt) {
        switch (fault->kind) {
        case Fault::Kind::Error:
        case Fault::Kind::Reply:
            // Error and reply faults send their text with the configured line end and leave the
            // controller untouched.
            schedule(fault->text + le, at, {}, 0);
            log(QStringLiteral("< ") + escapeForLog(fault->text + le) +
                QStringLiteral("  (fault)"));
            break;
        case Fault::Kind::NoReply:
            log(QStringLiteral("# no reply (fault)"));
            break;
        case Fault::Kind::Garbage:
            // Garbage gets no line end, so the client sees an incomplete line.
            schedule(noiseBytes(fault->count), at, {}, 0);
            log(QStringLiteral("< ") + escapeForLog(noiseBytes(fault->count)) +
                QStringLiteral("  (fault: garbage)"));
            break;
        // A hang-up item carries no byte. flushOutput closes the device when the queue reaches it
        // and the line is free.
        case Fault::Kind::Hangup: {
            OutItem item;
            item.hangup = true;
            item.notBefore = at;
            m_out.push_back(item);
            log(QStringLiteral("# hang-up (fault)"));
            break;
        }
        default:
            break;
        }
        return;
    }

    Response r = m_ctl.handle(line);
    // The corruption comes after handle, so the step is taken in and acknowledged as usual.
    // Clearing the fault keeps the reply from being treated as a split.
    if (fault && fault->kind == Fault::Kind::Corrupt) {
        r.note += m_ctl.corruptLastStep() ? QStringLiteral("fault: kept altered")
                                          : QStringLiteral("fault: nothing to alter");
        fault = nullptr;
    }
    // The state file is written before the reply is queued, so it is already on disk when the
    // client reads the acknowledgement.
    if (r.stateChanged)
        saveState();
    // extraDelayMs, for example the flash delay for F:, comes on top of latency and fault delays.
    at += std::chrono::milliseconds(r.extraDelayMs);
    const QByteArray bytes = r.line + le;
    QString note = r.note.isEmpty() ? QString() : QStringLiteral("  (") + r.note + QLatin1Char(')');
    if (fault) {
        schedule(bytes, at, std::chrono::milliseconds(fault->pauseMs), fault->pieceSize);
        note += QStringLiteral("  (fault: split %1,%2)").arg(fault->pieceSize).arg(fault->pauseMs);
    } else {
        schedule(bytes, at, {}, 0);
    }
    log(QStringLiteral("< ") + escapeForLog(bytes) + note);
}

// Walks the queue in order. A byte is ready at the later of its notBefore and the previous byte's
// wire end plus its gap, and it counts as sent one m_byteTime after that. Due bytes are gathered
// into one write. Gathering stops at a piece start, at a hang-up or at the first byte not yet due,
// and that time is returned as the next wake-up. Example: with m_byteTime 1 ms and three bytes due
// at t on a free line, they are sent at t+1, t+2 and t+3 ms.
PtyFront::Clock::time_point PtyFront::flushOutput(Clock::time_point now) {
    QByteArray batch;
    size_t taken = 0;
    Clock::time_point lastAt = m_lineFree;
    Clock::time_point next = Clock::time_point::max();
    for (const OutItem& item : m_out) {
        const Clock::time_point ready = std::max(item.notBefore, lastAt + item.gap);
        if (item.hangup) {
            next = std::max(ready, now);
            break;
        }
        const Clock::time_point sendAt = ready + m_byteTime;
        if (item.pieceStart && !batch.isEmpty()) {
            next = std::max(sendAt, now);
            break;
        }
        if (sendAt > now) {
            next = sendAt;
            break;
        }
        batch += item.byte;
        lastAt = sendAt;
        ++taken;
    }
    if (!batch.isEmpty()) {
        ssize_t n = ::write(m_master, batch.constData(), size_t(batch.size()));
        // EAGAIN means the pseudo-terminal buffer is full because the client is not reading.
        if (n < 0 && errno == EAGAIN) {
            // Nobody reads the line: what a real wire would lose, the queue drops too.
            ::tcflush(m_slave, TCIFLUSH);
            n = ::write(m_master, batch.constData(), size_t(batch.size()));
        }
        // Returning "never" leaves waking up to run, which now polls for POLLOUT.
        if (n < 0 && errno == EAGAIN) {
            m_outBlocked = true;
            return Clock::time_point::max();
        }
        // Any other error drops the whole batch as if it had been sent, so the queue cannot stall.
        if (n < 0) {
            log(QStringLiteral("# write failed: ") + QString::fromLocal8Bit(std::strerror(errno)));
            n = ssize_t(taken); // lost on the wire
        }
        m_outBlocked = false;
        m_bytesOut += n;
        // The line stays busy until the last written byte was on the wire.
        if (size_t(n) == taken) {
            m_lineFree = lastAt;
        } else {
            m_lineFree = now;
            next = now;
        }
        m_out.erase(m_out.begin(), m_out.begin() + n);
        m_lastActivity = now;
    } else if (!m_out.empty() && m_out.front().hangup &&
               std::max(m_out.front().notBefore, m_lineFree) <= now) {
        hangUp();
    }
    return next;
}

// Both descriptors are set to -1 so the destructor skips them. m_hungUp makes run leave its loop
// after this pass.
void PtyFront::hangUp() {
    log(QStringLiteral("# device closed"));
    ::close(m_slave);
    ::close(m_master);
    m_slave = m_master = -1;
    m_out.clear();
    m_hungUp = true;
}

// Reads until read returns 0 or -1, which on the non-blocking master includes EAGAIN once it is
// empty.
void PtyFront::readInput(Clock::time_point now) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            return;
        m_bytesIn += n;
        m_lastActivity = now;
        for (ssize_t i = 0; i < n; ++i) {
            // Each byte is taken in no earlier than the wire could have carried it.
            m_inFree = std::max(now, m_inFree) + m_byteTime;
            m_in.emplace_back(buf[i], m_inFree);
        }
    }
}

// The stop signals stay blocked except inside ppoll, whose mask unblocks them atomically. A signal
// arriving between the g_stop check and the wait therefore still interrupts the wait instead of
// being missed.
void PtyFront::run() {
    sigset_t stopSignals, waitMask;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGHUP);
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // A write toward a closed reader then returns an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    while (!g_stop) {
        Clock::time_point now = Clock::now();
        // Bytes are fed one at a time as they come due. Each request is therefore handled at the
        // time its last byte could have arrived, and the overflow counter shows which byte made
        // the splitter drop a line.
        while (!m_in.empty() && m_in.front().second <= now) {
            const int dropped = m_requests.droppedLines();
            m_requests.feed(m_in.front().first);
            if (m_requests.droppedLines() != dropped)
                log(QStringLiteral("# over-long request dropped"));
            m_in.pop_front();
            while (m_requests.hasLine())
                handleLine(m_requests.takeLine(), now);
        }
        Clock::time_point next = flushOutput(now);
        if (m_hungUp)
            break;
        if (!m_in.empty())
            next = std::min(next, m_in.front().second);
        // The idle exit is checked only when nothing waits in either direction. Otherwise the
        // pending deadline bounds the wait.
        if (m_opt.exitAfterIdleMs > 0 && m_in.empty() && m_out.empty()) {
            const auto idleEnd = m_lastActivity + std::chrono::milliseconds(m_opt.exitAfterIdleMs);
            if (idleEnd <= now)
                break;
            next = std::min(next, idleEnd);
        }
        // POLLOUT is requested only after a write was refused; otherwise ppoll would return
        // immediately on every pass.
        pollfd pfd{m_master, short(POLLIN | (m_outBlocked ? POLLOUT : 0)), 0};
        timespec ts{};
        const timespec* timeout = nullptr;
        if (next != Clock::time_point::max()) {
            ts = toTimespec(next - now);
            timeout = &ts;
        }
        const int rc = ::ppoll(&pfd, 1, timeout, &waitMask);
        if (rc > 0 && (pfd.revents & POLLIN))
            readInput(Clock::now());
        if (rc > 0 && (pfd.revents & POLLHUP) && !(pfd.revents & POLLIN))
            ::usleep(1000); // no reader on the other side; never spin
    }
    log(g_stop ? QStringLiteral("# stopped by signal") : QStringLiteral("# end"));
}

// The wire-time bound counts bytes in both directions at ten bits each. For example, 960 bytes in
// total at 9600 bit/s give 1.000 s.
void PtyFront::report() {
    const qint64 total = m_bytesIn + m_bytesOut;
    QString line = QStringLiteral("controller-sim: %1 requests, %2 bytes received, %3 bytes sent")
                       .arg(m_requestNo)
                       .arg(m_bytesIn)
                       .arg(m_bytesOut);
    QJsonObject o{{QStringLiteral("requests"), m_requestNo},
                  {QStringLiteral("bytesReceived"), m_bytesIn},
                  {QStringLiteral("bytesSent"), m_bytesOut}};
    if (m_opt.baud > 0) {
        const double seconds = double(total) * 10.0 / m_opt.baud;
        line += QStringLiteral("; wire time bound %1 s at %2 bit/s")
                    .arg(seconds, 0, 'f', 3)
                    .arg(m_opt.baud);
        o.insert(QStringLiteral("baud"), m_opt.baud);
        o.insert(QStringLiteral("wireTimeSeconds"), seconds);
    }
    std::fprintf(stderr, "%s\n", qPrintable(line));
    log(QStringLiteral("# ") + line);
    if (!m_opt.reportPath.isEmpty()) {
        QString why;
        if (!SaveFile::replace(m_opt.reportPath, QJsonDocument(o).toJson(), &why))
            std::fprintf(stderr, "controller-sim: cannot write %s: %s\n",
                         qPrintable(m_opt.reportPath), qPrintable(why));
    }
}

} // namespace Sim
