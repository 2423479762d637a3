#pragma once
// Language switching: the whole interface in German, English or Chinese at
// run time. The three catalogues are gettext PO files kept in the folder
// translations/ of the source tree and compiled into the program as resources
// ":/PO/Dashwerk.de", ":/PO/Dashwerk.en" and ":/PO/Dashwerk.zh". Each entry's
// context is the key of a resource text (uLangText.h); its message string
// replaces that text. The German catalogue maps every text to itself.
//
// A language is chosen from the Extras menu (which then writes the settings
// file), by the settings file while it is read at start-up, or by "-lang=" on
// the command line; Qt's own dialogs follow through Qt's translations.
//
// GUI thread only.

#include <QString>

#include <string>

class TLanguage
{
public:
    // Switches to the language of the two-letter code (the first two
    // characters of `code` count): ends a pending property edit, applies the
    // catalogue and refreshes every text. A code without a readable
    // catalogue leaves LanguageCode and the texts as they were (the refresh
    // still runs). True when the catalogue was applied. The language whose
    // catalogue was applied last is already in force: a switch to it only
    // marks it, and changes no text.
    static bool SetLanguage(const std::string &code);
    // Applies the catalogue of that resource name ("Dashwerk.en") to every
    // resource text and then to the open forms. False when there is no such
    // catalogue or it cannot be read; nothing changes then.
    static bool LoadCatalogue(const QString &name);
    // Re-applies every text the program set in code, in a fixed order.
    static void RefreshTexts();
    // The main tabs, the sheet tabs' menu and the captions of the About and
    // settings dialogs.
    static void MenueLangUpdate();

    // The resource path of a catalogue: ":/PO/" followed by the name.
    static QString CataloguePath(const QString &name);
    // The catalogue's text (empty when there is none).
    static QByteArray CatalogueText(const QString &name);

    // The Extras menu's language items switch the language and write the
    // settings file; the settings file and the command line switch through
    // their hooks. Called once by the start-up.
    static void Init();
    static void Done();
};
