/*
 * Puts a reference to one instrument on the system clipboard and resolves it back. Copy stores the
 * instrument's 32-bit id, low byte first, followed by a per-process random tag in Stream, and
 * publishes it under a custom MIME type. Paste reads the payload back into Stream, rejects a
 * payload whose tag differs, and searches every sheet's element list for an instrument carrying
 * that id. PasteDuplicate duplicates the instrument that Paste finds. The id lives in a Qt
 * property on the instrument, and a file-wide counter hands out new ids.
 */
#include "elements/uClipboard.h"

#include "elements/uDWControls.h"
#include "elements/uSheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUuid>
#include <QVariant>

TCopyPaste *CopyPaste = nullptr;

namespace
{

// The identity is kept on the instrument itself, so a new instrument that
// happens to get the address of a deleted one never inherits its identity.
constexpr char IdProperty[] = "dwClipboardId";
constexpr int IdBytes = 4;

// Last id handed out; ElementId skips 0 when the counter wraps, so no instrument ever gets id 0.
std::uint32_t NextId = 0;

QString FormatType()
{
    return QStringLiteral("application/x-") + QString::fromLatin1(ElementFormatName);
}

} // namespace

TCopyPaste::TCopyPaste() : Format(FormatType()) {}

const QByteArray &TCopyPaste::InstanceTag()
{
    // Created on first use and then fixed for the process, so two running copies carry different
    // 16-byte tags.
    static const QByteArray tag = QUuid::createUuid().toRfc4122();
    return tag;
}

// The first call assigns the next counter value and stores it on the instrument; later calls
// return the stored value. Example: with NextId at 0xFFFFFFFF, the increment gives 0, which is
// bumped to 1.
std::uint32_t TCopyPaste::ElementId(TDWElement *element)
{
    const QVariant v = element->property(IdProperty);
    if (v.isValid())
        return v.value<std::uint32_t>();
    if (++NextId == 0)
        ++NextId;
    element->setProperty(IdProperty, QVariant::fromValue(NextId));
    return NextId;
}

void TCopyPaste::WriteElement(TDWElement *element)
{
    Stream.clear();
    const std::uint32_t id = ElementId(element);
    // Example: id 0x01020304 is written as bytes 04 03 02 01.
    for (int i = 0; i < IdBytes; ++i)
        Stream.append(static_cast<char>((id >> (8 * i)) & 0xFF));
    Stream.append(InstanceTag());
}

bool TCopyPaste::ReadElement(std::uint32_t &id) const
{
    id = 0;
    if (Stream.size() < IdBytes)
        return false;
    // A payload without this program's tag came from another running copy.
    if (Stream.size() < IdBytes + InstanceTag().size() ||
        Stream.mid(IdBytes, InstanceTag().size()) != InstanceTag())
        return false;
    // Reassembles the low-byte-first id; the unsigned char cast keeps bytes of 0x80 and above from
    // sign-extending.
    for (int i = 0; i < IdBytes; ++i)
        id |= static_cast<std::uint32_t>(static_cast<unsigned char>(Stream[i])) << (8 * i);
    return true;
}

void TCopyPaste::Copy(TDWElement *element)
{
    if (!element)
        return;
    WriteElement(element);
    QClipboard *cb = QGuiApplication::clipboard();
    if (!cb)
        return;
    auto *data = new QMimeData;
    data->setData(Format, Stream);
    cb->setMimeData(data); // the clipboard owns the data
}

TDWElement *TCopyPaste::Paste(bool &ok)
{
    ok = false;
    const QClipboard *cb = QGuiApplication::clipboard();
    const QMimeData *data = cb ? cb->mimeData() : nullptr;
    if (!data || !data->hasFormat(Format))
        return nullptr;
    // Replaces whatever Copy left in Stream with the clipboard's payload.
    Stream = data->data(Format);
    std::uint32_t id = 0;
    if (!ReadElement(id))
        return nullptr;
    // ok is true for any payload from this process, even when no instrument still carries the id;
    // that case returns nullptr.
    ok = true;
    // Only the sheets' element lists resolve the reference.
    for (TSheet *sheet : SheetList)
        for (TDWElement *e : sheet->Elements) {
            const QVariant v = e->property(IdProperty);
            if (v.isValid() && v.value<std::uint32_t>() == id)
                return e;
        }
    return nullptr;
}

TDWElement *TCopyPaste::PasteDuplicate()
{
    TDWElement *e = Paste();
    // Null when nothing resolves, otherwise the duplicate that the instrument's Duplicate returns.
    return e ? e->Duplicate() : nullptr;
}
