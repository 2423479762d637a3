#pragma once
// One picture an instrument shows from a file the user picks: the file name
// as stored in the project, the picture loaded from it, the program's
// built-in picture that stands in while no file picture is there, and
// whether the last load failed (unreadable, or refused for its size: see
// ReadPictureFile). A picture-file row of a page shows that state.
//
// Stored names are relative to the project directory where the picker could
// make them so; loading resolves a relative name against the project
// directory (the working directory while the project has none), so a
// project keeps its pictures wherever the program is started.
//
// Threads: GUI thread only (setters, drawing, page rows).

#include <QImage>
#include <QString>

#include <string>

class QWidget;

class TPictureSlot
{
public:
    TPictureSlot() = default;
    explicit TPictureSlot(QImage builtIn) : BuiltIn(std::move(builtIn)) {}

    // The stored file name (empty: no file).
    const std::string &FileName() const { return FFileName; }
    // Stores the name and loads the picture from it; false when a name was
    // given and no picture could be read (the slot is then empty). An empty
    // name empties the slot and counts as success.
    bool SetFile(const std::string &name);

    // The picture loaded from the file (null when there is none).
    const QImage &Picture() const { return FPicture; }
    bool Empty() const { return FPicture.isNull(); }
    // The file picture, else the built-in one (which may be null too).
    const QImage &Shown() const { return FPicture.isNull() ? BuiltIn : FPicture; }
    // The last SetFile had a name and could not read a picture from it.
    bool LoadFailed() const { return FLoadFailed; }
    // ... because the picture has too many pixels to be loaded.
    bool TooLarge() const { return FTooLarge; }

    // The built-in stand-in picture.
    QImage BuiltIn;

    // A stored name as the path it is loaded from.
    static std::string ResolvePath(const std::string &name);

private:
    std::string FFileName;
    QImage FPicture;
    bool FLoadFailed = false;
    bool FTooLarge = false;
};

// Shows on a picture-file row of a property page whether the slot's file
// loaded: red, with a tip that says why, when it did not (`failedTip` for a
// file that cannot be read); plain otherwise.
void ShowPictureFileStatus(QWidget *row, const TPictureSlot &slot, const QString &failedTip);
