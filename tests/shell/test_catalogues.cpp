// The three built-in catalogues against the program: the same keys in each,
// German mapping every text to itself and to the text the code shows, every
// text the program declares or names present, nothing left over, and files
// that gettext's own checker accepts.
//
// With DW_LANG_UPDATE=1 in the environment the test first brings the files in
// translations/ up to date (scripts/lang_update.sh): new texts are added (in
// English and Chinese with an empty message string, to be translated), texts
// whose German changed keep their translation marked fuzzy, texts no longer
// used are dropped.

#include "language_support.h"

#include "files/uFileWrite.h"
#include "files/uPoFile.h"
#include "shell/uLanguage.h"

#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <iostream>

namespace
{

struct TCatalogue {
    TPoEntry Header;
    std::map<std::string, TPoEntry> Entries; // by context
    std::vector<std::string> Duplicates;
    bool Ok = false;
    std::string Error;
};

TCatalogue ReadCatalogue(const std::string &text)
{
    TCatalogue c;
    const TPoParseResult po = ParsePo(text);
    c.Ok = po.Ok;
    c.Error = po.Error + " (line " + std::to_string(po.ErrorLine) + ")";
    for (const TPoEntry &e : po.Entries) {
        if (!e.HasContext && e.Id.empty()) {
            c.Header = e;
            continue;
        }
        if (!c.Entries.emplace(e.Context, e).second)
            c.Duplicates.push_back(e.Context);
    }
    return c;
}

std::string FileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Writes the catalogue of `lang` anew for the texts `wanted` (key -> German).
void UpdateCatalogue(const char *lang, const std::map<std::string, std::string> &wanted)
{
    const QString path = SourceCataloguePath(lang);
    const TCatalogue old = ReadCatalogue(FileText(path));
    ASSERT_TRUE(old.Ok) << lang << ": " << old.Error;
    const bool german = std::string(lang) == "de";
    std::string out = PoEntryText(old.Header);
    int added = 0, changed = 0;
    for (const auto &[key, de] : wanted) {
        TPoEntry e;
        e.HasContext = true;
        e.Context = key;
        e.References = {key};
        e.Id = de;
        if (german) {
            e.Str = de;
        } else if (auto it = old.Entries.find(key); it != old.Entries.end()) {
            e.Str = it->second.Str;
            e.Fuzzy = it->second.Fuzzy || (it->second.Id != de && !e.Str.empty());
            changed += it->second.Id != de;
        } else {
            ++added;
        }
        if (german && !old.Entries.count(key))
            ++added;
        out += "\n" + PoEntryText(e);
    }
    for (const auto &[key, e] : old.Entries)
        if (!wanted.count(key))
            std::cout << lang << ": dropped " << key << "\n";
    std::cout << lang << ": " << added << " added, " << changed << " with new German text\n";
    // Replaced whole or not at all: a failed write never cuts a catalogue.
    std::string error;
    ASSERT_TRUE(WriteWholeFile(path.toStdString(), out, &error))
        << path.toStdString() << ": " << error;
}

class Catalogues : public StartedProgram
{
};

} // namespace

TEST_F(Catalogues, CoverEveryTextOfTheProgramInAllThreeLanguages)
{
    BuildEverything();

    // What the program declares, and what its sources name.
    std::map<std::string, std::string> wanted;
    for (const std::string &key : LangTextKeys())
        wanted[key] = LangTextDefault(key).toStdString();
    for (const auto &[key, t] : SourceTexts()) {
        auto it = wanted.find(key);
        if (it == wanted.end()) {
            if (t.HasGerman)
                wanted[key] = t.German;
            else
                ADD_FAILURE() << key << " is looked up (" << t.Where << ") but never declared";
        } else if (t.HasGerman && t.German != it->second) {
            ADD_FAILURE() << key << " is declared with two German texts: \"" << it->second
                          << "\" and \"" << t.German << "\" (" << t.Where << ")";
        }
    }

    const bool updating = std::getenv("DW_LANG_UPDATE") != nullptr;
    if (updating)
        for (const char *lang : CatalogueLanguages)
            UpdateCatalogue(lang, wanted);

    const std::set<std::string> literals = SourceKeyLiterals();
    std::map<std::string, TCatalogue> cats;
    for (const char *lang : CatalogueLanguages) {
        // The file of the source tree is the one built into the program.
        const std::string text = FileText(SourceCataloguePath(lang));
        if (!updating) {
            ASSERT_EQ(QByteArray::fromStdString(text),
                      TLanguage::CatalogueText(QStringLiteral("Dashwerk.") + lang))
                << lang << ": the built-in catalogue is not the file of the source tree (rebuild)";
        }
        TCatalogue c = ReadCatalogue(text);
        ASSERT_TRUE(c.Ok) << lang << ": " << c.Error;
        EXPECT_TRUE(c.Duplicates.empty()) << lang << ": duplicate key " << c.Duplicates.front();
        cats.emplace(lang, std::move(c));
    }

    const TCatalogue &de = cats.at("de");
    for (const auto &[key, german] : wanted) {
        const auto it = de.Entries.find(key);
        if (it == de.Entries.end()) {
            ADD_FAILURE() << key << " (\"" << german << "\") is missing from the catalogues";
            continue;
        }
        EXPECT_EQ(it->second.Id, german) << key << ": the code shows another German text";
        EXPECT_EQ(it->second.Str, it->second.Id) << key << ": German must map to itself";
    }
    for (const auto &[key, e] : de.Entries) {
        EXPECT_TRUE(wanted.count(key) || literals.count(key))
            << key << " is not used by the program";
    }

    for (const char *lang : {"en", "zh"}) {
        const TCatalogue &c = cats.at(lang);
        for (const auto &[key, e] : de.Entries) {
            const auto it = c.Entries.find(key);
            if (it == c.Entries.end()) {
                ADD_FAILURE() << lang << ": " << key << " is missing";
                continue;
            }
            EXPECT_EQ(it->second.Id, e.Id) << lang << ": " << key << " has another message id";
            EXPECT_FALSE(it->second.Str.empty()) << lang << ": " << key << " is not translated";
            EXPECT_FALSE(it->second.Fuzzy) << lang << ": " << key << " needs a new translation";
        }
        for (const auto &[key, e] : c.Entries) {
            EXPECT_TRUE(de.Entries.count(key)) << lang << ": " << key << " is not in German";
        }
    }

    // Each language item names its language in itself, in every language.
    for (const char *key : {"tmainform.menuitem_de.caption", "tmainform.menuitem_en.caption",
                            "tmainform.menuitem_zh.caption"})
        for (const char *lang : {"en", "zh"}) {
            const auto &entries = cats.at(lang).Entries;
            if (entries.count(key) && de.Entries.count(key)) {
                EXPECT_EQ(entries.at(key).Str, de.Entries.at(key).Str) << lang;
            }
        }
}

TEST(CatalogueFiles, PassGettextsCheck)
{
    const QString msgfmt = QStandardPaths::findExecutable(QStringLiteral("msgfmt"));
    ASSERT_FALSE(msgfmt.isEmpty()) << "msgfmt (package gettext) is missing";
    for (const char *lang : CatalogueLanguages) {
        QProcess p;
        p.start(msgfmt, {QStringLiteral("--check"), QStringLiteral("-o"),
                         QStringLiteral("/dev/null"), SourceCataloguePath(lang)});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << lang << ": " << p.readAllStandardError().toStdString();
    }
}
