// The translations carry no stray blanks at their ends: a caption such as
// "Y axis settings " lines up wrong and reads as a mistake. Only a prefix
// that a value follows ("Version: ") may end in a blank.

#include "language_support.h"

#include "files/uPoFile.h"

#include <QFile>

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Ends in a label and a blank, before a value that the program appends.
bool IsPrefix(const std::string &s)
{
    std::size_t end = s.size();
    while (end > 0 && IsBlank(s[end - 1]))
        --end;
    return end > 0 && s[end - 1] == ':';
}

} // namespace

TEST(CatalogueBlanks, TranslationsHaveNoStrayBlankAtTheirEnds)
{
    for (const char *lang : {"en", "zh"}) {
        SCOPED_TRACE(lang);
        QFile f(SourceCataloguePath(lang));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const std::string text = f.readAll().toStdString();
        const TPoParseResult po = ParsePo(text);
        ASSERT_TRUE(po.Ok) << po.Error;
        int checked = 0;
        for (const TPoEntry &e : po.Entries) {
            if (!e.HasContext || e.Str.empty())
                continue;
            ++checked;
            EXPECT_FALSE(IsBlank(e.Str.front())) << e.Context << ": \"" << e.Str << "\"";
            if (IsBlank(e.Str.back())) {
                EXPECT_TRUE(IsPrefix(e.Str) && IsBlank(e.Id.back()))
                    << e.Context << ": \"" << e.Str << "\"";
            }
        }
        EXPECT_GT(checked, 0);
    }
}
