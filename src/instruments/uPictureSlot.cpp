#include "instruments/uPictureSlot.h"

#include "files/uFileRead.h"
#include "files/uPaths.h"

#include <QBuffer>
#include <QImageReader>

bool TPictureSlot::SetFile(const std::string &name)
{
    FFileName = name;
    FPicture = QImage();
    FLoadFailed = false;
    if (name.empty())
        return true;
    FPicture = LoadImage(ResolvePath(name));
    FLoadFailed = FPicture.isNull();
    return !FLoadFailed;
}

std::string TPictureSlot::ResolvePath(const std::string &name)
{
    return MakeAbsolutePath(name);
}

QImage TPictureSlot::LoadImage(const std::string &path)
{
    if (path.empty())
        return {};
    // Only a regular file, with the read bounded (a device or FIFO named
    // here must not hold up the program).
    QByteArray bytes;
    if (ReadRegularFile(path, bytes) != TFileReadResult::Ok)
        return {};
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    if (img.isNull() || img.width() <= 0 || img.height() <= 0)
        return {};
    return img;
}
