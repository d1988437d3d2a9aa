/*
 * Reads the device in 64 KiB blocks and hands out one line per next() call. The block, the read
 * position and a pending CR survive between calls, so a line or a CR LF pair may span two blocks.
 * Once fill() has seen end of file or a failed read, it never reads again.
 */
#include "shared/linereader.h"

namespace {
constexpr qint64 BlockSize = 64 * 1024;
}

LineReader::LineReader(QIODevice* device, Ends ends, qsizetype maxLength)
    : m_device(device), m_ends(ends), m_max(maxLength) {}

bool LineReader::fill() {
    if (m_eof || m_failed)
        return false;
    m_block.resize(BlockSize);
    const qint64 n = m_device->read(m_block.data(), BlockSize);
    if (n < 0) {
        m_failed = true;
        m_block.clear();
        return false;
    }
    m_block.resize(n);
    m_pos = 0;
    if (n == 0) {
        m_eof = true;
        return false;
    }
    return true;
}

bool LineReader::next(QByteArray* line) {
    line->clear();
    m_cut = false;
    m_cutBlank = true;
    bool any = false; // a byte or a line end was seen: this is a line
    for (;;) {
        if (m_pos >= m_block.size() && !fill())
            break;
        if (m_skipLf) {
            m_skipLf = false;
            // The check above leaves a byte at m_pos, so an LF that opens a new block still joins
            // the CR that ended the previous one.
            if (m_block.at(m_pos) == '\n') {
                ++m_pos;
                continue;
            }
        }
        const char* data = m_block.constData();
        qsizetype end = m_pos;
        const qsizetype size = m_block.size();
        if (m_ends == Ends::AnyOf) {
            while (end < size && data[end] != '\r' && data[end] != '\n')
                ++end;
        } else {
            while (end < size && data[end] != '\n')
                ++end;
        }
        // Bytes past the maximum are only inspected: with a maximum of 4, "abcd  " keeps "abcd"
        // and reports a cut of blanks only.
        const qsizetype room = m_max - line->size();
        const qsizetype take = qMin(end - m_pos, room);
        line->append(data + m_pos, take);
        for (qsizetype i = m_pos + take; i < end; ++i) {
            m_cut = true;
            if (data[i] != ' ' && data[i] != '\t')
                m_cutBlank = false;
        }
        any = any || end > m_pos;
        m_pos = end;
        if (end < size) {
            const char c = data[end];
            ++m_pos;
            if (m_ends == Ends::AnyOf && c == '\r')
                m_skipLf = true;
            if (m_ends == Ends::Lf && line->endsWith('\r') && !m_cut)
                line->chop(1);
            ++m_lineNo;
            return true;
        }
    }
    // A failed read drops a partial last line.
    if (!any || m_failed)
        return false;
    if (m_ends == Ends::Lf && line->endsWith('\r') && !m_cut)
        line->chop(1);
    ++m_lineNo;
    return true;
}
