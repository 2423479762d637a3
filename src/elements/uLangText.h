#pragma once
// Resource texts: every user-visible text that the program sets in code is
// looked up here by its resource name (unit and text name in lower case, for
// example "ulangstrings.stabrun"). Each name has a German built-in text; a
// language switch replaces texts by name and can restore the built-in ones.

#include <QString>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The current text of a resource text. An unknown name gives the name itself,
// so a missing registration shows up instead of an empty caption.
QString LangText(std::string_view key);

// Declares a resource text with its German built-in text (UTF-8). A name
// declared twice keeps its first built-in text. Returns the current text.
QString RegisterLangText(std::string_view key, std::string_view germanDefault);

// Replaces the current text of a declared resource text (language switch).
// Returns false for an undeclared name, which is left alone.
bool SetLangText(std::string_view key, const QString &text);

// Puts every resource text back to its German built-in text and forgets the
// catalogue applied last.
void ResetLangTexts();

// Applies a language catalogue (name -> text): every declared name that the
// catalogue holds takes its text, the others keep theirs. The catalogue is
// kept, so a name declared later (a text first needed after the switch)
// starts in the catalogue's language too.
void ApplyLangCatalogue(std::vector<std::pair<std::string, QString>> texts);

// The German built-in text of a name (empty for an undeclared name).
QString LangTextDefault(std::string_view key);

// Every declared name, sorted.
std::vector<std::string> LangTextKeys();
