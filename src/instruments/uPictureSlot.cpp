/*
 * Loads a slot's picture on each SetFile and shows the result of that load on a property row.
 * SetFile clears the name, picture and both flags before loading, so a failed load leaves an empty
 * slot, not the previous picture. ShowPictureFileStatus reads only the flags that load leaves
 * behind.
 */
#include "instruments/uPictureSlot.h"

#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEntries.h"
#include "files/uPaths.h"

bool TPictureSlot::SetFile(const std::string &name)
{
    FFileName = name;
    FPicture = QImage();
    FLoadFailed = false;
    FTooLarge = false;
    if (name.empty())
        return true;
    FPicture = ReadPictureFile(QString::fromStdString(ResolvePath(name)), &FTooLarge);
    // A null image counts as failure whether the file was unreadable or refused for its size;
    // TooLarge tells the two apart.
    FLoadFailed = FPicture.isNull();
    return !FLoadFailed;
}

std::string TPictureSlot::ResolvePath(const std::string &name)
{
    return MakeAbsolutePath(name);
}

void ShowPictureFileStatus(QWidget *row, const TPictureSlot &slot, const QString &failedTip)
{
    auto *entry = dynamic_cast<TEEEFileNameEntry *>(row);
    if (!entry)
        return;
    const bool failed = slot.LoadFailed();
    QString tip;
    // The size message wins over failedTip when both apply. On success the tip stays empty, which
    // clears an earlier tip.
    if (slot.TooLarge())
        tip = RegisterLangText("udwcontrols.sdwpictoolarge",
                               "Das Bild hat zu viele Bildpunkte (mehr als 8192 x 8192) und wird "
                               "nicht geladen.");
    else if (failed)
        tip = failedTip;
    // Starts from the entry's own palette and turns it red only on failure. On success, setting
    // that palette on both children removes an earlier red.
    QPalette pal = entry->palette();
    if (failed) {
        pal.setColor(QPalette::WindowText, Qt::red);
        pal.setColor(QPalette::Text, Qt::red);
    }
    for (QWidget *w :
         {static_cast<QWidget *>(entry->Label), static_cast<QWidget *>(entry->Field)}) {
        w->setPalette(pal);
        w->setToolTip(PlainToolTip(tip));
    }
}
