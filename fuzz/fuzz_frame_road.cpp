// libFuzzer target: arbitrary bytes on the road a frame takes from the wire
// to the instruments. The first byte picks the chunk size; the rest goes
// through the stream framer in chunks of that size (a serial line, a TCP
// stream) and then, cut at every line feed, as datagrams through the packet
// scanner (UDP), both of an interface whose channel filter passes 50..99
// only. The hub hands every stored number and text to readers that evaluate
// compiled expressions over the channels, as instruments do.
//
// Checks, besides no crash, hang or sanitizer report: a channel the filter
// keeps out is never written; every evaluation leaves the interpreter's
// stack empty.

#include "core/uHubHooks.h"
#include "core/uTerminal.h"
#include "expression/uBuiltinFunctions.h"
#include "expression/uInterpreter.h"
#include "expression/uLexer.h"
#include "expression/uParser.h"
#include "interfaces/uDWPort.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace
{

// An interface that only receives.
class TFuzzPort final : public TDWPort
{
};

// A reader instrument: its compiled input (the program refers to the
// tokens).
struct TReader {
    TTokenList Tokens;
    TProgram Program;
    bool Ok = false;
};

const char *const Inputs[] = {"#1*2+#2", "round(#51;-2)",     "bitnot(#3;8) mod 7",
                              "#60/#0",  "sqrt(#99)+#98^#97", "max(#55;#56;#57)"};
std::vector<TReader> Readers(sizeof(Inputs) / sizeof(Inputs[0]));
TFuzzPort *Port = nullptr;

void Evaluate(TDWElement *e)
{
    const auto *r = reinterpret_cast<const TReader *>(e);
    if (!r->Ok)
        return;
    TInterpreter::CalcProgram = const_cast<TProgram *>(&r->Program);
    TInterpreter::CalcAns = 0;
    TInterpreter::Interprete();
    if (UPNStack.StackCount != 0)
        std::abort();
}

void Setup()
{
    InitExpressionEngine();
    SetChannelValueSource(&Terminal.Channels[0].Value, sizeof(TKanal));
    HubHooks.Calculate = Evaluate;
    HubHooks.PassString = Evaluate;
    HubHooks.ConsolePut = [](std::string_view) { return true; };
    for (std::size_t i = 0; i < Readers.size(); ++i) {
        TIntList channels(0);
        TLexer::LexSource = Inputs[i];
        TLexer::LexTokens = &Readers[i].Tokens;
        TLexer::LexInputChannels = &channels;
        TLexer::Tokenize();
        if (!TLexer::LexDone)
            std::abort();
        TParser::ParseTokens = &Readers[i].Tokens;
        TParser::ParseProgram = &Readers[i].Program;
        TParser::Parse();
        Readers[i].Ok = TParser::ParseOk;
        if (!Readers[i].Ok)
            std::abort();
        for (int k = 0; k < channels.Count; ++k)
            Terminal.AddReader(channels[k], reinterpret_cast<TDWElement *>(&Readers[i]));
    }
    Port = new TFuzzPort;
    Port->SetFilterActive(true);
    Port->SetFilterLow(50);
    Port->SetFilterHigh(99);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size == 0)
        return 0;
    Terminal.ClearValues();
    const std::size_t chunk = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);

    TStreamFramer framer(Port);
    for (std::size_t pos = 0; pos < bytes.size(); pos += chunk)
        framer.Feed(bytes.substr(pos, chunk));

    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        Port->ScanPacket(bytes.substr(start, end - start));
        start = end + 1;
    }

    for (int c = 100; c < ChannelCount; ++c)
        if (Terminal.Channels[c].Value != 0 || !Terminal.Channels[c].Text.empty())
            std::abort();
    return 0;
}
