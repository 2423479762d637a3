#pragma once
// The send path that every sending instrument shares: it sends only while
// the hub is connected and the output compiled, builds the frame "#",
// channel, payload, ";", queues it with the hub and turns the hub's answer
// into a send result, which the instrument shows as its send animation.
// Numbers that are not finite are never sent.
//
// Send results: 1 queued and some connected interface accepts the channel,
// 2 the hub is not connected or no interface accepts the channel, 3 the
// output is not compiled (or the number is not finite).
//
// The caption rules of the control instruments (name and output with the
// class's own separators) are here as well, and the free text and number
// that an instrument's mode may send, with their keys and page rows.

#include "elements/uDWControls.h"
#include "elements/uPropertyEntries.h"
#include "elements/uSendAnimation.h"
#include "files/uFileSet.h"

#include <QPointer>

#include <string>
#include <string_view>

// Height of the send animation's bar.
inline constexpr int SendAnimationHeight = 6;

// "#", the channel in decimal, the payload, ";".
std::string BuildFrame(int channel, std::string_view payload);
// "F" and the number text with the separator of the settings.
std::string NumberPayload(double x);
// "F" and the number text cut (never rounded) to `decimals` decimals and,
// with `pad`, filled with zeros up to them; separator of the settings.
std::string NumberPayload(double x, int decimals, bool pad);
// "S" and the text.
std::string TextPayload(std::string_view text);
// The general number text with the process decimal separator (what the
// instruments show and record, not what they send).
std::string SystemNumberText(double x);

// One send attempt on the compiled output of `output`; any thread. The frame
// is queued exactly when the hub is connected and the output compiled; the
// result then says whether some interface accepts the channel (1) or not (2).
int SendPayloadOn(const TDWElement &output, std::string_view payload);
// The same for a number: a NaN or an infinity gives 3 while connected and
// compiled, and nothing is sent.
int SendNumberOn(const TDWElement &output, double x);
// The same with the number text cut to `decimals` decimals (NumberPayload).
int SendNumberOn(const TDWElement &output, double x, int decimals, bool pad);

// How a control instrument composes the caption of its name and output.
struct TCaptionRule {
    std::string_view NameSuffix;      // after the name when it is shown
    std::string_view SourceAfterName; // before the output when the name is shown too
    std::string_view SourceAlone;     // before the output when it is shown alone
    bool SkipEmpty = false;           // an empty name or output counts as not shown
};

std::string ComposeCaption(bool showName, const std::string &name, bool showSource,
                           const std::string &source, const TCaptionRule &rule);

// The buttons' rule: "Name =>#5", "Name", "=>#5" or nothing.
inline constexpr TCaptionRule ArrowCaption{"", " =>", "=>", false};

// The free text and free number that an instrument's mode may send, with
// their key accessors (a second base of such instruments).
class TFreeValues
{
public:
    std::string FreeText;
    double FreeNumber = 0;

    std::string GetFreeText() const { return FreeText; }
    void SetFreeText(const std::string &s) { FreeText = s; }
    double GetFreeNumber() const { return FreeNumber; }
    void SetFreeNumber(double x) { FreeNumber = x; }
};

// The keys and page rows of the free text and number of a class C derived
// from TFreeValues, class-wide (rows empty while there is no page).
struct TFreeValueEditor {
    TFLEintrag *TextKey = nullptr;
    TFLEintrag *NumberKey = nullptr;
    QPointer<QWidget> TextRow;
    QPointer<QWidget> NumberRow;

    // The keys "freeText" and "freeNumber".
    template <class C> void CreateKeys()
    {
        TextKey = TFLEString::Create("freeText", GetterOf<C>(&C::GetFreeText),
                                     SetterOf<C>(&C::SetFreeText));
        NumberKey = TFLEReal::Create("freeNumber", GetterOf<C>(&C::GetFreeNumber),
                                     SetterOf<C>(&C::SetFreeNumber));
    }
    // The text row and the number row, both hidden.
    template <class C> void AddRows(const QString &textCaption, const QString &numberCaption)
    {
        TextRow = TEEEZeichenfeld::Add(textCaption, GetterOf<C>(&C::GetFreeText),
                                       SetterOf<C>(&C::SetFreeText));
        TextRow->hide();
        NumberRow = TEEERealFeld::Add(numberCaption, GetterOf<C>(&C::GetFreeNumber),
                                      SetterOf<C>(&C::SetFreeNumber));
        NumberRow->hide();
    }
    // The text key and row are in use exactly when `text`, the number's
    // exactly when `number`; the shown page is laid out anew.
    void Show(bool text, bool number) const;
};

// Base of the control instruments: the send path on the GUI thread with the
// animation on the instrument itself.
class TDWControl : public TDWAnimElement
{
    Q_OBJECT
public:
    explicit TDWControl(QWidget *owner);

    // The element whose compiled output channel the frames go to: the
    // instrument itself unless its class keeps the output in a hidden part.
    virtual const TDWElement &OutputElement() const { return *this; }

    // Sends the payload (the frame between the channel and ";") and shows
    // the result when ShowAnim is set. Returns the send result.
    int Send(std::string_view payload);
    int SendNumber(double x);
    int SendNumber(double x, int decimals, bool pad);
    int SendText(std::string_view text) { return Send(TextPayload(text)); }

    // The send animation with that result, when ShowAnim is set.
    void ShowSendResult(int result);

    // The result of the last send (0 before the first one).
    int LastSendResult = 0;
};
