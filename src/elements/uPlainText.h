#pragma once
// Text from outside the program shown as text, never as markup. A QLabel, a
// tool tip or a message box reads a text that looks like HTML as rich text
// and loads what it names on the GUI thread: an <img> of /dev/zero fills the
// memory, one of a FIFO blocks for good, one of a local picture shows it.
// So every label the program makes is plain (NewPlainLabel, MakePlain), a
// tool tip that may hold outside text goes through PlainToolTip, a message
// box through ShowPlainMessage or NewPlainMessageBox, and a window title
// through PlainWindowTitle. The program's own texts carry no markup either.
//
// Threads: GUI thread only (widgets). No state.

#include <QMessageBox>
#include <QString>

class QLabel;
class QWidget;

// Makes `label` show its text as it stands, whatever the text looks like.
void MakePlain(QLabel *label);

// A new label of `parent` that shows its text as it stands.
[[nodiscard]] QLabel *NewPlainLabel(QWidget *parent, const QString &text = QString());

// The tool tip to set for showing `text` as it stands: `text` itself when Qt
// takes it as plain anyway (the program's own tips, line breaks included),
// otherwise escaped and wrapped in one unbroken paragraph, its line breaks
// kept.
[[nodiscard]] QString PlainToolTip(const QString &text);

// `text` for one line of a text view (QPlainTextEdit): every character the
// view would break a line at shows as a visible symbol instead, so that one
// line received stays one line on the screen and a bound on the view's
// lines counts lines as received. A carriage return and a line feed show as
// their symbols from the Control Pictures block (as the traffic monitor
// shows control characters), the Unicode line and paragraph separators as a
// return arrow and a pilcrow, and the two noncharacters the text document
// takes for frame marks as the replacement character.
[[nodiscard]] QString OneLineText(QString text);

// The window title that shows `text` as it stands: Qt reads "[*]" in a
// title as the place of the modified mark and "[*][*]" as "[*]".
[[nodiscard]] QString PlainWindowTitle(const QString &text);

// A new message box of `parent` with `title`, the plain `text`, an OK
// button and `icon`, not yet shown; the caller owns it.
[[nodiscard]] QMessageBox *NewPlainMessageBox(QWidget *parent, QMessageBox::Icon icon,
                                              const QString &title, const QString &text);

// A modal message box with `title` and the plain `text`, an OK button and
// `icon`; returns when the user closed it.
void ShowPlainMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                      const QString &text);
