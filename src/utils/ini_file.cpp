#include "utils/ini_file.h"

#include "utils/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace cuivrane {

QString ini_single_line(const QString& value) {
    // Every separator a line-oriented reader may split on, Python's included.
    static const QRegularExpression breaks(
        QStringLiteral("\r\n|[\r\n\v\f\x1c\x1d\x1e\u0085\u2028\u2029]"));
    QString out = value;
    out.replace(breaks, QStringLiteral(" "));
    return out;
}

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
    return keys(section).contains(key.toLower());
}

QString IniDocument::value(const QString& section, const QString& key, const QString& fallback) const {
    const Section* s = find(section);
    if (!s) return fallback;
    const QString wanted = key.toLower();
    for (const auto& entry : s->entries)
        if (entry.first == wanted) return entry.second;
    return fallback;
}

void IniDocument::add_section(const QString& section) {
    if (!find(section)) sections_.append(Section{section, {}});
}

void IniDocument::set_value(const QString& section, const QString& key, const QString& value) {
    add_section(section);
    Section* s = find(section);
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
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const QString all = QString::fromUtf8(bytes);
    static const QRegularExpression line_break(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = all.split(line_break);
    auto fail = [&](int number, const QString& why) {
        if (errors) errors->append(QStringLiteral("line %1: %2").arg(number).arg(why));
    };
    Section* current = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.lastIndexOf(QLatin1Char(']'));
            const QString name = close > 0 ? line.mid(1, close - 1) : QString();
            if (name.isEmpty()) {
                fail(i + 1, QStringLiteral("invalid section header: ") + line);
                current = nullptr;
                continue;
            }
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

IniDocument read_ini_file(const QString& path, QStringList* errors) {
    QFile file(path);
    if (!file.exists()) return IniDocument();
    if (!file.open(QIODevice::ReadOnly)) {
        if (errors) errors->append(file.errorString());
        return IniDocument();
    }
    return IniDocument::parse(file.readAll(), errors);
}

void write_ini_file(const QString& path, const IniDocument& document) {
    try {
        write_file_atomically(path, document.serialize());
    } catch (const AtomicWriteError& e) {
        throw IniWriteError(e.what());
    }
}

}  // namespace cuivrane
