/*
 * Scans every .cpp and .h file under the source tree's src folder for the catalogue tests.
 * SourceTexts finds each resource-text call, takes its first string literal as the key and any
 * adjacent literals after a comma as the German text. SourceKeyLiterals collects every quoted
 * literal shaped like a dotted lower-case key, wherever it stands. The small readers share an
 * index into the file text that each moves forward as it reads.
 */
#include "language_support.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <cctype>

namespace
{

bool IsIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

void SkipSpace(const std::string &s, std::size_t &i)
{
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
}

// Reads the C++ string literal at s[i] (which is '"') and decodes its
// escapes; i ends after the closing quote. False when there is none.
bool ReadLiteral(const std::string &s, std::size_t &i, std::string &out)
{
    if (i >= s.size() || s[i] != '"')
        return false;
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            ++i;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character leaves the literal without its closing quote, so the
        // read fails.
        if (++i >= s.size())
            return false;
        switch (s[i]) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            out += s[i]; // \" \\ \'
        }
    }
    return false;
}

// Adjacent literals, joined as the compiler joins them.
bool ReadLiterals(const std::string &s, std::size_t &i, std::string &out)
{
    // Stays false when no literal follows, as in DWText("k", name), so such a call counts as
    // having no German text.
    bool any = false;
    for (;;) {
        // Works on a copy so that i stays before trailing blanks when no further literal comes.
        std::size_t j = i;
        SkipSpace(s, j);
        if (j >= s.size() || s[j] != '"')
            return any;
        if (!ReadLiteral(s, j, out))
            return false;
        any = true;
        i = j;
    }
}

template <class F> void ForEachSource(F &&f)
{
    QDirIterator it(QStringLiteral(DW_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            f(path, file.readAll().toStdString());
    }
}

} // namespace

std::map<std::string, TSourceText> SourceTexts()
{
    std::map<std::string, TSourceText> found;
    static const char *const calls[] = {"RegisterLangText", "DWText", "LangText", "EditorText"};
    ForEachSource([&](const QString &path, const std::string &s) {
        for (const char *call : calls) {
            const std::string name = std::string(call) + "(";
            for (std::size_t at = s.find(name); at != std::string::npos;
                 at = s.find(name, at + 1)) {
                // Skips matches inside a longer identifier: in "RegisterLangText(" the search for
                // "LangText(" hits after an 'r', so the call is counted once only.
                if (at > 0 && IsIdentChar(s[at - 1]))
                    continue;
                std::size_t i = at + name.size();
                SkipSpace(s, i);
                std::string key;
                // Calls whose first argument is not a literal, such as a variable or a
                // declaration's parameter, give no key.
                if (!ReadLiteral(s, i, key))
                    continue;
                TSourceText t;
                SkipSpace(s, i);
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    t.HasGerman = ReadLiterals(s, i, t.German);
                }
                // The line number is the count of newlines before the call plus one.
                const auto line = std::count(s.begin(), s.begin() + std::ptrdiff_t(at), '\n') + 1;
                t.Where = QFileInfo(path).fileName().toStdString() + ":" + std::to_string(line);
                // The first call of a key is kept unless it has no German text and this one has.
                auto [pos, inserted] = found.emplace(key, t);
                if (!inserted && !pos->second.HasGerman && t.HasGerman)
                    pos->second = t;
            }
        }
    });
    return found;
}

std::set<std::string> SourceKeyLiterals()
{
    std::set<std::string> keys;
    // Matches "unit.name" or "a.b.c", but not "Unit.name" or "unit", which need a lower-case start
    // and at least one dot.
    static const QRegularExpression literal(
        QStringLiteral("\"([a-z][a-z0-9_]*(?:\\.[a-z0-9_]+)+)\""));
    ForEachSource([&](const QString &, const std::string &s) {
        auto m = literal.globalMatch(QString::fromStdString(s));
        while (m.hasNext())
            keys.insert(m.next().captured(1).toStdString());
    });
    return keys;
}

QString SourceCataloguePath(const char *lang)
{
    // For "de" the path ends in translations/Dashwerk.de.po.
    return QStringLiteral(DW_SOURCE_DIR "/translations/Dashwerk.%1.po").arg(QLatin1String(lang));
}
