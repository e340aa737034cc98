/*
 * Reads, edits and writes INI text. IniDocument keeps sections in order, each holding an ordered
 * list of lowercased keys with their values. parse builds it line by line and collects errors
 * without stopping. serialize writes it back with line breaks in names and values replaced by
 * spaces. read_ini_text decides what a file yields: empty bytes when missing, nothing when
 * unopenable or binary, and decoded text with a warning when not UTF-8. It logs each problem once
 * per file state. Writing goes through write_file_atomically, and its error is rethrown as
 * IniWriteError.
 */
#include "utils/ini_file.h"

#include "utils/atomic_file.h"
#include "utils/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTextCodec>

namespace cuivrane {

// Each break becomes one space, with "\r\n" matched first as a single break: "a\r\nb" gives "a b",
// while "a\n\nb" gives "a  b".
QString ini_single_line(const QString& value) {
    // Every separator a line-oriented reader may split on, Python's included.
    static const QRegularExpression breaks(
        QStringLiteral("\r\n|[\r\n\v\f\x1c\x1d\x1e\u0085\u2028\u2029]"));
    QString out = value;
    out.replace(breaks, QStringLiteral(" "));
    return out;
}

// Linear search; section names match exactly and case-sensitively, unlike keys.
IniDocument::Section* IniDocument::find(const QString& section) {
    for (Section& s : sections_)
        if (s.name == section) return &s;
    return nullptr;
}

const IniDocument::Section* IniDocument::find(const QString& section) const {
    for (const Section& s : sections_)
        if (s.name == section) return &s;
    return nullptr;
}

bool IniDocument::has_section(const QString& section) const { return find(section) != nullptr; }

QStringList IniDocument::sections() const {
    QStringList out;
    for (const Section& s : sections_) out << s.name;
    return out;
}

QStringList IniDocument::keys(const QString& section) const {
    QStringList out;
    if (const Section* s = find(section))
        for (const auto& entry : s->entries) out << entry.first;
    return out;
}

bool IniDocument::has_key(const QString& section, const QString& key) const {
    // Keys are stored lowercased, so the lookup lowers `key` as well.
    return keys(section).contains(key.toLower());
}

// Returns `fallback` for a missing section or key; the key is compared after lowering.
QString IniDocument::value(const QString& section, const QString& key, const QString& fallback) const {
    const Section* s = find(section);
    if (!s) return fallback;
    const QString wanted = key.toLower();
    for (const auto& entry : s->entries)
        if (entry.first == wanted) return entry.second;
    return fallback;
}

void IniDocument::add_section(const QString& section) {
    // Never duplicates a section; a new one goes at the end, keeping file order.
    if (!find(section)) sections_.append(Section{section, {}});
}

void IniDocument::set_value(const QString& section, const QString& key, const QString& value) {
    add_section(section);
    Section* s = find(section);
    // The key is flattened, trimmed and lowered, and the value flattened. An existing key keeps
    // its place and only its value changes.
    const QString wanted = ini_single_line(key).trimmed().toLower();
    const QString clean = ini_single_line(value);
    for (auto& entry : s->entries) {
        if (entry.first == wanted) {
            entry.second = clean;
            return;
        }
    }
    s->entries.append({wanted, clean});
}

IniDocument IniDocument::parse(const QByteArray& text, QStringList* errors) {
    IniDocument doc;
    QByteArray bytes = text;
    // A UTF-8 byte-order mark is dropped; invalid UTF-8 is decoded with replacement characters.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const QString all = QString::fromUtf8(bytes);
    static const QRegularExpression line_break(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = all.split(line_break);
    auto fail = [&](int number, const QString& why) {
        // Errors read "line N: why", with N counted from 1.
        if (errors) errors->append(QStringLiteral("line %1: %2").arg(number).arg(why));
    };
    Section* current = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // Comments are recognised only at the start of a trimmed line, so "a = 1 ; x" keeps "1 ;
        // x" as its value.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Uses the last ']': "[a]b]" names "a]b", "[]" and "[" are invalid, and text after the
            // bracket is ignored.
            const int close = line.lastIndexOf(QLatin1Char(']'));
            const QString name = close > 0 ? line.mid(1, close - 1) : QString();
            if (name.isEmpty()) {
                fail(i + 1, QStringLiteral("invalid section header: ") + line);
                // Clearing `current` makes the keys that follow be reported rather than added to
                // the previous section.
                current = nullptr;
                continue;
            }
            // A repeated header merges into the existing section.
            doc.add_section(name);
            current = doc.find(name);
            continue;
        }
        int delimiter = -1;
        for (int c = 0; c < line.size(); ++c) {
            if (line[c] == QLatin1Char('=') || line[c] == QLatin1Char(':')) {
                delimiter = c;
                break;
            }
        }
        // A delimiter at position 0, as in "=x", leaves an empty key and an error.
        const QString key = delimiter > 0 ? line.left(delimiter).trimmed() : QString();
        if (key.isEmpty()) {
            fail(i + 1, QStringLiteral("not a key line: ") + line);
            continue;
        }
        if (!current) {
            fail(i + 1, QStringLiteral("key outside any section: ") + key);
            continue;
        }
        const QString lower = key.toLower();
        const QString value = line.mid(delimiter + 1).trimmed();
        bool replaced = false;
        for (auto& entry : current->entries) {
            if (entry.first == lower) {
                // For a duplicate key the later value wins, keeps the first position, and is
                // reported.
                fail(i + 1, QStringLiteral("duplicate key: ") + lower);
                entry.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced) current->entries.append({lower, value});
    }
    return doc;
}

// Writes "[name]", then "key = value" lines, then a blank line after each section.
QByteArray IniDocument::serialize() const {
    QString out;
    for (const Section& s : sections_) {
        out += QLatin1Char('[') + ini_single_line(s.name) + QStringLiteral("]\n");
        for (const auto& entry : s.entries)
            out += entry.first + QStringLiteral(" = ") + ini_single_line(entry.second) + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

namespace {

// One line per file and state of it: a reader called at every use (the
// installation settings) does not fill the log.
void report_once(const QString& path, const char* what, const QString& reason) {
    static QMutex mutex;
    static QSet<QString> reported;
    const QFileInfo info(path);
    const QString line =
        QString::fromUtf8(what) + QStringLiteral(" : ") + info.absoluteFilePath() + QStringLiteral(" (") + reason + QLatin1Char(')');
    // The state includes size and modification time, so a changed file is reported again while an
    // unchanged one stays quiet.
    const QString state = line + QStringLiteral("|%1|%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    {
        QMutexLocker lock(&mutex);
        if (reported.contains(state)) return;
        reported.insert(state);
    }
    log::warning(line);
}

const char* const kUnreadable = "Fichier INI illisible, ignoré";

bool is_utf8(const QByteArray& bytes) {
    QTextCodec::ConverterState state;
    // remainingChars also catches a multi-byte sequence cut off at the end.
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// The file's bytes (empty for a missing file); nothing when it exists but
// cannot be opened or is binary (it holds NUL bytes), with the reason in
// `*why`. Text that is not UTF-8 (an older editor's encoding) is read all
// the same, as the parser reads it, with its reason in `*why`. Each case is
// logged once, naming the file.
std::optional<QByteArray> read_ini_text(const QString& path, QString* why) {
    QFile file(path);
    // A missing file gives empty bytes, which parse to an empty document without error.
    if (!file.exists()) return QByteArray();
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        report_once(path, kUnreadable, *why);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Any NUL byte marks the content as binary.
    if (file.error() != QFileDevice::NoError || bytes.contains('\0')) {
        *why = file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("contenu binaire");
        report_once(path, kUnreadable, *why);
        return std::nullopt;
    }
    if (!is_utf8(bytes)) {
        *why = QStringLiteral("texte qui n’est pas en UTF-8");
        report_once(path, "Fichier INI en partie illisible", *why + QStringLiteral(", caractères illisibles remplacés"));
    }
    return bytes;
}

}  // namespace

IniDocument read_ini_file(const QString& path, QStringList* errors) {
    QString why;
    const std::optional<QByteArray> text = read_ini_text(path, &why);
    // The reason is added even for non-UTF-8 text, which is still parsed.
    if (!why.isEmpty() && errors) errors->append(why);
    return text ? IniDocument::parse(*text, errors) : IniDocument();
}

std::optional<QString> read_qsettings_value(const QString& path, const QString& key) {
    // Anything but an existing regular file gives no value. read_ini_text then rejects unreadable
    // or binary files before QSettings reads them, while non-UTF-8 text passes.
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QString why;
    if (!read_ini_text(path, &why)) return std::nullopt;
    QSettings settings(path, QSettings::IniFormat);
    const QVariant value = settings.value(key);
    if (settings.status() != QSettings::NoError) {
        report_once(path, kUnreadable, QStringLiteral("format INI invalide"));
        return std::nullopt;
    }
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

void write_ini_file(const QString& path, const IniDocument& document) {
    // The write error is rethrown as IniWriteError with the same message.
    try {
        write_file_atomically(path, document.serialize());
    } catch (const AtomicWriteError& e) {
        throw IniWriteError(e.what());
    }
}

}  // namespace cuivrane
