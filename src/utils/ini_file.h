#pragma once
// Plain INI text, read and rewritten whole: section names matched exactly,
// key names without regard to case (written in lower case), values literal
// (no interpolation), one value per line. Comments do not survive a rewrite.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace cuivrane {

class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniDocument {
public:
    bool has_section(const QString& section) const;
    QStringList sections() const;
    // Keys of a section in file order (lower case).
    QStringList keys(const QString& section) const;
    bool has_key(const QString& section, const QString& key) const;
    // `fallback` when the section or the key is missing.
    QString value(const QString& section, const QString& key, const QString& fallback = QString()) const;

    // Creates the section (at the end) when missing.
    void add_section(const QString& section);
    // An existing key keeps its place; a new key goes to the end of its section.
    // Line breaks in the value become spaces: a value can never open a
    // section or add a key of its own.
    void set_value(const QString& section, const QString& key, const QString& value);

    // Parses `text` (UTF-8, an optional byte-order mark). Lines that are not
    // a section header, a key line, a comment or blank are skipped and
    // described in `errors` ("line N: ..."); everything else is kept.
    static IniDocument parse(const QByteArray& text, QStringList* errors = nullptr);
    // "[section]" lines, "key = value" lines and a blank line after each section.
    QByteArray serialize() const;

private:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> entries;  // lower-case key, value
    };
    Section* find(const QString& section);
    const Section* find(const QString& section) const;
    QList<Section> sections_;
};

// A single line as it may be written: every line break (CR, LF and the other
// Unicode line separators) replaced by a space.
QString ini_single_line(const QString& value);

// Reads a file; a missing file gives an empty document and no error. A file
// that cannot be opened or is binary (NUL bytes) gives an empty document
// and one error; one that is not UTF-8 is parsed all the same (unreadable
// characters replaced), with one error. Each of these is logged once per
// state of the file, naming it.
IniDocument read_ini_file(const QString& path, QStringList* errors = nullptr);
// One value of an INI file written by QSettings ("section/key"; a bare key
// is in [General]); nothing when the file, the section or the key is missing.
// A file that cannot be read as above, or that QSettings finds malformed,
// gives nothing; the log names it as above.
std::optional<QString> read_qsettings_value(const QString& path, const QString& key);
// Replaces the file atomically; throws IniWriteError with the reason.
void write_ini_file(const QString& path, const IniDocument& document);

}  // namespace cuivrane
