/*
 * Keeps one process-wide, mutex-guarded table of resource texts keyed by name, each holding its
 * built-in German text and its current text. Lookups read the current text. A language switch
 * overwrites it, either name by name or from a catalogue that is also stored, so names registered
 * later start translated. A reset copies each built-in text back and drops the stored catalogue.
 */
#include "elements/uLangText.h"

#include <map>
#include <mutex>

namespace
{

// Default is fixed once the entry is created; Current is what every lookup returns.
struct TLangEntry {
    QString Default;
    QString Current;
};

struct TLangRegistry {
    std::mutex Lock;
    // std::less<> lets find take a string_view key without building a std::string.
    std::map<std::string, TLangEntry, std::less<>> Texts;
    // The catalogue applied last, for names declared after it.
    std::map<std::string, QString, std::less<>> Catalogue;

    TLangRegistry()
    {
        // Built-in texts of the widgets, dialogs and main tabs.
        static const char *const builtIn[][2] = {
            {"ulangstrings.stabrun", "Ausführen"},
            {"ulangstrings.stabedit", "Bearbeiten"},
            {"ulangstrings.stabcons", "Konsole"},
            {"ulangstrings.stabterm", "Terminal"},
            {"ulangstrings.stabinterf", "Schnittstelle"},
            {"ulangstrings.sok", "OK"},
            {"ulangstrings.sschliessen", "Schließen"},
            {"ulangstrings.sabbrechen", "Abbrechen"},
            {"ulangstrings.sglobaleeinst", "Globale Einstellungen"},
            {"ulangstrings.shelp", "Hilfe"},
            {"uterminal.sterconnec", "Verbunden"},
            {"uterminal.sterdiscon", "Getrennt"},
            {"uabout.saboutdashwerk", "Über Dashwerk"},
            {"uabout.saboutversion", "Version: "},
            {"uabout.saboutdate", "Datum: "},
            {"uabout.saboutnote1", "Instrumententafel für serielle Schnittstellen, UDP, TCP und "
                                   "HTTP-Anfragen."},
            {"uabout.saboutnote2", "Die Nutzung erfolgt ohne Gewähr."},
            {"uabout.saboutlibs",
             "Dashwerk ist mit folgenden Bibliotheken erstellt: Qt 6 (Qt Core, Qt Gui, Qt "
             "Widgets, Qt Multimedia) für Oberfläche, Diagramme und Signalton sowie "
             "libcurl für die URL-Anfragen. Serielle Schnittstellen und Sockets werden "
             "direkt über die Schnittstellen des Betriebssystems angesprochen."},
            {"uabout.saboutinfo",
             "Alle Schnittstellen verwenden dasselbe Befehlsformat: \"#\", die Kanalnummer "
             "(0 bis 999), der Typ (\"F\" für eine Zahl, \"S\" für einen Text), der Wert und "
             "\";\", zum Beispiel #5F12,3; oder #7SHallo;. Kanal 0 ist der Konsolenkanal."},
            {"tformabout.caption", "Über Dashwerk"},
            {"tformabout.label1.caption", "Dashwerk"},
        };
        for (const auto &e : builtIn) {
            const QString de = QString::fromUtf8(e[1]);
            // Built-in names start with the current text equal to the default; emplace keeps the
            // first entry if a name repeats.
            Texts.emplace(e[0], TLangEntry{de, de});
        }
    }
};

TLangRegistry &Registry()
{
    // The table is built on the first call, whatever the order of static initialisation, and C++
    // runs this construction once even across threads.
    static TLangRegistry reg;
    return reg;
}

} // namespace

QString LangText(std::string_view key)
{
    auto &reg = Registry();
    // The lock is held for the whole lookup, including taking the text that is returned.
    std::lock_guard<std::mutex> g(reg.Lock);
    auto it = reg.Texts.find(key);
    if (it == reg.Texts.end())
        return QString::fromUtf8(key.data(), qsizetype(key.size()));
    return it->second.Current;
}

QString RegisterLangText(std::string_view key, std::string_view germanDefault)
{
    auto &reg = Registry();
    std::lock_guard<std::mutex> g(reg.Lock);
    auto it = reg.Texts.find(key);
    // A new name takes the stored catalogue's text if it has one, else its German text. An
    // existing name is returned as it is, and germanDefault is ignored.
    if (it == reg.Texts.end()) {
        const QString de = QString::fromUtf8(germanDefault.data(), qsizetype(germanDefault.size()));
        const auto tr = reg.Catalogue.find(key);
        it = reg.Texts
                 .emplace(std::string(key),
                          TLangEntry{de, tr == reg.Catalogue.end() ? de : tr->second})
                 .first;
    }
    return it->second.Current;
}

bool SetLangText(std::string_view key, const QString &text)
{
    auto &reg = Registry();
    std::lock_guard<std::mutex> g(reg.Lock);
    auto it = reg.Texts.find(key);
    if (it == reg.Texts.end())
        return false;
    it->second.Current = text;
    return true;
}

void ResetLangTexts()
{
    auto &reg = Registry();
    std::lock_guard<std::mutex> g(reg.Lock);
    for (auto &[k, e] : reg.Texts)
        e.Current = e.Default;
    // With the catalogue cleared, names registered afterwards start in German.
    reg.Catalogue.clear();
}

void ApplyLangCatalogue(std::vector<std::pair<std::string, QString>> texts)
{
    auto &reg = Registry();
    std::lock_guard<std::mutex> g(reg.Lock);
    // Only the stored copy of the previous catalogue is dropped: a name it translated but the new
    // one lacks keeps its old translation.
    reg.Catalogue.clear();
    // A key repeated in the input keeps its last text.
    for (auto &[key, text] : texts)
        reg.Catalogue.insert_or_assign(std::move(key), std::move(text));
    for (auto &[k, e] : reg.Texts)
        if (const auto tr = reg.Catalogue.find(k); tr != reg.Catalogue.end())
            e.Current = tr->second;
}

QString LangTextDefault(std::string_view key)
{
    auto &reg = Registry();
    std::lock_guard<std::mutex> g(reg.Lock);
    auto it = reg.Texts.find(key);
    return it == reg.Texts.end() ? QString() : it->second.Default;
}

std::vector<std::string> LangTextKeys()
{
    auto &reg = Registry();
    std::lock_guard<std::mutex> g(reg.Lock);
    std::vector<std::string> keys;
    keys.reserve(reg.Texts.size());
    // std::map iteration gives the names in the byte order of their keys.
    for (const auto &[k, e] : reg.Texts)
        keys.push_back(k);
    return keys;
}
