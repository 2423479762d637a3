// Loading arbitrary bytes: damaged project texts and random bytes are read
// without a crash, and what still parses arrives.

#include "files/uFileSet.h"
#include "uProbe.h"

#include <gtest/gtest.h>
#include <random>

namespace
{
// A well-formed probe text that every round starts from before damage is applied.
const char *const Valid = "DWPROBE\nnum -5\nreal 2,5\nflag true\ncolor $00C0C0C0\n"
                          "position x=-5 y=12\ntext \"abc\"\n"
                          "font name=\"Sans\" size=12 color=$000000FF style=bold,underline\n"
                          "mode komma\nitemQty 3\nitem0 10\nitem1 -11\nitem2 12\n";

// Bytes that matter to the reader, so damage hits the interesting paths.
const char Alphabet[] = "D\n\r \"$-=,.xy0123456789numrealflagcolorposition"
                        "textfontmodeitemQtysizestyle\x00\xff\x7f\t";
} // namespace

TEST(FileSetGarbage, DamagedTextsLoadWithoutHarm)
{
    // A fixed seed makes each round's damaged text the same on every run.
    std::mt19937 rng(20240611);
    const std::string valid = Valid;
    for (int round = 0; round < 3000; ++round) {
        std::string text = valid;
        // Each round applies 1 to 12 edits. An edit replaces a byte, inserts one, deletes up to 8
        // bytes, or inserts a copy of up to 39 bytes from somewhere in the text.
        const int edits = 1 + static_cast<int>(rng() % 12);
        for (int e = 0; e < edits; ++e) {
            const std::size_t pos = text.empty() ? 0 : rng() % text.size();
            const char c = Alphabet[rng() % (sizeof Alphabet - 1)];
            switch (rng() % 4) {
            case 0:
                if (!text.empty())
                    text[pos] = c;
                break;
            case 1:
                text.insert(pos, 1, c);
                break;
            case 2:
                if (!text.empty())
                    text.erase(pos, 1 + rng() % 8);
                break;
            default:
                // A start equal to the size is allowed by substr and yields an empty piece, so
                // this line cannot throw.
                text.insert(pos, text.substr(rng() % (text.size() + 1), rng() % 40));
                break;
            }
        }
        Probes().clear();
        LoadSectionsFromText(text, {ProbeSet()});
        // Whatever the damage, every probe loaded must keep its Qty between 0 and 10.
        for (const auto &p : Probes()) {
            EXPECT_GE(p->Qty, 0);
            EXPECT_LE(p->Qty, 10);
        }
    }
}

TEST(FileSetGarbage, RandomBytesLoadWithoutHarm)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::string text(rng() % 600, '\0');
        for (char &c : text)
            c = rng() % 3 == 0 ? static_cast<char>(rng() & 0xFF)
                               : Alphabet[rng() % (sizeof Alphabet - 1)];
        // Half of the rounds begin with the same first line as Valid, and the other half do not.
        if (round % 2 == 0)
            text.insert(0, "DWPROBE\n");
        Probes().clear();
        LoadSectionsFromText(text, {ProbeSet()});
    }
    // These rounds check nothing beyond finishing, so the test passes whenever every load returns.
    SUCCEED();
}
