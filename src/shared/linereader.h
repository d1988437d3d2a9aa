#pragma once

#include <QByteArray>
#include <QIODevice>

// Reads a text file a line at a time, so that memory stays bounded whatever the file holds: the
// bytes of one line, cut at a maximum length, and one block of the file.
class LineReader {
public:
    enum class Ends {
        // CR LF, CR and LF each end a line (program files).
        AnyOf,
        // LF ends a line, a CR just before it is dropped (parameter and definition files).
        Lf,
    };
    static constexpr qsizetype DefaultMaxLength = 64 * 1024;

    LineReader(QIODevice* device, Ends ends, qsizetype maxLength = DefaultMaxLength);

    // The next line without its end; false once the file is at its end (a last line without a
    // line end is still a line) or a read failed (see failed()).
    bool next(QByteArray* line);
    // The line last returned was longer than the maximum: it holds only its first bytes.
    bool lineCut() const { return m_cut; }
    // The part cut off held nothing but blanks (spaces and tabs).
    bool cutOnlyBlanks() const { return m_cutBlank; }
    // 1-based number of the line last returned.
    qint64 lineNumber() const { return m_lineNo; }
    bool failed() const { return m_failed; }

private:
    bool fill();

    QIODevice* m_device;
    Ends m_ends;
    qsizetype m_max;
    QByteArray m_block;
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_failed = false;
    bool m_cut = false;
    bool m_cutBlank = true;
    bool m_skipLf = false; // a CR ended the last line; an LF right after it belongs to it
    qint64 m_lineNo = 0;
};
