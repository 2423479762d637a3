#pragma once
// The element clipboard: copy and paste of one instrument in edit mode. The
// clipboard carries no settings, only a reference to the copied instrument of
// this running program under the private format "CF_DWELEMENT". Pasting looks
// the instrument up in the sheets' element lists and, when it still stands
// there, lets it duplicate itself onto the current sheet.
//
// Payload: 4 bytes, little-endian, the instrument's identity within this
// program, followed by 16 bytes that identify this running program; a
// payload of another program (a second running copy) resolves to nothing.

#include <QByteArray>
#include <QString>

#include <cstdint>

class TDWElement;

// The name the format is registered under, and its clipboard type.
inline constexpr char ElementFormatName[] = "CF_DWELEMENT";

class TCopyPaste
{
public:
    // Registers the format and creates the stream.
    TCopyPaste();

    // The clipboard type of "CF_DWELEMENT".
    const QString Format;
    // The payload written last or read last.
    QByteArray Stream;

    // Puts a reference to the instrument on the system clipboard.
    void Copy(TDWElement *element);
    // The instrument the clipboard refers to, found in the sheets' element
    // lists; none when the clipboard holds no data of the format, the
    // payload is short or from another program, or the instrument is gone.
    // ok: the clipboard held data of the format and a full reference.
    TDWElement *Paste(bool &ok);
    TDWElement *Paste()
    {
        bool ok = false;
        return Paste(ok);
    }
    // Paste, then the found instrument duplicates itself onto the current
    // sheet at (0, 0). Returns the copy, or none.
    TDWElement *PasteDuplicate();

    // The stream becomes the payload of the instrument.
    void WriteElement(TDWElement *element);
    // The identity in the stream, when it is a full payload of this program.
    bool ReadElement(std::uint32_t &id) const;

    // The identity of an instrument (given on its first copy; unique among
    // the instruments of this program, never reused).
    static std::uint32_t ElementId(TDWElement *element);
    // The 16 bytes that identify this running program.
    static const QByteArray &InstanceTag();
};

// The program's one clipboard object (created at start-up).
extern TCopyPaste *CopyPaste;
