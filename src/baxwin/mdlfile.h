#pragma once

#include "baxwin/partables.h"

#include <QString>

// Definition files and parameter files.
namespace MdlFile {

// "par1.ini" for language 1, "par0.ini" otherwise, in the application directory.
QString definitionFilePath(int langNo);
// The parameter file lies in the working directory, not beside the program.
QString parFilePath(const QString& parFileName);

// Reads the definitions; on failure shows its message and returns false (records read so far
// stay in defs).
bool loadParDefs(const QString& path, ParDefs& defs);
bool loadParDefs(int langNo, ParDefs& defs);
// What reading a parameter file came to.
enum class ParFileResult {
    Read,    // every line was taken
    Missing, // no such file
    Invalid, // unreadable, or a line that is not "number,value,value,value"
    Empty,   // not a single line: nothing was taken
};
// Reads the file into table without a message; lines before a bad one are already stored.
ParFileResult readParFileQuiet(const QString& path, ParValueTable& table);
// The same for a parameter file's text already in hand (a checked file of a backup).
ParFileResult readParText(const QByteArray& bytes, ParValueTable& table);
// The message of a failed read of a file the operator chose (key of section MsgBox, then the
// file's full path); an empty text for Read.
QString chosenFileProblem(ParFileResult result, const QString& path);
// Lines before a bad one are already stored in table. The message of a failure says that the
// defaults follow unless the caller uses none (the command-line tool), or, for an empty file,
// keeps the table as it is (a later load).
ParFileResult readParFileResult(const QString& path, ParValueTable& table,
                                bool defaultsFollow = true, bool emptyTakesDefaults = true);
// True when the whole file was read.
bool readParFile(const QString& path, ParValueTable& table, bool defaultsFollow = true);
// Replaces the file as a whole or not at all; a failure is reported with a sentence that the
// file was not saved, the file and the system's reason. Returns true when the file was written.
bool writeParFile(const QString& path, const ParValueTable& table, bool confirm = true);
// The parameter file's text: 99 lines "n,axis1,axis2,axis3", each ended by CR LF.
QByteArray parFileText(const ParValueTable& table);
// Reads the parameter file; when that fails every value becomes its parameter's default. An
// empty file leaves the table as it was unless emptyTakesDefaults (the first load, when the
// table holds nothing yet).
ParFileResult loadParFileOrDefaults(const QString& path, const ParDefs& defs, ParValueTable& table,
                                    bool emptyTakesDefaults);

} // namespace MdlFile
