/*
 * Builds the payloads and frames of the send path and hands them to the hub, Terminal, after
 * checking its connection, the output's compile state and, for numbers, that the value is finite.
 * TDWControl wraps each send so that its result is stored in LastSendResult and shown as the send
 * animation. ComposeCaption and TFreeValueEditor::Show serve the instruments' captions and
 * property page.
 */
#include "instruments/control/uControlBase.h"

#include "core/uNumText.h"
#include "core/uTerminal.h"
#include "elements/uPropertyEditor.h"
#include "files/uFileSet.h"

#include <charconv>
#include <cmath>

std::string BuildFrame(int channel, std::string_view payload)
{
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, channel);
    std::string frame;
    // Example: channel 5 and payload "F1" give "#5F1;". The reserve is only a size hint.
    frame.reserve(payload.size() + 6);
    frame += '#';
    frame.append(digits, r.ptr);
    frame += payload;
    frame += ';';
    return frame;
}

std::string NumberPayload(double x)
{
    std::string p = "F";
    p += FloatToStrLocal(x);
    return p;
}

std::string NumberPayload(double x, int decimals, bool pad)
{
    std::string p = "F";
    // The cut to decimals works on the comma form of the number, and only the finished text gets
    // the separator of the settings.
    p += WithSettingsSeparator(FormatDecimals(FloatToStrComma(x), decimals, pad));
    return p;
}

std::string TextPayload(std::string_view text)
{
    std::string p = "S";
    p += text;
    return p;
}

std::string SystemNumberText(double x)
{
    return WithLocalSeparator(FloatToStrComma(x));
}

int SendPayloadOn(const TDWElement &output, std::string_view payload)
{
    // The connection is checked first, so a disconnected hub gives 2 even for an uncompiled
    // output.
    if (!Terminal.Connected.load())
        return SendResultNotSent;
    if (!output.CompiledOk)
        return SendResultNotCompiled;
    const int channel = output.OutputChannel;
    const bool routed = Terminal.SendCommand(channel, BuildFrame(channel, payload));
    return routed ? SendResultAccepted : SendResultNotSent;
}

namespace
{

template <class MakePayload>
int SendFiniteOn(const TDWElement &output, double x, MakePayload payload)
{
    if (!Terminal.Connected.load())
        return SendResultNotSent;
    // The payload is built only after these checks pass. SendPayloadOn then checks the connection
    // and the compile state again before queueing the frame.
    if (!output.CompiledOk || !std::isfinite(x))
        return SendResultNotCompiled;
    return SendPayloadOn(output, payload());
}

} // namespace

int SendNumberOn(const TDWElement &output, double x)
{
    return SendFiniteOn(output, x, [x] { return NumberPayload(x); });
}

int SendNumberOn(const TDWElement &output, double x, int decimals, bool pad)
{
    return SendFiniteOn(output, x, [=] { return NumberPayload(x, decimals, pad); });
}

std::string ComposeCaption(bool showName, const std::string &name, bool showSource,
                           const std::string &source, const TCaptionRule &rule)
{
    // With ArrowCaption, the name "Taster" and the output "#5" give "Taster =>#5", and the output
    // alone gives "=>#5". Without SkipEmpty, an empty name still counts as shown and yields "
    // =>#5".
    const bool withName = showName && !(rule.SkipEmpty && name.empty());
    const bool withSource = showSource && !(rule.SkipEmpty && source.empty());
    std::string t;
    if (withName) {
        t += name;
        t += rule.NameSuffix;
    }
    if (withSource) {
        t += withName ? rule.SourceAfterName : rule.SourceAlone;
        t += source;
    }
    return t;
}

void TFreeValueEditor::Show(bool text, bool number) const
{
    // TextKey and NumberKey stay null until CreateKeys runs. The rows stay null until AddRows
    // runs, and become null again once their widgets are gone. Null entries are skipped.
    if (TextKey)
        TextKey->Enabled = text;
    if (NumberKey)
        NumberKey->Enabled = number;
    if (TextRow)
        TextRow->setVisible(text);
    if (NumberRow)
        NumberRow->setVisible(number);
    TPropertyEditor::Relayout();
}

TDWControl::TDWControl(QWidget *owner) : TDWAnimElement(owner) {}

int TDWControl::Send(std::string_view payload)
{
    const int result = SendPayloadOn(OutputElement(), payload);
    ShowSendResult(result);
    return result;
}

int TDWControl::SendNumber(double x)
{
    const int result = SendNumberOn(OutputElement(), x);
    ShowSendResult(result);
    return result;
}

int TDWControl::SendNumber(double x, int decimals, bool pad)
{
    const int result = SendNumberOn(OutputElement(), x, decimals, pad);
    ShowSendResult(result);
    return result;
}

void TDWControl::ShowSendResult(int result)
{
    // The result is stored even when no animation is shown.
    LastSendResult = result;
    if (ShowAnim)
        TAnim::Create(this, width(), SendAnimationHeight, result);
}
