#include "instruments/uPictureSlot.h"

#include "files/uPaths.h"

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
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    if (img.isNull() || img.width() <= 0 || img.height() <= 0)
        return {};
    return img;
}
