#include "elements/uPlainText.h"

#include "elements/uDialogSeam.h"

#include <QLabel>
#include <QTextDocument>

#include <memory>

void MakePlain(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
}

QLabel *NewPlainLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(parent);
    MakePlain(label); // before the first text: no text is ever read as markup
    label->setText(text);
    return label;
}

QString PlainToolTip(const QString &text)
{
    // A tool tip is rich text exactly when Qt::mightBeRichText says so.
    if (!Qt::mightBeRichText(text))
        return text;
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    // "pre": spaces kept and no wrapping, as a plain tool tip shows them.
    return QLatin1String("<p style=\"white-space:pre\">") + escaped + QLatin1String("</p>");
}

QString PlainWindowTitle(const QString &text)
{
    QString title = text;
    title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    return title;
}

QMessageBox *NewPlainMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                const QString &text)
{
    auto *box = new QMessageBox(icon, title, QString(), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText); // before the first text
    box->setText(text);
    return box;
}

void ShowPlainMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                      const QString &text)
{
    const std::unique_ptr<QMessageBox> box(NewPlainMessageBox(parent, icon, title, text));
    (void)ExecDialog(*box);
}

QString OneLineText(QString text)
{
    for (QChar &c : text) {
        switch (c.unicode()) {
        case u'\r':
            c = QChar(0x240D);
            break;
        case u'\n':
            c = QChar(0x240A);
            break;
        case QChar::LineSeparator:
            c = QChar(0x21B5);
            break;
        case QChar::ParagraphSeparator:
            c = QChar(0x00B6);
            break;
        case 0xFDD0: // the document's begin-of-frame mark
        case 0xFDD1: // its end-of-frame mark
            c = QChar(QChar::ReplacementCharacter);
            break;
        default:
            break;
        }
    }
    return text;
}
